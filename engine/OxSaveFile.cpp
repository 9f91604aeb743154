#include "OxSaveFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Content is written in blocks of this size.
constexpr size_t kBlockSize = 1 << 20;
// Write-back is started for every this many bytes written.
constexpr qint64 kWriteBackStep = 8 << 20;

QString tr(const char* text)
{
    return QCoreApplication::translate("OxSaveFile", text);
}

// The permissions a file created now gets: 0666 less the process's umask,
// read without changing it (umask() would race with other threads).
mode_t newFileMode()
{
    QFile status("/proc/self/status");
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:"))
                return 0666 & ~static_cast<mode_t>(line.mid(6).trimmed().toUInt(nullptr, 8));
        }
    }
    return 0644;
}

} // namespace

OxFile& OxSaveFile::file()
{
    // What write() gathered goes before anything written through the file.
    if (m_bOpen)
        flushBlock();
    return m_temp;
}

OxSaveFile::~OxSaveFile()
{
    discard();
}

bool OxSaveFile::open(const QString& target)
{
    m_target.setFileName(target);
    const QFileInfo info(m_target.fileName());
    m_mode = newFileMode();
    // Only an existing file is locked: a link that names no file has
    // nothing to lock, and opening it would create the file it points to
    // (the rename replaces the link itself).
    if (info.exists()) {
        // Without truncation: the target keeps its content until commit.
        if (!m_target.open(QIODevice::WriteOnly)) {
            m_error = m_target.errorString();
            return false;
        }
        struct stat targetStat;
        if (::fstat(m_target.handle(), &targetStat) == 0)
            m_mode = targetStat.st_mode & 07777;
    } else if (OxFile::openFiles().contains(m_target.fileName())) {
        m_error = OxFile::shareWriteLockedText();
        return false;
    }

    // A short unique name beside the target, opened through OxFile. It keeps
    // a short extension of the target, by which writers that open the file
    // themselves (FFmpeg's muxers) choose the format.
    const QString suffix = info.suffix();
    const QString unique = suffix.isEmpty() || suffix.size() > 8 ? ".oxXXXXXX" : ".oxXXXXXX." + suffix;
    QTemporaryFile reserve(info.absolutePath() + "/" + unique);
    reserve.setAutoRemove(false);
    if (!reserve.open()) {
        m_error = reserve.errorString();
        m_target.close();
        return false;
    }
    const QString tempName = reserve.fileName();
    reserve.close();
    m_temp.setFileName(tempName);
    if (!m_temp.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        m_error = m_temp.errorString();
        QFile::remove(tempName);
        m_target.close();
        return false;
    }
    m_bOpen = true;
    return true;
}

bool OxSaveFile::write(const char* data, qint64 size)
{
    // A whole block from the caller goes out as it is.
    if (m_blockUsed == 0 && size >= static_cast<qint64>(kBlockSize))
        return writeOut(data, size);
    // Not zeroed: untouched pages of the block cost nothing.
    if (!m_block)
        m_block.reset(new char[kBlockSize]);
    while (size > 0) {
        if (m_blockUsed == kBlockSize && !flushBlock())
            return false;
        const size_t n = std::min(static_cast<size_t>(size), kBlockSize - m_blockUsed);
        std::copy(data, data + n, m_block.get() + m_blockUsed);
        m_blockUsed += n;
        data += n;
        size -= static_cast<qint64>(n);
    }
    return true;
}

