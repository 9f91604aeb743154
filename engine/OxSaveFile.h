// OxSaveFile: writes a new file without risking the one already at its
// path.
//
// An existing target must be a regular file; it is opened (and locked)
// through OxFile first, so a path that this process still reads, or that
// another process holds locked, is refused before anything is written. An
// absent target is not created: the bytes go to a temporary file beside it,
// which is synced to disk and then renamed over the target on commit. A
// save that fails, is abandoned or is killed leaves the target as it was
// (absent or untouched) and, except when killed, removes what it created.
// A symbolic link at the target is saved through to the file it names; a
// link that names no file is replaced by the new file and creates nothing
// where it points.
//
// Content is gathered into blocks of a few megabytes and written a block at
// a time; write-back of what is written starts as the file grows, so that
// the sync before the rename has little left to do.
#pragma once

#include "OxFile.h"

#include <QString>

#include <functional>
#include <memory>

#include <sys/types.h>

class OxSaveFile
{
public:
    OxSaveFile() = default;
    ~OxSaveFile();
    OxSaveFile(const OxSaveFile&) = delete;
    OxSaveFile& operator=(const OxSaveFile&) = delete;

    // Locks an existing target and creates the temporary file; false with
    // errorString set when either fails.
    bool open(const QString& target);
    // The temporary file the content goes to, named with the target's
    // extension (short names: the target's may already be as long as a name
    // can be); a writer may also write it by its name. Writing it mixes with
    // write() and copyRange() in the order of the calls.
    OxFile& file();
    // Appends the bytes (passing a megabyte or more at a time saves a
    // copy); false (with errorString set) when writing fails.
    bool write(const char* data, qint64 size);
    // Appends length bytes of source from offset on, copied by the kernel
    // where it can, else read and written; false (with errorString set) when
    // the source ends early or reading or writing fails.
    bool copyRange(QFileDevice& source, qint64 offset, qint64 length);
    // The last step on the finished temporary file before it replaces the
    // target, given the file's path: what is added by path (tags). False
    // when it failed and may have left the file damaged.
    using BeforeCommit = std::function<bool(const QString& tempPath)>;

    // Runs beforeCommit on the temporary file, syncs it and moves it over
    // the target; false when any of that fails (the target then stays as
    // it was).
    bool commit(const BeforeCommit& beforeCommit = BeforeCommit());
    // Removes the temporary file.
    void discard();
    QString errorString() const { return m_error; }
    // The target's absolute path.
    QString targetPath() const { return m_target.fileName(); }

private:
    // Writes out the gathered block.
    bool flushBlock();
    // Writes the bytes at the file's position.
    bool writeOut(const char* data, qint64 size);
    // The file's position, with what was written through file() flushed.
    qint64 position();
    // Puts the file's position at end after bytes were written up to it,
    // and starts write-back of every few megabytes written.
    void movedTo(qint64 end);
    bool failWrite(int error);
    // A source that copyRange could not read to the end.
    bool failSource(const QFileDevice& source, int error);

    OxFile m_target;
    OxFile m_temp;
    // The permissions the new file gets.
    mode_t m_mode = 0;
    bool m_bOpen = false;
    QString m_error;
    std::unique_ptr<char[]> m_block;
    size_t m_blockUsed = 0;
    // Bytes in the file so far, and where write-back has not been started.
    qint64 m_fileSize = 0;
    qint64 m_writeBackFrom = 0;
};
