/*
 * Carries out one track edit and takes it back through InsertTrack, ModifyTrack and DeleteTrack of
 * the track list. The constructor only records bounds, tags and the scroll position; redo() makes
 * the change and collects the replaced values in the old fields, from which undo() restores them.
 * An undo therefore relies on a redo before it, which QUndoStack::push runs at once. Tracks are
 * addressed by their start and end positions, so undo() must look for a track under the bounds
 * that redo() left it with.
 */
#include "OxTrackInfoUndo.h"

#include "OxAssert.h"
#include "OxFileProperties.h"
#include "OxQmlController.h"

OxTrackInfoUndo::OxTrackInfoUndo(OxFileProperties* tracks, OxTrackUndoOperation operation, const QString& text,
                                 qint64 delStartPos, qint64 delEndPos, qint64 newStartPos, qint64 newEndPos,
                                 const OxTagInfo* tags, qint64 prevNewStart, qint64 prevNewEnd, qint64 nextNewStart,
                                 qint64 nextNewEnd, OxQmlController* controller, QUndoCommand* parent)
    : OxUndoBase(controller, parent)
    , m_pTracks(tracks)
    , m_operation(operation)
    , m_delStartPos(delStartPos)
    , m_delEndPos(delEndPos)
    , m_newStartPos(newStartPos)
    , m_newEndPos(newEndPos)
    , m_scrollFrame(qint64(controller->scrollFrame()))
    , m_prevNewStart(prevNewStart)
    , m_prevNewEnd(prevNewEnd)
    , m_nextNewStart(nextNewStart)
    , m_nextNewEnd(nextNewEnd)
{
    if (tags)
        m_newTags = *tags;
    setText(text);
    // An insert or a split needs the bounds of a track to create; the other operations need an
    // existing track to address.
    const bool creates = operation == OxTrackInsert || operation == OxTrackSplit;
    OX_ASSERT(!creates || (newStartPos != -1 && newEndPos != -1));
    OX_ASSERT(creates || (delStartPos != -1 && delEndPos != -1));
    // A split that also has del bounds fills a gap with two new tracks. redo() passes no neighbour
    // bounds in that case, so given ones would have no effect.
    OX_ASSERT(!(operation == OxTrackSplit && delStartPos != -1)
              || (prevNewStart == -1 && prevNewEnd == -1 && nextNewStart == -1 && nextNewEnd == -1));
}

// The nextNew bounds may have moved the track itself. A track at 100 to 200 given a new start of
// 120 and no new end is found at 120 to 200 on undo, while m_delStartPos still says 100.
qint64 OxTrackInfoUndo::CurrentStart() const
{
    return m_nextNewStart != -1 ? m_nextNewStart : m_delStartPos;
}

qint64 OxTrackInfoUndo::CurrentEnd() const
{
    return m_nextNewEnd != -1 ? m_nextNewEnd : m_delEndPos;
}

