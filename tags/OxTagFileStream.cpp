/*
 * Gives TagLib read and write access to a file through a POSIX descriptor, and stops changing the
 * file once something goes wrong. Edits are checked against the current file length, then done
 * with positioned reads and writes that leave the stream position alone. Inserting and removing
 * shift the rest of the file in blocks. The first failure sets a flag that stays set, so later
 * edits do nothing and the first reason is kept.
 */
#include "OxTagFileStream.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The block in which content is moved.
const long kMoveBlock = 1024 * 1024;

} // namespace

OxTagFileStream::OxTagFileStream(const QString& path)
    : m_name(QFile::encodeName(QDir::toNativeSeparators(path)))
{
    // Without O_CREAT a missing file is an error. A failed open sets only the error text, not the
    // failure flag; the other methods test the descriptor themselves.
    m_fd = ::open(m_name.constData(), O_RDWR | O_CLOEXEC);
    if (m_fd < 0)
        m_error = qt_error_string(errno);
}

OxTagFileStream::~OxTagFileStream()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

TagLib::FileName OxTagFileStream::name() const
{
    // The pointer refers to the member's buffer, so it is valid only as long as this object.
    return m_name.constData();
}

QString OxTagFileStream::SizesDoNotFitText()
{
    return tr("The file holds sizes that do not fit it.");
}

void OxTagFileStream::Refuse(const QString& reason)
{
    // Later failures are often consequences of the first, so they must not replace its text.
    if (!m_bFailed)
        m_error = reason;
    m_bFailed = true;
}

void OxTagFileStream::FailWith(int error)
{
    Refuse(qt_error_string(error));
}

bool OxTagFileStream::ReadAt(char* data, long size, long offset)
{
    while (size > 0) {
        const ssize_t done = ::pread(m_fd, data, size_t(size), offset);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            // A read of 0 bytes means the file ended early and sets no errno, hence EIO.
            FailWith(done < 0 ? errno : EIO);
            return false;
        }
        data += done;
        size -= done;
        offset += done;
    }
    return true;
}

bool OxTagFileStream::WriteAt(const char* data, long size, long offset)
{
    while (size > 0 && !m_bFailed) {
        const ssize_t done = ::pwrite(m_fd, data, size_t(size), offset);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            FailWith(done < 0 ? errno : ENOSPC);
        else {
            data += done;
            size -= done;
            offset += done;
        }
    }
    return !m_bFailed;
}

// Reads from the current position and advances it. A read error just shortens the result and does
// not set the failure flag.
TagLib::ByteVector OxTagFileStream::readBlock(unsigned long length)
{
    if (m_fd < 0 || length == 0)
        return TagLib::ByteVector();
    const long position = tell();
    const long available = std::max(0L, std::min(long(length), this->length() - position));
    TagLib::ByteVector data(static_cast<unsigned int>(available));
    long done = 0;
    while (done < available) {
        const ssize_t n = ::read(m_fd, data.data() + done, size_t(available - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    data.resize(static_cast<unsigned int>(done));
    return data;
}

bool OxTagFileStream::Inside(unsigned long start, unsigned long size)
{
    const unsigned long end = static_cast<unsigned long>(length());
    // Comparing with end - start avoids a wrapping start + size. With 100 bytes, start 90 and size
    // 20 are refused since 20 > 10.
    if (start > end || size > end - start)
        Refuse(SizesDoNotFitText());
    return !m_bFailed;
}

void OxTagFileStream::writeBlock(const TagLib::ByteVector& data)
{
    if (m_fd < 0)
        return;
    const long position = tell();
    // Writing starts inside the file or at its end, never past it.
    if (position < 0)
        Refuse(SizesDoNotFitText());
    if (!Inside(static_cast<unsigned long>(std::max(position, 0L)), 0))
        return;
    // Only the start is checked, so the data may extend the file. pwrite leaves the position
    // alone, hence the seek.
    if (WriteAt(data.data(), long(data.size()), position))
        seek(position + long(data.size()));
}

bool OxTagFileStream::MoveTail(long from, long delta)
{
    const long end = length();
    std::vector<char> block(size_t(std::min(kMoveBlock, std::max(end - from, 1L))));
    if (delta > 0) {
        // Growing copies the last block first, shrinking the first one first; otherwise a block
        // would overwrite bytes not yet read.
        for (long stop = end; stop > from && !m_bFailed;) {
            const long size = std::min(long(block.size()), stop - from);
            stop -= size;
            if (!ReadAt(block.data(), size, stop) || !WriteAt(block.data(), size, stop + delta))
                break;
        }
    } else {
        for (long start = from; start < end && !m_bFailed; start += long(block.size())) {
            const long size = std::min(long(block.size()), end - start);
            if (!ReadAt(block.data(), size, start) || !WriteAt(block.data(), size, start + delta))
                break;
        }
    }
    return !m_bFailed;
}

void OxTagFileStream::insert(const TagLib::ByteVector& data, unsigned long start, unsigned long replace)
{
    if (m_fd < 0 || !Inside(start, replace))
        return;
    const long delta = long(data.size()) - long(replace);
    if (delta > 0 && !MoveTail(long(start + replace), delta))
        return;
    if (!WriteAt(data.data(), long(data.size()), long(start)))
        return;
    // Replacing 10 bytes at 100 by 4 gives delta -6: 100 to 103 are written, then 6 bytes at 104
    // removed.
    if (delta < 0)
        removeBlock(start + data.size(), static_cast<unsigned long>(-delta));
    seek(long(start + data.size()));
}

void OxTagFileStream::removeBlock(unsigned long start, unsigned long length)
{
    if (m_fd < 0 || length == 0 || !Inside(start, length))
        return;
    const long end = this->length();
    // The file is cut only after the whole tail has moved, as its last bytes exist nowhere else
    // until then.
    if (MoveTail(long(start + length), -long(length)))
        truncate(end - long(length));
}

void OxTagFileStream::seek(long offset, Position p)
{
    if (m_fd < 0)
        return;
    const int whence = p == Beginning ? SEEK_SET : p == Current ? SEEK_CUR : SEEK_END;
    ::lseek(m_fd, offset, whence);
}

long OxTagFileStream::tell() const
{
    return m_fd < 0 ? 0 : long(::lseek(m_fd, 0, SEEK_CUR));
}

long OxTagFileStream::length()
{
    struct stat info;
    return m_fd >= 0 && ::fstat(m_fd, &info) == 0 ? long(info.st_size) : 0;
}

void OxTagFileStream::truncate(long length)
{
    if (m_fd < 0)
        return;
    if (length < 0)
        Refuse(SizesDoNotFitText());
    // Also refuses a length beyond the end, so this only ever shortens the file.
    if (!Inside(static_cast<unsigned long>(std::max(length, 0L)), 0))
        return;
    if (::ftruncate(m_fd, length) != 0)
        FailWith(errno);
}
