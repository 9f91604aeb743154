/*
 * Switches a flag on the frames of a range and can put the range back as it was. Redo and the test
 * for a change share one walk over the document, which passes over frames that cannot be made
 * silent. Undo does not walk: it replaces the whole range with the kept copy, so a range with
 * mixed flags also comes back as it was.
 */
#include "OxVolumeSilence.h"

#include "OxFileTypeFactory.h"
#include "OxFrameListIterator.h"
#include "OxQmlController.h"
#include "OxRepackInfoPtrList.h"

#include <QCoreApplication>

OxVolumeSilence::OxVolumeSilence(OxRepackInfoPtrListPtr frames, OxRepackInfoPtrListPtr document,
                                 qint64 scrollFrame, qint64 position, OxQmlController* controller, bool remove,
                                 QUndoCommand* parent)
    : OxUndo(nullptr, frames, document, position, controller, parent)
    , m_bRemove(remove)
{
    m_redoScrollFrame = scrollFrame;
    setText(remove ? QCoreApplication::translate("OxVolumeSilence", "Remove silencing")
                   : QCoreApplication::translate("OxVolumeSilence", "Silence"));
}

template <typename Visit> void OxVolumeSilence::ForEachSilenceable(Visit visit)
{
    const qint64 end = m_position + m_pInserted->GetTotalFrames();
    OxFrameListIteratorPtr it = OxFrameListIterator_Factory(m_pDocument);
    // Frames before the range have to be stepped through because the iterator starts at the
    // beginning of the document. A visit that returns false ends the walk early.
    for (qint64 i = 0; i < end && it->MoveNext(); ++i)
        if (i >= m_position && it->GetCurrentCanMakeSilent() && !visit(*it))
            return;
}

bool OxVolumeSilence::HasNoEffect()
{
    bool changes = false;
    ForEachSilenceable([&](OxFrameListIterator& it) {
        // Redo sets the flag to the opposite of m_bRemove, so a frame whose flag equals m_bRemove
        // would change. When silencing, that is a frame whose flag is still false. The first such
        // frame settles the answer.
        changes = it.GetCurrentMakeSilentFlag() == m_bRemove;
        return !changes;
    });
    // A range with no frame that can be made silent also counts as having no effect.
    return !changes;
}

void OxVolumeSilence::ShowRange()
{
    ShowFrame(m_redoScrollFrame);
    Select(m_position, m_position + m_pInserted->GetTotalFrames());
}

void OxVolumeSilence::redo()
{
    ForEachSilenceable([this](OxFrameListIterator& it) {
        it.SetCurrentMakeSilentFlag(!m_bRemove);
        return true;
    });
    ShowRange();
    OxUndo::redo();
    m_pController->RaiseCalcViews();
}

void OxVolumeSilence::undo()
{
    // Redo changes flags but not the number of frames, so the length of the copy still covers
    // exactly the range to take out.
    m_pDocument->Delete(m_position, m_pInserted->GetTotalFrames());
    PutIntoDocument(m_pInserted);
    ShowRange();
    OxUndo::undo();
    m_pController->RaiseCalcViews();
}
