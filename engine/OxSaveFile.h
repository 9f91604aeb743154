// OxSaveFile: writes a new file without risking the one already at its
// path.
//
// An existing target must be a regular file; it is opened (and locked)
// through OxFile first, so a path that this process still reads, or that
// another process holds locked, is refused before anything is written. An
// absent target is not created: the bytes go to a temporary file in the
// target's folder, which is synced to disk and then renamed over the target
// on commit. A save that fails, is abandoned or is killed leaves the target
// as it was (absent or untouched).
//
// The temporary file has no name where the file system allows it, so that
// a save that is killed leaves nothing behind: it is linked into the folder
// only at commit and renamed over the target at once. Writers that open it
// by name reach it through a link in the temporary folder that carries the
// target's extension. Where no unnamed file can be had, it is named
// ".framelace-save-XXXXXX" plus the target's extension. Every save first
// removes the files of that pattern in its folder that no running save
// holds locked: what a killed save left.
//
// The new file gets the replaced file's permissions without the set-user-ID
// and set-group-ID bits, and its owner and group where the process may give
// them.
//
// A symbolic link at the target is saved through to the file it names; a
// link that names no file is replaced by the new file and creates nothing
// where it points.
//
// Content is gathered into blocks of a few megabytes and written a block at
// a time; write-back of what is written starts as the file grows, so that
// the sync before the rename has little left to do.
//
// A failed check (OX_ASSERT) between open and commit fails the commit: the
// content may have been made from broken state. A refused save can be
// repeated, a broken file may go unnoticed. The checks of the thread that
// opens and commits count (OxAssert.h); one failing on another thread, as
// the play thread's, is only logged. Work that makes the content before
// open (the sizing of an export) is watched by its caller, which refuses
// with FailedCheckError.
#pragma once

#include "OxFile.h"

#include <QByteArray>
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
    // The temporary file the content goes to. Its name carries the target's
    // extension when that is short (the target's name may already be as
    // long as a name can be); a writer may also write the file by its name.
    // Writing it mixes with write() and copyRange() in the order of the
    // calls.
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

    // The path of a file the content was read from that was written over
    // since it was opened; "" when none was.
    using ChangedSource = std::function<QString()>;
    // Names the check of the content's sources that commit makes last,
    // right before the new file replaces the target: a source changed at
    // any time before, even after it was read, refuses the save.
    void setSourceCheck(const ChangedSource& changedSource) { m_changedSource = changedSource; }

    // Runs beforeCommit on the temporary file, syncs it and moves it over
    // the target; false when any of that fails or a source changed (the
    // target then stays as it was).
    bool commit(const BeforeCommit& beforeCommit = BeforeCommit());
    // Removes the temporary file.
    void discard();
    // Why the last call failed, naming the file.
    QString errorString() const { return m_error; }
    // The target's absolute path.
    QString targetPath() const { return m_target.fileName(); }

    // Whether a name in a target's folder is one of this program's
    // temporary files.
    static bool IsTempName(const QByteArray& name);
    // The error of a save during which a check failed.
    static QString FailedCheckError(const QString& target);
    // The error of a save whose source was written over since it was
    // opened.
    static QString SourceChangedError(const QString& source);

private:
    bool OpenUnnamed(const QByteArray& suffix);
    bool OpenNamed(const QByteArray& suffix);
    // Removes the temporary files of earlier saves that were killed.
    void RemoveLeftovers() const;
    // False with the error set when a check failed since open.
    bool ChecksHeld();
    // Sets the error text for a failure of a system call on the target.
    bool Fail(const char* what, int error);
    void Close();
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
    // The target's folder, in which the temporary file lies or is linked.
    int m_folder = -1;
    // The temporary file's name in that folder, once it has one.
    QByteArray m_tempName;
    // The link in the temporary folder by which an unnamed file is reached.
    QByteArray m_link;
    // The permissions, owner and group the new file gets.
    mode_t m_mode = 0;
    bool m_bKeepOwner = false;
    uid_t m_owner = 0;
    gid_t m_group = 0;
    bool m_bOpen = false;
    // The saving thread's failed checks when the save was opened.
    unsigned m_failedChecks = 0;
    QString m_error;
    ChangedSource m_changedSource;
    std::unique_ptr<char[]> m_block;
    size_t m_blockUsed = 0;
    // Bytes in the file so far, and where write-back has not been started.
    qint64 m_fileSize = 0;
    qint64 m_writeBackFrom = 0;
};
