// OxFileStamp: what shows that an open file was written since it was
// opened, read through its descriptor: its size, modification time and
// change time. A file written in place and given its old modification time
// back (touch -r, cp -p, rsync -t) keeps its size and that time, but no
// program can set its change time back.
//
// Shared by the program's files and the AAC helper library's, which are
// built apart: header only, plain POSIX.
#pragma once

#include <sys/stat.h>

class OxFileStamp
{
public:
    // The stamp of the file open at fd; one that holds for nothing when
    // fstat fails.
    static OxFileStamp Of(int fd)
    {
        OxFileStamp stamp;
        struct stat info;
        if (fd >= 0 && ::fstat(fd, &info) == 0) {
            stamp.m_valid = true;
            stamp.m_size = info.st_size;
            stamp.m_modified = info.st_mtim;
            stamp.m_changed = info.st_ctim;
            stamp.m_links = info.st_nlink;
        }
        return stamp;
    }

    // Whether the file open at fd is still as stamped.
    bool Holds(int fd) const
    {
        const OxFileStamp now = Of(fd);
        if (!m_valid || !now.m_valid || now.m_size != m_size || !Same(now.m_modified, m_modified))
            return false;
        // Losing its last name (a file renamed over its path, or the file
        // deleted) moves the change time but leaves the bytes as they were.
        return Same(now.m_changed, m_changed) || now.m_links == 0;
    }

private:
    static bool Same(const struct timespec& a, const struct timespec& b)
    {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    }

    bool m_valid = false;
    off_t m_size = 0;
    struct timespec m_modified {};
    struct timespec m_changed {};
    nlink_t m_links = 0;
};
