#include "FileDialogAnswerer.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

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
    Choose(dialog, m_files);
}

void FileDialogAnswerer::Choose(QFileDialog* dialog, const QStringList& files)
{
    if (files.isEmpty()) {
        dialog->reject();
        return;
    }
    dialog->setDirectory(QFileInfo(files.first()).absolutePath());
    QStringList names;
    for (const QString& file : files)
        names << '"' + QFileInfo(file).fileName() + '"';
    // Typed into the name field: selectFile() leaves the field alone once it
    // has the focus, which a shown dialog gets at some moment of its own.
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    edit->setText(files.size() == 1 ? QFileInfo(files.first()).fileName() : names.join(' '));
    QMetaObject::invokeMethod(dialog, "accept");
}
