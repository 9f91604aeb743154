// FileInfo: facts about one file or folder for a touch interface's file
// picker, as bindable properties. Setting the path (as text or URL) makes
// every property signal, even when the path is the same; without a path
// every property is empty or false.
#pragma once

#include <QFileInfo>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class FileInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QUrl fileUrl READ fileUrl WRITE setFileUrl NOTIFY fileUrlChanged)
    Q_PROPERTY(QString filePath READ filePath WRITE setFilePath NOTIFY filePathChanged)
    Q_PROPERTY(bool exists READ exists NOTIFY existsChanged)
    Q_PROPERTY(bool isDir READ isDir NOTIFY isDirChanged)
    Q_PROPERTY(QUrl parentDir READ parentDir NOTIFY parentDirChanged)
    Q_PROPERTY(bool parentDirExists READ parentDirExists NOTIFY parentDirExistsChanged)
    Q_PROPERTY(QString filename READ filename NOTIFY filenameChanged)

public:
    explicit FileInfo(QObject* parent = nullptr);

    // The path read as a URL, tolerantly and without adding a scheme.
    QUrl fileUrl() const;
    // Takes the URL's local file path.
    void setFileUrl(const QUrl& url);
    QString filePath() const;
    void setFilePath(const QString& path);
    bool exists() const;
    bool isDir() const;
    // The local-file URL of the cleaned path of the folder holding the path.
    QUrl parentDir() const;
    // That folder exists, looked up afresh.
    bool parentDirExists() const;
    // The last component of the path.
    QString filename() const;

    // Creates dir inside the folder the path names (a relative dir is taken
    // relative to it); false without a path or when creation fails.
    Q_INVOKABLE bool makeDir(const QString& dir);

signals:
    void fileUrlChanged();
    void filePathChanged();
    void existsChanged();
    void isDirChanged();
    void parentDirChanged();
    void parentDirExistsChanged();
    void filenameChanged();

private:
    void SetInfo(const QString& path);
    QString ParentPath() const;

    std::shared_ptr<QFileInfo> m_info;
};
