#include "OxUndoBase.h"

OxUndoBase::OxUndoBase(OxQmlController* controller, QUndoCommand* parent)
    : QUndoCommand(parent)
    , m_pController(controller)
{
}

// Qt's own bodies run the children in the right orders.
void OxUndoBase::undo()
{
    QUndoCommand::undo();
}

void OxUndoBase::redo()
{
    QUndoCommand::redo();
}
