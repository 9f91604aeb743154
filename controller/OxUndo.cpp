/*
 * Splices frame lists in and out of a shared document at one fixed position and holds private
 * copies of both sides, so that the step can be reversed and repeated. The constructors meet in
 * Init, which fills the copies and reads the controller's position. A derived command then calls
 * Insert, Paste or Delete, moves the view, and calls the base undo or redo, which runs the
 * children and packs the copies. The same lists and children are searched when a source that was
 * already scanned is wanted again.
 */
#include "OxUndo.h"

#include "OxAssert.h"
#include "OxFileTypeFactory.h"
#include "OxQmlController.h"
#include "OxRepackInfo.h"
#include "OxRepackInfoPtrList.h"

#include <QUndoStack>

OxUndo::OxUndo(OxFileProperties* tracks, OxRepackInfoPtrListPtr document, qint64 position,
               OxQmlController* controller, QUndoCommand* parent)
    : OxUndoBase(controller, parent)
{
    // The document serves only as a pattern for two empty lists of its kind. Init adds the frames
    // later, so nothing of the document is copied here.
    Init(tracks, OxRepackInfoPtrListPtr_Factory(document.get()), OxRepackInfoPtrListPtr_Factory(document.get()),
         document, position);
}

OxUndo::OxUndo(OxFileProperties* tracks, OxRepackInfoPtrListPtr inserted, OxRepackInfoPtrListPtr document,
               qint64 position, OxQmlController* controller, QUndoCommand* parent)
    : OxUndoBase(controller, parent)
{
    Init(tracks, inserted, OxRepackInfoPtrListPtr_Factory(document.get()), document, position);
}

OxUndo::OxUndo(OxFileProperties* tracks, OxRepackInfoPtrListPtr inserted, OxRepackInfoPtrListPtr replaced,
               OxRepackInfoPtrListPtr document, qint64 position, OxQmlController* controller, QUndoCommand* parent)
    : OxUndoBase(controller, parent)
{
    Init(tracks, inserted, replaced, document, position);
}

void OxUndo::Init(OxFileProperties* tracks, OxRepackInfoPtrListPtr inserted, OxRepackInfoPtrListPtr replaced,
                  OxRepackInfoPtrListPtr document, qint64 position)
{
    // A missing list makes a command that changes nothing of the user's:
    // it works on empty lists of its own.
    if (!OX_ASSERT(inserted && replaced && document)) {
        const OxRepackInfoPtrListPtr empty = OxRepackInfoPtrListPtr_Factory(OxAudioFragmentList_Factory("mp3"));
        // Only a missing list is replaced, so one null argument does not drop the others. Both may
        // end up as the same empty object, because separate lists are made from them below.
        inserted = inserted ? inserted : empty;
        replaced = replaced ? replaced : empty;
        document = document ? document : OxRepackInfoPtrListPtr_Factory(empty.get());
    }
    m_pTracks = tracks;
    // The factory gives an empty list of the same kind and Append fills it further down. The
    // document keeps the caller's pointer instead, so a splice shows to everyone who holds that
    // list.
    m_pInserted = OxRepackInfoPtrListPtr_Factory(inserted.get());
    m_pReplaced = OxRepackInfoPtrListPtr_Factory(replaced.get());
    m_pDocument = document;
    m_position = position;
    // Read at construction, so a command has to be built while the controller still shows the
    // position that undo should return to. Redo starts with the same value, and derived
    // constructors change it when the edit moves the view.
    m_undoScrollFrame = qint64(m_pController->scrollFrame());
    m_redoScrollFrame = m_undoScrollFrame;
    m_pInserted->Append(inserted);
    m_pReplaced->Append(replaced);
}

void OxUndo::undo()
{
    OxUndoBase::undo();
    // Packing waits for the children because the delete and paste commands hand these same lists
    // to the track list that creates them.
    m_pInserted->CompressGainChangeInfo();
    m_pReplaced->CompressGainChangeInfo();
}

void OxUndo::redo()
{
    OxUndoBase::redo();
    m_pInserted->CompressGainChangeInfo();
    m_pReplaced->CompressGainChangeInfo();
}

