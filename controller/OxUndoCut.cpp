/*
 * Builds a delete command and then overwrites its text, so undo and redo are inherited unchanged
 * under another name.
 */
#include "OxUndoCut.h"

#include <QCoreApplication>

OxUndoCut::OxUndoCut(OxFileProperties* tracks, OxRepackInfoPtrListPtr frames, OxRepackInfoPtrListPtr document,
                     qint64 position, OxQmlController* controller, QUndoCommand* parent)
    : OxUndoDelete(tracks, frames, document, position, controller, parent)
{
    setText(QCoreApplication::translate("OxUndoCut", "Cut"));
}