void OxTrackInfoUndo::redo()
{
    switch (m_operation) {
    case OxTrackInsert:
        m_pTracks->InsertTrack(m_newStartPos, m_newEndPos, &m_newTags, m_prevNewStart, m_prevNewEnd, m_nextNewStart,
                               m_nextNewEnd, &m_prevOldStart, &m_prevOldEnd, &m_nextOldStart, &m_nextOldEnd);
        break;
    case OxTrackBounds:
        m_pTracks->ModifyTrack(m_delStartPos, m_delEndPos, m_prevNewStart, m_prevNewEnd, m_nextNewStart,
                               m_nextNewEnd, &m_prevOldStart, &m_prevOldEnd, &m_nextOldStart, &m_nextOldEnd);
        break;
    // New tags and new bounds can be applied in one step; the replaced tags land in m_oldTags.
    case OxTrackTags:
        m_pTracks->ModifyTrack(m_delStartPos, m_delEndPos, &m_newTags, m_prevNewStart, m_prevNewEnd, m_nextNewStart,
                               m_nextNewEnd, &m_prevOldStart, &m_prevOldEnd, &m_nextOldStart, &m_nextOldEnd,
                               &m_oldTags);
        break;
    case OxTrackSplit:
        // Without del bounds an existing track is cut: the new part is inserted and the neighbour
        // bounds adjust what remains. With them both ranges are new, and the del pair names the
        // second track to create, not one to remove.
        if (m_delStartPos == -1) {
            m_pTracks->InsertTrack(m_newStartPos, m_newEndPos, m_prevNewStart, m_prevNewEnd, m_nextNewStart,
                                   m_nextNewEnd, &m_prevOldStart, &m_prevOldEnd, &m_nextOldStart, &m_nextOldEnd);
        } else {
            m_pTracks->InsertTrack(m_newStartPos, m_newEndPos, -1, -1, -1, -1, nullptr, nullptr, nullptr, nullptr);
            m_pTracks->InsertTrack(m_delStartPos, m_delEndPos, -1, -1, -1, -1, nullptr, nullptr, nullptr, nullptr);
        }
        break;
    // DeleteTrack is asked for the neighbours' old bounds but not for tags, so the tags that
    // undo() reinserts must have been given to the constructor; they sit in m_newTags.
    case OxTrackDelete:
        m_pTracks->DeleteTrack(m_delStartPos, m_delEndPos, m_prevNewStart, m_prevNewEnd, m_nextNewStart,
                               m_nextNewEnd, &m_prevOldStart, &m_prevOldEnd, &m_nextOldStart, &m_nextOldEnd);
        break;
    }
    OxUndoBase::redo();
    Finish();
}

// Applies the opposite list operation with the saved old bounds. The null pointers mean that
// nothing is collected here, so the old fields stay as redo() filled them.
void OxTrackInfoUndo::undo()
{
    switch (m_operation) {
    case OxTrackInsert:
        m_pTracks->DeleteTrack(m_newStartPos, m_newEndPos, m_prevOldStart, m_prevOldEnd, m_nextOldStart,
                               m_nextOldEnd, nullptr, nullptr, nullptr, nullptr);
        break;
    case OxTrackBounds:
        m_pTracks->ModifyTrack(CurrentStart(), CurrentEnd(), m_prevOldStart, m_prevOldEnd, m_nextOldStart,
                               m_nextOldEnd, nullptr, nullptr, nullptr, nullptr);
        break;
    case OxTrackTags:
        m_pTracks->ModifyTrack(CurrentStart(), CurrentEnd(), &m_oldTags, m_prevOldStart, m_prevOldEnd,
                               m_nextOldStart, m_nextOldEnd, nullptr, nullptr, nullptr, nullptr, nullptr);
        break;
    case OxTrackSplit:
        // This delete also gives the cut track its old bounds back. After a filled gap those are
        // still -1, because redo() passed null pointers, and the second track has to go too.
        m_pTracks->DeleteTrack(m_newStartPos, m_newEndPos, m_prevOldStart, m_prevOldEnd, m_nextOldStart,
                               m_nextOldEnd, nullptr, nullptr, nullptr, nullptr);
        if (m_delStartPos != -1)
            m_pTracks->DeleteTrack(m_delStartPos, m_delEndPos, -1, -1, -1, -1, nullptr, nullptr, nullptr, nullptr);
        break;
    case OxTrackDelete:
        m_pTracks->InsertTrack(m_delStartPos, m_delEndPos, &m_newTags, m_prevOldStart, m_prevOldEnd, m_nextOldStart,
                               m_nextOldEnd, nullptr, nullptr, nullptr, nullptr);
        break;
    }
    OxUndoBase::undo();
    Finish();
}

// Runs last in both directions, so that the signals go out when the list already has its final
// tracks and bounds.
void OxTrackInfoUndo::Finish()
{
    if (m_scrollFrame != -1)
        m_pController->setScrollFrame(double(m_scrollFrame));
    m_pController->RaiseTrackInfoUpdated();
    m_pController->RaiseUpdateWidget();
}
