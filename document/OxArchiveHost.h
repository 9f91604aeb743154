// OxArchiveHost: what an edit-list reading needs of the program around it.
//
// The archive has no user interface of its own and knows no undo commands;
// the program installs a host (OxArchive::SetHost) that shows the wait
// cursor, asks the relative-path question and looks up sources that undo
// commands still hold open. Without a host a reading shows
// nothing, searches moved files without asking and finds nothing in the undo
// history.
#pragma once

#include "OxEngineTypes.h"

#include <QString>
#include <QtGlobal>

class QUndoStack;
class QWidget;

class OxArchiveHost
{
public:
    enum Answer { Yes, YesToAll, No };

    virtual ~OxArchiveHost() = default;
    // Pushes the wait cursor; every push is matched by one RestoreCursor.
    virtual void SetWaitCursor() = 0;
    virtual void RestoreCursor() = 0;
    // Whether to look for the missing file along the project's relative path.
    virtual Answer AskRelativeSearch(QWidget* parent, const QString& nativePath) = 0;
    // A new fragment over a source held open by a command of the stack (the
    // document's own stack when NULL); empty when none holds it.
    virtual OxRepackInfoPtr FindAudioFileFragment(QUndoStack* stack, const QString& path, qint64 start,
                                                  qint64 count) = 0;
};
