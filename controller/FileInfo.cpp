/*
 * Both setters end in SetInfo, which swaps in a new QFileInfo and then signals. The getters read
 * that one object and test the pointer first, since it is null until a path is set.
 */
#include "FileInfo.h"

#include <QDir>

FileInfo::FileInfo(QObject* parent)
    : QObject(parent)
{
}

QUrl FileInfo::fileUrl() const
{
    return m_info ? QUrl(m_info->filePath(), QUrl::TolerantMode) : QUrl();
}

void FileInfo::setFileUrl(const QUrl& url)
{
    SetInfo(url.toLocalFile());
}

QString FileInfo::filePath() const
{
    return m_info ? m_info->filePath() : QString();
}

void FileInfo::setFilePath(const QString& path)
{
    SetInfo(path);
}

void FileInfo::SetInfo(const QString& path)
{
    // Replaced before the first signal, so a slot that reads any property back already sees the
    // new path.
    m_info = std::make_shared<QFileInfo>(path);
    emit filePathChanged();
    emit fileUrlChanged();
    emit existsChanged();
    emit isDirChanged();
    emit parentDirChanged();
    emit parentDirExistsChanged();
    emit filenameChanged();
}

bool FileInfo::exists() const
{
    // QFileInfo caches what it read, so a file created later may still count as missing until the
    // path is set again.
    return m_info && m_info->exists();
}

bool FileInfo::isDir() const
{
    return m_info && m_info->isDir();
}

QString FileInfo::ParentPath() const
{
    // Makes no null test of its own: callers check m_info first.
    return QDir::cleanPath(m_info->path());
}

QUrl FileInfo::parentDir() const
{
    return m_info ? QUrl::fromLocalFile(ParentPath()) : QUrl();
}

bool FileInfo::parentDirExists() const
{
    return m_info && QFileInfo::exists(ParentPath());
}

QString FileInfo::filename() const
{
    return m_info ? m_info->fileName() : QString();
}

bool FileInfo::makeDir(const QString& dir)
{
    return m_info && QDir(m_info->filePath()).mkdir(dir);
}