bool OxSaveFile::copyRange(QFileDevice& source, qint64 offset, qint64 length)
{
    if (!flushBlock())
        return false;
    const int from = source.handle();
    loff_t in = offset;
    loff_t at = position();
    // The kernel copies between the files without a trip through this
    // process; where it cannot (another file system, an old kernel), the
    // range is read and written here.
    while (length > 0) {
        const ssize_t n = ::copy_file_range(from, &in, m_temp.handle(), &at, static_cast<size_t>(length), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL))
            break;
        if (n == 0)
            return failSource(source, EIO);
        if (n < 0)
            return failWrite(errno);
        length -= n;
        movedTo(at);
    }
    std::vector<char> buffer(static_cast<size_t>(std::min<qint64>(length, kBlockSize)));
    while (length > 0) {
        const ssize_t n = ::pread(from, buffer.data(), static_cast<size_t>(std::min<qint64>(length, buffer.size())), in);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return failSource(source, n == 0 ? EIO : errno);
        if (!writeOut(buffer.data(), n))
            return false;
        in += n;
        length -= n;
    }
    return true;
}

bool OxSaveFile::flushBlock()
{
    const size_t used = m_blockUsed;
    m_blockUsed = 0;
    return writeOut(m_block.get(), static_cast<qint64>(used));
}

bool OxSaveFile::writeOut(const char* data, qint64 size)
{
    if (size == 0)
        return true;
    qint64 at = position();
    while (size > 0) {
        const ssize_t n = ::pwrite(m_temp.handle(), data, static_cast<size_t>(size), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return failWrite(n == 0 ? ENOSPC : errno);
        data += n;
        size -= n;
        at += n;
    }
    movedTo(at);
    return true;
}

qint64 OxSaveFile::position()
{
    // Bytes written through file() go first.
    m_temp.flush();
    return m_temp.pos();
}

void OxSaveFile::movedTo(qint64 end)
{
    m_temp.seek(end);
    m_fileSize = std::max(m_fileSize, end);
    if (m_fileSize - m_writeBackFrom < kWriteBackStep)
        return;
    // Only starts writing; the sync on commit waits for it.
    ::sync_file_range(m_temp.handle(), m_writeBackFrom, m_fileSize - m_writeBackFrom, SYNC_FILE_RANGE_WRITE);
    m_writeBackFrom = m_fileSize;
}

bool OxSaveFile::failWrite(int error)
{
    m_error = tr("Failed to write the file: %1").arg(qt_error_string(error));
    return false;
}

bool OxSaveFile::failSource(const QFileDevice& source, int error)
{
    m_error = tr("Failed to read %1: %2").arg(source.fileName(), qt_error_string(error));
    return false;
}

bool OxSaveFile::commit(const BeforeCommit& beforeCommit)
{
    if (!m_bOpen)
        return false;
    if (!flushBlock())
        return false;
    if (!m_temp.flush()) {
        m_error = tr("Failed to write the file: %1").arg(m_temp.errorString());
        return false;
    }
    if (beforeCommit && !beforeCommit(m_temp.fileName())) {
        m_error = tr("The file could not be completed.");
        return false;
    }
    // On disk before it replaces the target, so that a crash leaves either
    // the old file or the whole new one.
    if (::fsync(m_temp.handle()) != 0) {
        m_error = tr("Failed to write the file: %1").arg(qt_error_string(errno));
        return false;
    }
    // The new file gets the target's permissions (for a new target, the
    // usual ones), not the temporary file's private ones; only now, so that
    // the step before could still write it.
    ::fchmod(m_temp.handle(), m_mode);
    const QByteArray from = QFile::encodeName(m_temp.fileName());
    const QByteArray to = QFile::encodeName(m_target.fileName());
    // rename() replaces the target in one step; the locks stay with the
    // open descriptors until both files are closed below.
    if (std::rename(from.constData(), to.constData()) != 0) {
        m_error = tr("Failed to replace the file: %1").arg(qt_error_string(errno));
        return false;
    }
    const int folder = ::open(QFile::encodeName(QFileInfo(m_target.fileName()).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    m_temp.close();
    m_target.close();
    m_bOpen = false;
    return true;
}

void OxSaveFile::discard()
{
    if (!m_bOpen)
        return;
    const QString tempName = m_temp.fileName();
    m_temp.close();
    QFile::remove(tempName);
    m_target.close();
    m_bOpen = false;
}
