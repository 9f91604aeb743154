// OxUndoCut: the deletion of the frames clipboard's cut ("Cut"); the same
// command as a delete under another name.
#pragma once

#include "OxUndoDelete.h"

class OxUndoCut : public OxUndoDelete
{
public:
    OxUndoCut(OxFileProperties* tracks, OxRepackInfoPtrListPtr frames, OxRepackInfoPtrListPtr document,
              qint64 position, OxQmlController* controller, QUndoCommand* parent);
};
