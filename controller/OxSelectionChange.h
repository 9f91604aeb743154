// OxSelectionChange: one selection gesture as an undo step.
//
// Built after the gesture has already set the selection and the position:
// the old ones come from the creator, the new ones are read from the
// controller at construction, so the first redo sets what is already set.
// Undo and redo only repaint; the document is not touched. A change offered
// after one that ends on the same selection merges into it, so repeated
// clicks make one step that still undoes to the selection before the first.
#pragma once

#include "OxUndo.h"

class QUndoStack;

class OxSelectionChange : public OxUndo
{
public:
    OxSelectionChange(OxRepackInfoPtrListPtr document, qint64 oldScrollFrame, qint64 oldStart, qint64 oldEnd,
                      const QString& text, OxQmlController* controller, QUndoCommand* parent);

    int id() const override { return 1; }
    // True for another selection change that ends on the same selection.
    bool mergeWith(const QUndoCommand* other) override;
    void undo() override;
    void redo() override;

    // Pushes command, and when the stack was clean before, leaves it clean.
    // Qt never merges into the command at the clean index, so a plain push
    // followed by setClean would add a step for every click after a save;
    // here the merge happens as on any other stack: the redo side is
    // discarded, the command runs and is deleted when the one below takes
    // it, and the stack signals its new state.
    static void PushKeepingClean(QUndoStack* stack, OxSelectionChange* command);

private:
    bool EndsLike(const OxSelectionChange& other) const;

    qint64 m_oldStart;
    qint64 m_oldEnd;
    qint64 m_newStart;
    qint64 m_newEnd;
};
