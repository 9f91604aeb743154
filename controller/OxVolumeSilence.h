// OxVolumeSilence: sets ("Silence") or clears ("Remove silencing") the
// make-silent flag of every frame of a range that can be made silent.
//
// Keeps a copy of the range's frames as they were, which its undo puts back
// in place of the range: flags and gain changes return exactly. The view
// goes to the creator's position and the range is selected either way.
#pragma once

#include "OxUndo.h"

class OxVolumeSilence : public OxUndo
{
public:
    // frames are copies of the document's frames from position.
    OxVolumeSilence(OxRepackInfoPtrListPtr frames, OxRepackInfoPtrListPtr document, qint64 scrollFrame,
                    qint64 position, OxQmlController* controller, bool remove, QUndoCommand* parent);

    // True when redo would change no flag; such a command is not pushed.
    virtual bool HasNoEffect();

    void undo() override;
    void redo() override;

private:
    // Calls visit(iterator) for each frame of the range that can be made
    // silent, until it returns false.
    template <typename Visit> void ForEachSilenceable(Visit visit);
    void ShowRange();

    bool m_bRemove;
};
