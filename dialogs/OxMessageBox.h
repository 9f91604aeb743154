// OxMessageBox: the one way the program shows a message box.
//
// Every box is modal, deletes itself when it closes and hands back the
// standard button that closed it. The short forms are for code without a
// widget at hand: their parent is the main window and their title the
// application name. The class is never instantiated; the boxes it builds
// are plain QMessageBox objects.
#pragma once

#include "OxGlobals.h"

#include <QMessageBox>
#include <QPointer>
#include <QString>

class OxMessageBox : public QMessageBox
{
    Q_OBJECT
public:
    static int information(QWidget* parent, const QString& title, const QString& text,
                           QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton);
    static int question(QWidget* parent, const QString& title, const QString& text,
                        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton);
    static int warning(QWidget* parent, const QString& title, const QString& text,
                       QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton);
    static int critical(QWidget* parent, const QString& title, const QString& text,
                        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton);

    // The last argument names the caller's continuation by convention and
    // is not used.
    static int information(const QString& text, QMessageBox::StandardButtons buttons,
                           QMessageBox::StandardButton defaultButton, const char* continuation);
    static int question(const QString& text, QMessageBox::StandardButtons buttons,
                        QMessageBox::StandardButton defaultButton, const char* continuation);
    static int warning(const QString& text, QMessageBox::StandardButtons buttons,
                       QMessageBox::StandardButton defaultButton, const char* continuation);
    static int critical(const QString& text, QMessageBox::StandardButtons buttons,
                        QMessageBox::StandardButton defaultButton, const char* continuation);

    // The text without the second of two closing marks: a sentence that
    // ends in a full stop after a message that ends in its own.
    static QString Punctuated(const QString& text);

    // The parent of the short-form boxes; the main window registers itself.
    static void SetMainWindow(QWidget* window);

private:
    OxMessageBox() = delete;
    static int Run(QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& text,
                   QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton);

    static QPointer<QWidget> s_mainWindow;
};
