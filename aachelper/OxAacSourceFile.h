// The scanned file as a handle holds it: one descriptor, opened once by
// path. The demuxer, the ADTS frame reader and the gain fill all read
// through it (or through a duplicate of it), each at its own offset, so a
// file renamed over the path or deleted after the scan changes nothing
// that is read. A file written over in place does: Unchanged tells.
#pragma once

extern "C" {
#include <libavformat/avio.h>
}

#include "OxFileStamp.h"

#include <cstddef>
#include <cstdint>

class OxAacSourceFile {
public:
    OxAacSourceFile() = default;
    ~OxAacSourceFile();
    OxAacSourceFile(const OxAacSourceFile&) = delete;
    OxAacSourceFile& operator=(const OxAacSourceFile&) = delete;

    // Opens the file at path, or a duplicate of fd when fd is not negative;
    // 0, or a negative FFmpeg error.
    int Open(const char* path, int fd = -1);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    // Whether the open file is as it was when it was opened (OxFileStamp).
    bool Unchanged() const { return m_opened.Holds(m_fd); }

    // Reads up to size bytes at offset; the bytes read, or a negative
    // FFmpeg error.
    static int64_t ReadAt(int fd, int64_t offset, uint8_t* buffer, size_t size);

    // An I/O context reading the file from its start, for a demuxer;
    // released with FreeIo. Null when it cannot be made.
    AVIOContext* NewIo() const;
    static void FreeIo(AVIOContext** io);

private:
    int m_fd = -1;
    OxFileStamp m_opened;
};
