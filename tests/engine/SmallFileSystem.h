// A file system of a few kilobytes, mounted (tmpfs) at a new folder for
// the life of the object: a disk that is full after the first few writes.
// Mounting needs root; the caller asserts isMounted().
#pragma once

#include <QString>
#include <QTemporaryDir>

class SmallFileSystem
{
public:
    explicit SmallFileSystem(int kilobytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool isMounted() const { return m_mounted; }
    // Why the mount failed.
    QString errorString() const { return m_error; }
    QString path() const { return m_folder.path(); }
    QString filePath(const QString& name) const { return m_folder.filePath(name); }

private:
    QTemporaryDir m_folder;
    bool m_mounted = false;
    QString m_error;
};
