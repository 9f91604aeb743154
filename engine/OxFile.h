// OxFile: the file class through which the engine opens every audio file.
//
// On top of QFile it keeps the name as an absolute, canonical path, takes an
// advisory lock on every open without ever waiting (shared for reading,
// exclusive for writing) and keeps a process-wide registry of the paths it
// holds open, so that nothing this process still reads can be opened for
// writing. Opening for writing never truncates before the lock is held: a
// file locked by another process is left untouched. Only regular files are
// opened: a pipe, a device or a folder under an audio file's name fails at
// once instead of blocking or being written over.
//
// The registry is guarded by a lock: sources are scanned on worker threads
// while the UI thread opens and closes files.
#pragma once

#include "OxFileStamp.h"

#include <QFile>
#include <QStringList>

class OxFile : public QFile
{
    Q_OBJECT
public:
    enum LockModeFlag { LockDefault = 1 };
    Q_DECLARE_FLAGS(LockMode, LockModeFlag)

    OxFile();
    ~OxFile() override;

    // Stores the absolute, canonical form of the name.
    void setFileName(const QString& name);

    // An open file is closed first.
    bool open(OpenMode mode) override;
    // The lock mode is accepted for the callers' sake; the lock follows the
    // open mode alone.
    bool open(OpenMode mode, LockMode lockMode);
    // Takes over an open descriptor of a file that has no path of its own
    // (or none the caller wants resolved): the file is then known by name,
    // which is kept as given. No lock is taken and nothing is registered;
    // close() closes the descriptor. False when QFile refuses it (the
    // descriptor then stays the caller's).
    bool openDescriptor(int fd, OpenMode mode, const QString& name);
    void close() override;

    // Whether the open file is still as it was opened (OxFileStamp). A file
    // written over in place is not, also when its times were set back; a
    // file renamed over the path changes nothing here, as the descriptor
    // keeps the file it opened.
    bool unchangedSinceOpen() const;

    qint64 pos() const override;
    bool seek(qint64 offset) override;
    bool atEnd() const override;
    QString fileName() const override;

    static QString shareWriteLockedText();
    static QString shareReadLockedText();
    static QString notRegularText();
    // Paths this process holds open through OxFile, one entry per open
    // object, most recent first.
    static QStringList openFiles();

    static const char* const m_shareWriteLocked;
    static const char* const m_shareReadLocked;
    static const char* const m_notRegular;

private:
    QString registryKey() const;

    int m_fd = -1;
    QString m_path;
    // The key entered at open: the file may be renamed while open.
    QString m_registeredKey;
    OxFileStamp m_opened;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(OxFile::LockMode)

extern "C" {
void oxDebug(const char* format, ...);
void oxfDebug(void* stream, const char* format, ...);
}
