// OxFileInfoUndo: replaces the tags of one tag set, the document's
// file-level record ("Edit File Information"). Neither undo nor redo moves
// the view or signals: the record is not drawn.
#pragma once

#include "OxTagInfo.h"
#include "OxUndoBase.h"

#include <QString>

class OxTagProperty;

class OxFileInfoUndo : public OxUndoBase
{
public:
    // tags (NULL: empty tags) are copied; so are the target's tags now,
    // which undo gives back.
    OxFileInfoUndo(const QString& text, const OxTagInfo* tags, OxTagProperty* target, OxQmlController* controller,
                   QUndoCommand* parent);

    void undo() override;
    void redo() override;

private:
    OxTagProperty* m_pTarget; // not owned
    OxTagInfo m_newTags;
    OxTagInfo m_oldTags;
};
