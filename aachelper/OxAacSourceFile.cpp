/*
 * Opens a file once and reads it with pread, which takes an explicit offset and leaves the
 * descriptor's own position alone. NewIo wraps the descriptor in an FFmpeg context whose callbacks
 * track their own offset. The context borrows the descriptor, so it must be done reading before
 * Close or another Open.
 */
#include "OxAacSourceFile.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kIoBufferSize = 32768;

// What one I/O context keeps: the descriptor and its own offset, so that
// contexts over one descriptor never move each other.
struct IoState {
    int fd;
    int64_t offset;
};

int ReadPacket(void* opaque, uint8_t* buffer, int size)
{
    auto* state = static_cast<IoState*>(opaque);
    const int64_t got = OxAacSourceFile::ReadAt(state->fd, state->offset, buffer, static_cast<size_t>(size));
    if (got < 0)
        return static_cast<int>(got);
    // ReadAt gives 0 only at the end of the file, which FFmpeg expects as AVERROR_EOF.
    if (got == 0)
        return AVERROR_EOF;
    state->offset += got;
    return static_cast<int>(got);
}

int64_t Seek(void* opaque, int64_t offset, int whence)
{
    auto* state = static_cast<IoState*>(opaque);
    struct stat st {};
    // AVSEEK_SIZE asks for the size without moving; AVSEEK_FORCE is only a flag and is masked off.
    if ((whence & AVSEEK_SIZE) || (whence & ~AVSEEK_FORCE) == SEEK_END) {
        if (fstat(state->fd, &st) != 0)
            return AVERROR(errno);
        if (whence & AVSEEK_SIZE)
            return st.st_size;
    }
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
        break;
    case SEEK_CUR:
        offset += state->offset;
        break;
    case SEEK_END:
        // With 1000 bytes, an offset of -128 lands at 872.
        offset += st.st_size;
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (offset < 0)
        return AVERROR(EINVAL);
    state->offset = offset;
    return offset;
}

} // namespace

OxAacSourceFile::~OxAacSourceFile()
{
    Close();
}

int OxAacSourceFile::Open(const char* path, int fd)
{
    Close();
    // Duplicating the caller's descriptor means Close never closes the caller's own.
    m_fd = fd >= 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : ::open(path, O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return AVERROR(errno);
    m_opened = OxFileStamp::Of(m_fd);
    return 0;
}

void OxAacSourceFile::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

int64_t OxAacSourceFile::ReadAt(int fd, int64_t offset, uint8_t* buffer, size_t size)
{
    size_t done = 0;
    // pread may return fewer bytes than asked, so only 0 ends the loop early: 60 bytes and then 0
    // return 60. An error drops what was already read.
    while (done < size) {
        const ssize_t got = ::pread(fd, buffer + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return AVERROR(errno);
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return static_cast<int64_t>(done);
}

AVIOContext* OxAacSourceFile::NewIo() const
{
    if (m_fd < 0)
        return nullptr;
    auto* state = static_cast<IoState*>(av_malloc(sizeof(IoState)));
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    AVIOContext* io =
        state && buffer ? avio_alloc_context(buffer, kIoBufferSize, 0, state, ReadPacket, nullptr, Seek) : nullptr;
    // av_free accepts null, so this covers a failure of any of the three allocations.
    if (!io) {
        av_free(state);
        av_free(buffer);
        return nullptr;
    }
    *state = IoState{m_fd, 0};
    return io;
}

void OxAacSourceFile::FreeIo(AVIOContext** io)
{
    if (!*io)
        return;
    // avio_context_free releases only the context itself, so state and buffer go first.
    av_freep(&(*io)->opaque);
    // FFmpeg may have replaced the buffer given at the start.
    av_freep(&(*io)->buffer);
    avio_context_free(io);
}
