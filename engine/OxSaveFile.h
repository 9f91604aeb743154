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
#pragma once

#include "OxFile.h"

#include <QString>

#include <functional>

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
    // can be); a writer may also write it by its name.
    OxFile& file() { return m_temp; }
    // Writes all bytes; false (with errorString set) on a short write.
    bool write(const char* data, qint64 size);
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
    OxFile m_target;
    OxFile m_temp;
    // The permissions the new file gets.
    mode_t m_mode = 0;
    bool m_bOpen = false;
    QString m_error;
};
