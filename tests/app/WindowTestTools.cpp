/*
 * Builds the real main window for tests and drives it by actions and keys. MakeWindow creates it
 * and fills the fixture's pointers, which Action and Press need, so it comes before them. Warnings
 * logged while the window is constructed are gathered for the test to inspect.
 */
#include "WindowTestTools.h"

#include "OxQmlController.h"
#include "ui_MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QTest>

namespace {

QStringList* s_warnings = nullptr;

void CollectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (s_warnings && (type == QtWarningMsg || type == QtCriticalMsg))
        s_warnings->append(message);
}

} // namespace

void WindowTest::SetUp()
{
    HarnessTest::SetUp();
    // Frames an earlier test copied would enable Paste.
    QApplication::clipboard()->clear();
}

void WindowTest::MakeWindow()
{
    // A message handler is a plain function without access to the fixture, so the list reaches it
    // through this pointer, cleared again after construction.
    s_warnings = &warnings;
    QtMessageHandler previous = qInstallMessageHandler(CollectWarnings);
    mainWindow = new MainWindow;
    g_pMyMainWin = mainWindow;
    qInstallMessageHandler(previous);
    s_warnings = nullptr;
    window = mainWindow;
    model = mainWindow->model();
    controller = mainWindow->controller();
    mainWindow->show();
    QApplication::setActiveWindow(mainWindow);
    mainWindow->showWindowProcessed();
}

QAction* WindowTest::Action(const char* name) const
{
    auto* action = mainWindow->findChild<QAction*>(QString::fromLatin1(name));
    EXPECT_NE(action, nullptr) << name;
    return action;
}

void WindowTest::PlayUntilStopped()
{
    TestPlayer::Options slow;
    slow.tickMs = 1000;
    TestPlayer::Install(slow);
}

void WindowTest::Press(const QKeySequence& keys)
{
    for (int i = 0; i < keys.count(); ++i) {
        // One int holds both key and modifiers; the masks split it for keyClick.
        const int key = keys[i];
        QTest::keyClick(mainWindow, Qt::Key(key & ~Qt::KeyboardModifierMask),
                        Qt::KeyboardModifiers(key & Qt::KeyboardModifierMask));
    }
    QApplication::processEvents();
}

void WindowTest::InstallTwoFragments(const QString& projectFile)
{
    const OxAudioFilePtr file = openSource(fixturePath("mp3", "cbr128_joint.mp3"));
    ASSERT_TRUE(file);
    // Frames 0 to 39 and 100 to 159 of one file, 100 in all.
    InstallDocument(listOf(file, {{0, 40}, {100, 60}}), projectFile);
}
