/*
 * Passes an edit-list reading's requests on to Qt's cursor stack, a message box and the undo
 * history, keeping no state of its own.
 */
#include "OxDesktopArchiveHost.h"

#include "OxMessageBox.h"
#include "OxQmlModel.h"
#include "OxUndo.h"

#include <QApplication>

void OxDesktopArchiveHost::SetWaitCursor()
{
    // Qt stacks override cursors, so nested pushes work as long as each is popped once; a missing
    // pop would leave the wait cursor showing.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void OxDesktopArchiveHost::RestoreCursor()
{
    QApplication::restoreOverrideCursor();
}

OxArchiveHost::Answer OxDesktopArchiveHost::AskRelativeSearch(QWidget* parent, const QString& nativePath)
{
    const QString text =
        QApplication::translate("OxArchive", "file fragment  %1 not found!\nDo you wish to search using a relative path?")
            .arg(nativePath);
    const int button = OxMessageBox::warning(parent, g_applicationName, text,
                                             QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No,
                                             QMessageBox::YesToAll);
    if (button == QMessageBox::Yes)
        return Yes;
    if (button == QMessageBox::YesToAll)
        return YesToAll;
    // Any result other than the two kinds of yes counts as a refusal.
    return No;
}

OxRepackInfoPtr OxDesktopArchiveHost::FindAudioFileFragment(QUndoStack* stack, const QString& path, qint64 start,
                                                            qint64 count)
{
    // Before a main model exists the stack stays null, and the search finds nothing.
    if (!stack && g_pMainModel)
        stack = g_pMainModel->m_pUndoStack;
    return stack ? OxUndo::FindAudioFileFragment(stack, path, start, count) : OxRepackInfoPtr();
}
