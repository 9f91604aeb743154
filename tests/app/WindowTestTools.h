// The main window in-process, offscreen, in the controller harness: its own
// settings, home and folders per test. The harness's window, model and
// controller point to the main window's own, so InstallDocument installs
// documents into it, and the harness deletes it at the end of the test. Each
// test starts with an empty clipboard.
#pragma once

#include "ControllerHarness.h"
#include "MainWindow.h"

#include <QStringList>

class QAction;
class QKeySequence;

class WindowTest : public HarnessTest
{
public:
    void SetUp() override;

    // Makes the window (after any settings the test seeded) and shows it.
    void MakeWindow();
    // The form's action of that object name.
    QAction* Action(const char* name) const;
    // Plays from now on last until stopped, without sound.
    static void PlayUntilStopped();
    // Presses the key sequence on the window, as the keyboard would.
    void Press(const QKeySequence& keys);
    // An MP3 document of two fragments: frames 0..39 and 100..159 of the
    // source, so its one inner edit point is at 40 and its end at 100; a
    // project's when a project file is given.
    void InstallTwoFragments(const QString& projectFile = QString());

    MainWindow* mainWindow = nullptr;
    // Qt's warnings and critical messages since the window was made.
    QStringList warnings;
};
