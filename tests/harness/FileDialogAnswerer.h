// Answers the next modal file dialog the code under test shows, from a
// timer: records what the dialog showed and chooses the given files (all in
// one folder), or cancels it when given none.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class QFileDialog;

class FileDialogAnswerer : public QObject
{
    Q_OBJECT
public:
    explicit FileDialogAnswerer(QStringList files);

    // Chooses files (all in one folder) in an open dialog as a user types
    // their names, or cancels it for none.
    static void Choose(QFileDialog* dialog, const QStringList& files);

    // Dialogs answered so far (at most one).
    int answered = 0;
    QString title;
    QString folder;
    QStringList nameFilters;

private:
    void Poll();

    QStringList m_files;
    QTimer m_timer;
};
