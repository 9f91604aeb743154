/*
 * Trims the document by building delete commands as its own children and letting the base class
 * run them. The constructor works out the view positions and reads both cut ranges from the still
 * untouched document, while redo and undo add the view, the selection and the recalculation.
 */
#include "OxUndoCrop.h"

#include "OxQmlController.h"
#include "OxRepackInfoPtrList.h"
#include "OxUndoDelete.h"

#include <QCoreApplication>

OxUndoCrop::OxUndoCrop(OxFileProperties* tracks, OxRepackInfoPtrListPtr document, qint64 start, qint64 end,
                       OxQmlController* controller, QUndoCommand* parent)
    : OxUndo(tracks, document, start, controller, parent)
    , m_endFrame(end)
{
    setText(QCoreApplication::translate("OxUndoCrop", "Crop"));
    const qint64 s = m_undoScrollFrame;
    // For a crop to 100 up to 300, a view at 350 goes to 200, one at 150 to 50, and one at 40 to
    // 0.
    if (s > end)
        m_redoScrollFrame = end - start;
    else if (s >= start)
        m_redoScrollFrame = s - start;
    else
        m_redoScrollFrame = 0;
    const qint64 total = m_pDocument->GetTotalFrames();
    // The parent argument makes this command the owner, so the pointer is not kept.
    if (start > 0)
        new OxUndoDelete(tracks, m_pDocument->Select(0, start), m_pDocument, 0, controller, this);
    if (end < total) {
        // The tail goes after the head is gone, and its undo puts the view
        // where the crop's redo left it.
        ShowFrame(m_redoScrollFrame);
        // The frames are selected by their present place but deleted by their later one. With 500
        // frames cropped to 100 up to 300, the tail is read from 300 and cut at 200.
        new OxUndoDelete(tracks, m_pDocument->Select(end, total - end), m_pDocument, end - start, controller, this);
    }
}

void OxUndoCrop::redo()
{
    OxUndo::redo();
    // Comes after the children, since each of them moves the view and selection itself.
    ShowFrame(m_redoScrollFrame);
    Select(-1, -1);
    m_pController->RaiseCalcViews();
}

void OxUndoCrop::undo()
{
    OxUndo::undo();
    ShowFrame(m_undoScrollFrame);
    Select(m_position, m_endFrame);
    m_pController->RaiseCalcViews();
}
