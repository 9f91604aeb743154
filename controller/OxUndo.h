// OxUndo: the base of the commands that change the document's edit list.
//
// A command owns deep copies of the frames it puts into the document (the
// inserted list) and of the frames those replace (the replaced list); it
// never shares a fragment object with the document or another command, so
// its copies stay as they were built whatever happens to the document later.
// The document's edit list itself is shared and spliced in place at a fixed
// frame position. Track bounds follow through child commands that the track
// list returns, run after the command's own splice. After every undo and
// redo the copies are packed (compressed change records), which keeps a long
// history small; what goes into the document is always unpacked, because the
// play thread and the views read the document without a lock and unpacking
// writes the fragment.
//
// The copies also keep their scanned sources alive: FindAudioFileFragment
// lets a file that is opened again share the frame table of a source the
// history still holds.
#pragma once

#include "OxEngineTypes.h"
#include "OxUndoBase.h"

#include <QString>
#include <QtGlobal>

class OxFileProperties;
class QUndoStack;

class OxUndo : public OxUndoBase
{
public:
    // No frames of its own: both copies are empty lists of the document's
    // family (the crop, whose children do the splicing).
    OxUndo(OxFileProperties* tracks, OxRepackInfoPtrListPtr document, qint64 position,
           OxQmlController* controller, QUndoCommand* parent);
    // A copy of inserted; nothing replaced.
    OxUndo(OxFileProperties* tracks, OxRepackInfoPtrListPtr inserted, OxRepackInfoPtrListPtr document,
           qint64 position, OxQmlController* controller, QUndoCommand* parent);
    // Copies of inserted and of the frames it replaces (possibly none).
    OxUndo(OxFileProperties* tracks, OxRepackInfoPtrListPtr inserted, OxRepackInfoPtrListPtr replaced,
           OxRepackInfoPtrListPtr document, qint64 position, OxQmlController* controller, QUndoCommand* parent);

    // The children, then both copies packed.
    void undo() override;
    void redo() override;

    // A new fragment over the already scanned source path covering count
    // frames from start, found in the document, the copies or the children
    // that are OxUndo commands; empty when none holds that source.
    OxRepackInfoPtr FindAudioFileFragment(const QString& path, qint64 start, qint64 count) const;
    // The same over every command of the stack, undone ones included.
    static OxRepackInfoPtr FindAudioFileFragment(QUndoStack* stack, const QString& path, qint64 start,
                                                 qint64 count);

protected:
    // Takes the replaced frames out at the position, puts the inserted ones
    // in and selects them.
    void Insert();
    // As Insert, but leaves an empty selection after the inserted frames.
    void Paste();
    // Takes the inserted frames out at the position, puts the replaced ones
    // back and selects them (an empty selection there when none).
    void Delete();
    // Moves the controller's position and sets its selection, start first.
    void ShowFrame(qint64 scrollFrame);
    void Select(qint64 start, qint64 end);
    // Puts unpacked copies of frames into the document at the position.
    void PutIntoDocument(OxRepackInfoPtrListPtr frames);

    OxRepackInfoPtrListPtr m_pInserted;
    OxRepackInfoPtrListPtr m_pReplaced;
    OxRepackInfoPtrListPtr m_pDocument;
    qint64 m_position = 0;
    // The position undo restores: the controller's when the command was built.
    qint64 m_undoScrollFrame = 0;
    // The position redo sets; each command computes its own.
    qint64 m_redoScrollFrame = 0;
    OxFileProperties* m_pTracks; // handed to the track children; not owned

private:
    void Init(OxFileProperties* tracks, OxRepackInfoPtrListPtr inserted, OxRepackInfoPtrListPtr replaced,
              OxRepackInfoPtrListPtr document, qint64 position);
    qint64 InsertedFrames() const;
    qint64 ReplacedFrames() const;
};
