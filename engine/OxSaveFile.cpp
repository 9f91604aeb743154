#include "OxSaveFile.h"

#include "OxAssert.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

// Content is written in blocks of this size.
constexpr size_t kBlockSize = 1 << 20;
// Write-back is started for every this many bytes written.
constexpr qint64 kWriteBackStep = 8 << 20;

QString tr(const char* text)
{
    return QCoreApplication::translate("OxSaveFile", text);
}

// Temporary files in a target's folder, and links to unnamed ones in the
// temporary folder: the prefix, a random tag, the target's extension.
const QByteArray kTempPrefix = QByteArrayLiteral(".framelace-save-");
const QByteArray kLinkPrefix = QByteArrayLiteral("framelace-save-");
const int kTagLength = 6;
const int kMaxSuffix = 8;
// Tries for a free random name before giving up.
const int kNameTries = 100;
// Unbuffered: a write that fails does so at once and with its reason.
const QIODevice::OpenMode kTempMode = QIODevice::ReadWrite | QIODevice::Unbuffered;

QByteArray randomTag()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray tag(kTagLength, Qt::Uninitialized);
    for (char& c : tag)
        c = letters[QRandomGenerator::global()->bounded(int(sizeof(letters) - 1))];
    return tag;
}

// The target's extension with its dot, when it is short enough to keep.
QByteArray shortSuffix(const QString& target)
{
    const QString suffix = QFileInfo(target).suffix();
    return suffix.isEmpty() || suffix.size() > kMaxSuffix ? QByteArray() : "." + QFile::encodeName(suffix);
}

QByteArray descriptorPath(pid_t process, int fd)
{
    return "/proc/" + (process ? QByteArray::number(process) : QByteArray("self")) + "/fd/" + QByteArray::number(fd);
}