qint64 OxUndo::InsertedFrames() const
{
    return m_pInserted->GetTotalFrames();
}

qint64 OxUndo::ReplacedFrames() const
{
    return m_pReplaced->GetTotalFrames();
}

void OxUndo::PutIntoDocument(OxRepackInfoPtrListPtr frames)
{
    // The clones share the copies' packed records; reading any record of a
    // fragment unpacks it, here rather than later on the play thread.
    m_pDocument->Insert(m_position, frames);
    // Only fragments that overlap the new frames are read. With 50 frames put in at 100 and
    // fragments of 100, 50 and 60 frames, the first ends at 100 and is passed over, the second is
    // read, and the third begins at 150, where the loop stops.
    const qint64 end = m_position + frames->GetTotalFrames();
    qint64 p = 0;
    for (const OxRepackInfoPtr& fragment : *m_pDocument->GetStdList()) {
        if (p >= end)
            break;
        if (p + fragment->GetNumFrames() > m_position)
            fragment->GetGainChange(0);
        p += fragment->GetNumFrames();
    }
}

void OxUndo::Insert()
{
    // Deletion has to come first because both steps use the same position; the other way round it
    // would take out frames just inserted.
    if (!m_pReplaced->GetStdList()->empty())
        m_pDocument->Delete(m_position, ReplacedFrames());
    PutIntoDocument(m_pInserted);
    Select(m_position, m_position + InsertedFrames());
}

void OxUndo::Paste()
{
    if (!m_pReplaced->GetStdList()->empty())
        m_pDocument->Delete(m_position, ReplacedFrames());
    PutIntoDocument(m_pInserted);
    const qint64 after = m_position + InsertedFrames();
    // Thirty frames pasted at 100 leave both ends of the selection at 130.
    Select(after, after);
}

void OxUndo::Delete()
{
    // Serves as the redo of a delete and the undo of a paste. Just the length of the inserted list
    // is used and the content is not compared, so the document must hold those frames at the
    // position when this runs.
    m_pDocument->Delete(m_position, InsertedFrames());
    if (m_pReplaced->GetStdList()->empty()) {
        Select(m_position, m_position);
        return;
    }
    PutIntoDocument(m_pReplaced);
    Select(m_position, m_position + ReplacedFrames());
}

void OxUndo::ShowFrame(qint64 scrollFrame)
{
    // The controller takes a double, which holds whole frame numbers exactly up to 2 to the power
    // 53.
    m_pController->setScrollFrame(double(scrollFrame));
}

void OxUndo::Select(qint64 start, qint64 end)
{
    m_pController->setSelectionStart(double(start));
    m_pController->setSelectionEnd(double(end));
}

OxRepackInfoPtr OxUndo::FindAudioFileFragment(const QString& path, qint64 start, qint64 count) const
{
    for (const OxRepackInfoPtrListPtr& list : {m_pDocument, m_pInserted, m_pReplaced})
        if (OxRepackInfoPtr fragment = list->FindAudioFileFragment(path, start, count))
            return fragment;
    // Children of other kinds, such as those for the tracks, fail the cast and are passed over.
    for (int i = 0; i < childCount(); ++i)
        if (const auto* command = dynamic_cast<const OxUndo*>(child(i)))
            if (OxRepackInfoPtr fragment = command->FindAudioFileFragment(path, start, count))
                return fragment;
    return OxRepackInfoPtr();
}

OxRepackInfoPtr OxUndo::FindAudioFileFragment(QUndoStack* stack, const QString& path, qint64 start, qint64 count)
{
    if (!OX_ASSERT(stack))
        return OxRepackInfoPtr();
    // Goes from the oldest command to the newest and stops at the first match.
    for (int i = 0; i < stack->count(); ++i)
        if (const auto* command = dynamic_cast<const OxUndo*>(stack->command(i)))
            if (OxRepackInfoPtr fragment = command->FindAudioFileFragment(path, start, count))
                return fragment;
    return OxRepackInfoPtr();
}
