#include "FileDialogAnswerer.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

FileDialogAnswerer::FileDialogAnswerer(QStringList files)
    : m_files(std::move(files))
{
    connect(&m_timer, &QTimer::timeout, this, &FileDialogAnswerer::Poll);
    m_timer.start(5);
}

void FileDialogAnswerer::Poll()
{
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || answered)
        return;
    ++answered;
    title = dialog->windowTitle();
    folder = dialog->directory().absolutePath();
    nameFilters = dialog->nameFilters();
    if (m_files.isEmpty()) {
        dialog->reject();
        return;
    }
    dialog->setDirectory(QFileInfo(m_files.first()).absolutePath());
    QStringList names;
    for (const QString& file : m_files)
        names << '"' + QFileInfo(file).fileName() + '"';
    dialog->selectFile(m_files.size() == 1 ? QFileInfo(m_files.first()).fileName() : names.join(' '));
    QMetaObject::invokeMethod(dialog, "accept");
}