// Whether the name in the folder still is the file open as fd.
bool stillNamed(int folder, const QByteArray& name, int fd)
{
    struct stat named, opened;
    return ::fstat(fd, &opened) == 0 && ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
        && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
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

// The temporary folder; empty when there is none (Qt gives no path for a
// folder that does not exist).
QByteArray tempFolder()
{
    return QFile::encodeName(QDir::tempPath());
}

// Removes the links to unnamed temporary files that outlived their process.
void removeDeadLinks()
{
    const QByteArray folder = tempFolder();
    DIR* dir = folder.isEmpty() ? nullptr : ::opendir(folder.constData());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray path = folder + '/' + entry->d_name;
        struct stat info;
        if (QByteArray(entry->d_name).startsWith(kLinkPrefix) && ::lstat(path.constData(), &info) == 0
            && S_ISLNK(info.st_mode) && ::stat(path.constData(), &info) != 0 && errno == ENOENT)
            ::unlink(path.constData());
    }
    ::closedir(dir);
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

bool OxSaveFile::IsTempName(const QByteArray& name)
{
    if (!name.startsWith(kTempPrefix) || name.size() < kTempPrefix.size() + kTagLength)
        return false;
    for (int i = kTempPrefix.size(); i < kTempPrefix.size() + kTagLength; ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    const QByteArray suffix = name.mid(kTempPrefix.size() + kTagLength);
    return suffix.isEmpty()
        || (suffix.startsWith('.') && suffix.size() > 1 && suffix.size() <= kMaxSuffix + 1 && suffix.count('.') == 1);
}

QString OxSaveFile::FailedCheckError(const QString& target)
{
    return tr("An internal check failed while writing the file %1.").arg(QDir::toNativeSeparators(target));
}

QString OxSaveFile::SourceChangedError(const QString& source)
{
    return tr("Failed to read the source audio frames: %1 was changed after it was opened.")
        .arg(QDir::toNativeSeparators(source));
}

bool OxSaveFile::ChecksHeld()
{
    if (oxFailedChecks() == m_failedChecks)
        return true;
    m_error = FailedCheckError(m_target.fileName());
    return false;
}

bool OxSaveFile::Fail(const char* what, int error)
{
    m_error = tr(what).arg(QDir::toNativeSeparators(m_target.fileName()), qt_error_string(error));
    return false;
}

bool OxSaveFile::open(const QString& target)
{
    discard();
    m_failedChecks = oxFailedChecks();
    m_error.clear();
    m_target.setFileName(target);
    const QFileInfo info(m_target.fileName());
    m_mode = newFileMode();
    m_bKeepOwner = false;
    // Only an existing file is locked: a link that names no file has
    // nothing to lock, and opening it would create the file it points to
    // (the rename replaces the link itself).
    if (info.exists()) {
        // Without truncation: the target keeps its content until commit.
        if (!m_target.open(QIODevice::WriteOnly)) {
            const QString reason = m_target.errorString();
            m_error = reason == OxFile::shareWriteLockedText() || reason == OxFile::notRegularText()
                ? reason
                : tr("Cannot open the file %1: %2").arg(QDir::toNativeSeparators(m_target.fileName()), reason);
            return false;
        }
        struct stat targetStat;
        if (::fstat(m_target.handle(), &targetStat) == 0) {
            // Never a set-user-ID or set-group-ID file made by this process.
            m_mode = targetStat.st_mode & 0777;
            m_bKeepOwner = true;
            m_owner = targetStat.st_uid;
            m_group = targetStat.st_gid;
        }
    } else if (OxFile::openFiles().contains(m_target.fileName())) {
        m_error = OxFile::shareWriteLockedText();
        return false;
    }

    m_folder = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0) {
        Fail("Cannot create the file %1: %2", errno);
        Close();
        return false;
    }
    RemoveLeftovers();
    removeDeadLinks();
    const QByteArray suffix = shortSuffix(m_target.fileName());
    if (!OpenUnnamed(suffix) && !OpenNamed(suffix)) {
        Close();
        return false;
    }
    m_bOpen = true;
    return true;
}

bool OxSaveFile::OpenUnnamed(const QByteArray& suffix)
{
    const int fd = ::openat(m_folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Locked like a named one, for the moment between its link and rename.
    ::flock(fd, LOCK_EX | LOCK_NB);
    // The link at commit goes through /proc; without it there is no way
    // to give the file a name.
    if (!tempFolder().isEmpty() && ::access(descriptorPath(0, fd).constData(), F_OK) == 0) {
        const QByteArray folder = tempFolder() + '/' + kLinkPrefix + QByteArray::number(::getpid()) + '-';
        for (int i = 0; i < kNameTries; ++i) {
            const QByteArray link = folder + randomTag() + suffix;
            if (::symlink(descriptorPath(::getpid(), fd).constData(), link.constData()) == 0) {
                m_link = link;
                break;
            }
            if (errno != EEXIST)
                break;
        }
    }
    if (m_link.isEmpty() || !m_temp.openDescriptor(fd, kTempMode, QFile::decodeName(m_link))) {
        if (!m_link.isEmpty())
            ::unlink(m_link.constData());
        m_link.clear();
        ::close(fd);
        return false;
    }
    return true;
}

bool OxSaveFile::OpenNamed(const QByteArray& suffix)
{
    const QString folder = QFileInfo(m_target.fileName()).absolutePath();
    for (int i = 0; i < kNameTries; ++i) {
        const QByteArray name = kTempPrefix + randomTag() + suffix;
        const int fd =
            ::openat(m_folder, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return Fail("Cannot create the file %1: %2", errno);
        // Another save may have taken it for a leftover before it was
        // locked; that one then removes it.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !stillNamed(m_folder, name, fd)) {
            ::close(fd);
            continue;
        }
        if (!m_temp.openDescriptor(fd, kTempMode, folder + '/' + QFile::decodeName(name))) {
            ::unlinkat(m_folder, name.constData(), 0);
            ::close(fd);
            m_error = m_temp.errorString();
            return false;
        }
        m_tempName = name;
        return true;
    }
    return Fail("Cannot create the file %1: %2", EEXIST);
}

void OxSaveFile::RemoveLeftovers() const
{
    const int listing = ::openat(m_folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listing < 0 ? nullptr : ::fdopendir(listing);
    if (!dir) {
        if (listing >= 0)
            ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!IsTempName(name))
            continue;
        const int fd = ::openat(m_folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A lock held means a save that is still running.
        struct stat info;
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && stillNamed(m_folder, name, fd))
            ::unlinkat(m_folder, name.constData(), 0);
        ::close(fd);
    }
    ::closedir(dir);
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
    return Fail("Failed to write the file %1: %2", error);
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
        m_error = tr("Failed to write the file %1: %2")
                      .arg(QDir::toNativeSeparators(m_target.fileName()), m_temp.errorString());
        return false;
    }
    // Before the step too: a caller that repeats a save whose step failed
    // must not lose this failure.
    if (!ChecksHeld())
        return false;
    if (beforeCommit && !beforeCommit(m_temp.fileName())) {
        m_error = tr("The file %1 could not be completed.").arg(QDir::toNativeSeparators(m_target.fileName()));
        return false;
    }
    if (!ChecksHeld())
        return false;
    const int fd = m_temp.handle();
    // On disk before it replaces the target, so that a crash leaves either
    // the old file or the whole new one.
    if (::fsync(fd) != 0)
        return Fail("Failed to write the file %1: %2", errno);
    // The replaced file's owner, or at least its group, where this process
    // may give them; before the permissions, as a change of owner may clear
    // bits. Only now, so that the step before could still write the file.
    if (m_bKeepOwner && ::fchown(fd, m_owner, m_group) != 0)
        ::fchown(fd, uid_t(-1), m_group);
    ::fchmod(fd, m_mode);
    if (m_tempName.isEmpty()) {
        for (int i = 0; i < kNameTries && m_tempName.isEmpty(); ++i) {
            const QByteArray name = kTempPrefix + randomTag() + shortSuffix(m_target.fileName());
            if (::linkat(AT_FDCWD, descriptorPath(0, fd).constData(), m_folder, name.constData(), AT_SYMLINK_FOLLOW)
                == 0)
                m_tempName = name;
            else if (errno != EEXIST)
                return Fail("Failed to replace the file %1: %2", errno);
        }
        if (m_tempName.isEmpty())
            return Fail("Failed to replace the file %1: %2", EEXIST);
    }
    // Last of all: a change the reads did not see, made while they ran,
    // still shows here.
    const QString changed = m_changedSource ? m_changedSource() : QString();
    if (!changed.isEmpty()) {
        m_error = SourceChangedError(changed);
        return false;
    }
    // rename() replaces the target in one step; the locks stay with the
    // open descriptors until both files are closed below.
    const QByteArray targetName = QFile::encodeName(QFileInfo(m_target.fileName()).fileName());
    if (::renameat(m_folder, m_tempName.constData(), m_folder, targetName.constData()) != 0)
        return Fail("Failed to replace the file %1: %2", errno);
    m_tempName.clear();
    ::fsync(m_folder);
    Close();
    return true;
}

void OxSaveFile::discard()
{
    if (!m_bOpen)
        return;
    // Removed while still locked, so that no other save takes it for a
    // leftover of its own.
    if (!m_tempName.isEmpty())
        ::unlinkat(m_folder, m_tempName.constData(), 0);
    Close();
}

void OxSaveFile::Close()
{
    if (!m_link.isEmpty())
        ::unlink(m_link.constData());
    m_link.clear();
    m_tempName.clear();
    m_temp.close();
    m_target.close();
    if (m_folder >= 0)
        ::close(m_folder);
    m_folder = -1;
    m_bOpen = false;
    m_blockUsed = 0;
    m_fileSize = 0;
    m_writeBackFrom = 0;
}
