// OxFile: the file class through which the engine opens every audio file.
//
// On top of QFile it keeps the name as an absolute, canonical path, takes an
// advisory lock on every open without ever waiting (shared for reading,
// exclusive for writing) and keeps a process-wide registry of the paths it
// holds open, so that nothing this process still reads can be opened for
// writing. Opening for writing never truncates before the lock is held: a
// file locked by another process is left untouched.
//
// The registry has no lock: files are opened and closed on the UI thread.
#pragma once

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

    bool open(OpenMode mode) override;
    // The lock mode is accepted for the callers' sake; the lock follows the
    // open mode alone.
    bool open(OpenMode mode, LockMode lockMode);
    void close() override;

    qint64 pos() const override;
    bool seek(qint64 offset) override;
    bool atEnd() const override;
    QString fileName() const override;

    static QString shareWriteLockedText();
    static QString shareReadLockedText();

    // Paths this process holds open through OxFile, one entry per open object.
    static QStringList m_openFiles;
    static const char* const m_shareWriteLocked;
    static const char* const m_shareReadLocked;

private:
    QString registryKey() const;

    int m_fd = -1;
    QString m_path;
    // The key entered at open: the file may be renamed while open.
    QString m_registeredKey;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(OxFile::LockMode)

extern "C" {
void oxDebug(const char* format, ...);
void oxfDebug(void* stream, const char* format, ...);
}
