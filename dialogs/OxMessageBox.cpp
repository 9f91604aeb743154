/*
 * Builds QMessageBox objects and runs them until the user answers. Both families of static
 * functions, with and without a parent and title, end in Run() and differ in the icon, parent and
 * title they pass. The short ones read their parent from s_mainWindow, so SetMainWindow() has to
 * come first if their boxes are to belong to the main window. Punctuated() stands apart: no box
 * applies it, so a caller that wants it must call it on the text beforehand.
 */
#include "OxMessageBox.h"

// QPointer turns null when the window is destroyed, so a late short-form box gets no parent
// instead of a dangling one.
QPointer<QWidget> OxMessageBox::s_mainWindow;

QString OxMessageBox::Punctuated(const QString& text)
{
    // The first mark is the one kept: "Disk full!." becomes "Disk full!", and a text with a single
    // closing mark passes unchanged.
    for (const char* doubled : {"..", "!.", "?."}) {
        if (text.endsWith(QLatin1String(doubled)))
            return text.chopped(1);
    }
    return text;
}

void OxMessageBox::SetMainWindow(QWidget* window)
{
    s_mainWindow = window;
}

int OxMessageBox::Run(QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& text,
                      QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    // Allocated on the heap because WA_DeleteOnClose makes Qt delete it; a box on the stack would
    // be destroyed twice.
    auto* box = new QMessageBox(icon, title, text, buttons, parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // With NoButton the choice is left to Qt. A default that is not among the buttons has no
    // effect.
    if (defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(defaultButton);
    // exec() deletes a box that deletes itself on close before it returns.
    return box->exec();
}

int OxMessageBox::information(QWidget* parent, const QString& title, const QString& text,
                              QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    return Run(QMessageBox::Information, parent, title, text, buttons, defaultButton);
}

int OxMessageBox::question(QWidget* parent, const QString& title, const QString& text,
                           QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    return Run(QMessageBox::Question, parent, title, text, buttons, defaultButton);
}

int OxMessageBox::warning(QWidget* parent, const QString& title, const QString& text,
                          QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    return Run(QMessageBox::Warning, parent, title, text, buttons, defaultButton);
}

int OxMessageBox::critical(QWidget* parent, const QString& title, const QString& text,
                           QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    return Run(QMessageBox::Critical, parent, title, text, buttons, defaultButton);
}

int OxMessageBox::information(const QString& text, QMessageBox::StandardButtons buttons,
                              QMessageBox::StandardButton defaultButton, const char*)
{
    return Run(QMessageBox::Information, s_mainWindow, g_applicationName, text, buttons, defaultButton);
}

int OxMessageBox::question(const QString& text, QMessageBox::StandardButtons buttons,
                           QMessageBox::StandardButton defaultButton, const char*)
{
    return Run(QMessageBox::Question, s_mainWindow, g_applicationName, text, buttons, defaultButton);
}

int OxMessageBox::warning(const QString& text, QMessageBox::StandardButtons buttons,
                          QMessageBox::StandardButton defaultButton, const char*)
{
    return Run(QMessageBox::Warning, s_mainWindow, g_applicationName, text, buttons, defaultButton);
}

int OxMessageBox::critical(const QString& text, QMessageBox::StandardButtons buttons,
                           QMessageBox::StandardButton defaultButton, const char*)
{
    return Run(QMessageBox::Critical, s_mainWindow, g_applicationName, text, buttons, defaultButton);
}
