// OxUndoBase: the base of every undo command of the program.
//
// A Qt undo command that knows the controller, through which commands move
// the view, set the selection and ask for the views to be recalculated.
// Its undo and redo only run the child commands (undo last to first, redo
// first to last); a derived command does its own work and then calls them.
// Commands belong to the undo stack once pushed, children to their parent.
#pragma once

#include <QUndoCommand>

class OxQmlController;

class OxUndoBase : public QUndoCommand
{
public:
    // A child of parent when one is given.
    OxUndoBase(OxQmlController* controller, QUndoCommand* parent);

    // Both are pure, so that every command says what it does, but have a
    // body: the children's undo and redo.
    void undo() override = 0;
    void redo() override = 0;

protected:
    OxQmlController* m_pController; // not owned
};
