/*
 * Opens regular files on a descriptor held here and lets QFile read and write through it. open()
 * passes its gates in a fixed order: registry, file type, advisory lock, truncation, then QFile;
 * the key enters the registry only after all of them. close() takes the key out, has Qt let go of
 * the file and closes the descriptor last. The registry is shared by all objects under one mutex,
 * while m_fd at -1 means there is no descriptor to close.
 */
#include "OxFile.h"

#include "OxFilePath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
std::mutex s_registryLock;
QStringList s_openFiles;
} // namespace

const char* const OxFile::m_notRegular =
    QT_TRANSLATE_NOOP("OxFile", "This is not a regular file and cannot be opened.");
const char* const OxFile::m_shareWriteLocked =
    QT_TRANSLATE_NOOP("OxFile", "The file is already in use and cannot be overwritten.");
const char* const OxFile::m_shareReadLocked =
    QT_TRANSLATE_NOOP("OxFile", "The file is already in use and cannot be read.");

OxFile::OxFile() = default;

OxFile::~OxFile()
{
    close();
}

// The constant is only marked for translation; looking it up on each call makes the text follow
// the translator installed at that moment.
QString OxFile::shareWriteLockedText()
{
    return QCoreApplication::translate("OxFile", m_shareWriteLocked);
}

QString OxFile::shareReadLockedText()
{
    return QCoreApplication::translate("OxFile", m_shareReadLocked);
}

QString OxFile::notRegularText()
{
    return QCoreApplication::translate("OxFile", m_notRegular);
}

QStringList OxFile::openFiles()
{
    std::lock_guard<std::mutex> lock(s_registryLock);
    return s_openFiles;
}

void OxFile::setFileName(const QString& name)
{
    m_path = OxFilePath::absoluteFilenamePath(name);
    QFile::setFileName(m_path);
}

// Resolves the folder and appends the bare file name, so a key can also be made for a file that is
// still to be created. The key is empty when the folder does not exist, and an empty key is
// neither looked up nor entered.
QString OxFile::registryKey() const
{
    const QFileInfo info(m_path);
    const QString dir = info.canonicalPath();
    if (dir.isEmpty())
        return QString();
    return dir + QDir::separator() + info.fileName();
}

bool OxFile::open(OpenMode mode)
{
    return open(mode, LockDefault);
}

bool OxFile::open(OpenMode mode, LockMode)
{
    // Has to come before the lock is taken: close() locks the same mutex, which is not recursive,
    // to remove an earlier key.
    close();
    const bool writing = mode & QIODevice::WriteOnly;

    // The check and the entry are one step, so that two threads cannot both
    // pass it for the same path.
    std::lock_guard<std::mutex> lock(s_registryLock);
    const QString key = registryKey();
    // Only writing is refused here; several readers of one path may each have an entry.
    if (writing && !key.isEmpty() && s_openFiles.contains(key)) {
        setErrorString(shareWriteLockedText());
        return false;
    }

    const QByteArray nativeName = QFile::encodeName(QDir::toNativeSeparators(fileName()));
    // A device is not even opened: opening one may do something.
    struct stat info;
    // A failing stat is no error yet: for a missing file, O_CREAT below may still create it.
    if (::stat(nativeName.constData(), &info) == 0 && !S_ISREG(info.st_mode)) {
        setErrorString(notRegularText());
        return false;
    }
    // O_TRUNC is never passed: the file is truncated only once the lock is
    // ours. O_NONBLOCK keeps a pipe from blocking the open; what was opened
    // is then checked to be a regular file.
    const int flags = (writing ? (O_WRONLY | O_CREAT) : O_RDONLY) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(nativeName.constData(), flags, 0666);
    if (fd < 0) {
        // With O_NONBLOCK, opening a pipe for writing gives ENXIO when nobody reads it, and a
        // folder opened for writing gives EISDIR; both get the text for a file that is not
        // regular.
        setErrorString(errno == ENXIO || errno == EISDIR ? notRegularText() : qt_error_string(errno));
        return false;
    }
    // Checked again on what was opened: the name may have changed meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        setErrorString(notRegularText());
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    const int lockOp = (writing ? LOCK_EX : LOCK_SH) | LOCK_NB;
    const bool wantLock = writing || (mode & QIODevice::ReadOnly);
    if (wantLock && ::flock(fd, lockOp) != 0) {
        // errno is saved first, as ::close may overwrite it.
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK || err == EAGAIN)
            setErrorString(writing ? shareWriteLockedText() : shareReadLockedText());
        else
            setErrorString(qt_error_string(err));
        return false;
    }

    if (writing && (mode & QIODevice::Truncate) && ::ftruncate(fd, 0) != 0) {
        const int err = errno;
        ::close(fd);
        setErrorString(qt_error_string(err));
        return false;
    }

    // DontCloseHandle leaves the descriptor to this class, so a refusal by QFile must close it
    // here and a success hands it to m_fd.
    if (!QFile::open(fd, mode, QFileDevice::DontCloseHandle)) {
        const QString reason = errorString();
        ::close(fd);
        setErrorString(reason);
        return false;
    }
    m_fd = fd;
    m_opened = OxFileStamp::Of(fd);

    m_registeredKey = registryKey();
    if (!m_registeredKey.isEmpty())
        s_openFiles.prepend(m_registeredKey);
    return true;
}

bool OxFile::openDescriptor(int fd, OpenMode mode, const QString& name)
{
    close();
    m_path = name;
    QFile::setFileName(name);
    // On failure m_fd stays -1, so a later close() does not touch the caller's descriptor.
    if (!QFile::open(fd, mode, QFileDevice::DontCloseHandle))
        return false;
    m_fd = fd;
    m_opened = OxFileStamp::Of(fd);
    return true;
}

void OxFile::close()
{
    if (m_fd >= 0 && !m_registeredKey.isEmpty()) {
        std::lock_guard<std::mutex> lock(s_registryLock);
        // Removes a single entry: if two objects read the same path, the other one's entry stays
        // and still blocks writing.
        s_openFiles.removeOne(m_registeredKey);
        m_registeredKey.clear();
    }
    // Qt writes out its buffered data here, so the descriptor has to be open until this returns.
    // Resetting m_fd afterwards lets close() run again, as the destructor does, without closing a
    // number that may by then belong to another file.
    QFileDevice::close();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool OxFile::unchangedSinceOpen() const
{
    return m_opened.Holds(m_fd);
}

qint64 OxFile::pos() const
{
    return QFileDevice::pos();
}

bool OxFile::seek(qint64 offset)
{
    return QFileDevice::seek(offset);
}

bool OxFile::atEnd() const
{
    return QFileDevice::atEnd();
}

QString OxFile::fileName() const
{
    return m_path;
}

namespace {
void debugOut(const char* format, va_list args)
{
    std::vector<char> buffer(8192);
    // Output longer than the buffer is cut to 8191 characters and the terminator.
    qvsnprintf(buffer.data(), buffer.size(), format, args);
    // The finished text goes through "%s" so that a percent sign in it is not taken for a format
    // again.
    qDebug("%s", buffer.data());
}
} // namespace

extern "C" void oxDebug(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    debugOut(format, args);
    va_end(args);
}

extern "C" void oxfDebug(void*, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    debugOut(format, args);
    va_end(args);
}
