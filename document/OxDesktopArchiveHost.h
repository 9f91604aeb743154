// OxDesktopArchiveHost: the desktop program's side of an edit-list reading.
//
// Shows the application's wait cursor, asks the relative-path question in a
// modal warning box, and finds sources in the undo history: the stack given,
// or without one the document's (that of the model bound to the controller).
// Installed once at start with OxArchive::SetHost.
#pragma once

#include "OxArchiveHost.h"

class OxDesktopArchiveHost : public OxArchiveHost
{
public:
    void SetWaitCursor() override;
    void RestoreCursor() override;
    Answer AskRelativeSearch(QWidget* parent, const QString& nativePath) override;
    OxRepackInfoPtr FindAudioFileFragment(QUndoStack* stack, const QString& path, qint64 start,
                                          qint64 count) override;
};
