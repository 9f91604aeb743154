// The main window built in-process, offscreen: its form, actions, menus and
// tool bars as the user finds them, and the state right after construction.
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "WindowTestTools.h"
#include "ui_MainWindow.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QUndoCommand>
#include <QUndoStack>

class MainWindowTest : public WindowTest {};

namespace {

QStringList Texts(const QList<QAction*>& actions)
{
    QStringList texts;
    for (const QAction* action : actions)
        texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
    return texts;
}

} // namespace

TEST_F(MainWindowTest, BuildsWithoutAQtWarning)
{
    MakeWindow();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(MainWindowTest, EveryActionIconLoadsAtItsSize)
{
    MakeWindow();
    // Only these, and the keyboard actions, come without an icon.
    const QStringList iconless = {"actionScale_View", "action_About", "actionContact_Support", "actionPlay_Pause"};
    const QList<QAction*> keyboard = mainWindow->findChild<QMenu*>("menu_Keyboard_Shortcuts")->actions();
    for (QAction* action : mainWindow->findChildren<QAction*>()) {
        const QString name = action->objectName();
        if (action->isSeparator() || action->menu() || name.isEmpty() || keyboard.contains(action)
            || iconless.contains(name) || name.startsWith("qt_"))
            continue;
        ASSERT_FALSE(action->icon().isNull()) << name.toStdString();
        const QImage image = action->icon().pixmap(QSize(32, 32)).toImage();
        EXPECT_EQ(image.size(), QSize(32, 32)) << name.toStdString();
        // A drawing, not an empty square: some pixel is opaque.
        bool drawn = false;
        for (int y = 0; y < image.height() && !drawn; ++y)
            for (int x = 0; x < image.width() && !drawn; ++x)
                drawn = image.pixelColor(x, y).alpha() == 255;
        EXPECT_TRUE(drawn) << name.toStdString() << " draws nothing";
    }
}

TEST_F(MainWindowTest, MenusAndToolBarsInTheirOrder)
{
    MakeWindow();
    EXPECT_EQ(Texts(mainWindow->menuBar()->actions()),
              QStringList({"&File", "&Edit", "&Effects", "&Audio", "&Tools", "&Help"}));

    // The undo stack's actions head the Edit menu, Redo above Undo; the
    // form's own Undo and Redo appear nowhere.
    const QList<QAction*> edit = mainWindow->findChild<QMenu*>("menuEdit")->actions();
    EXPECT_EQ(Texts(edit).mid(0, 3), QStringList({"&Redo", "&Undo", "|"}));
    EXPECT_EQ(Texts(mainWindow->findChild<QToolBar*>("editToolBar")->actions()),
              QStringList({"Cu&t", "&Copy", "&Paste", "&Delete", "Cro&p", "|", "&Undo", "&Redo", "|",
                           "Select &All"}));
    for (const char* formAction : {"actionUndo", "actionRedo"})
        EXPECT_TRUE(Action(formAction)->associatedWidgets().isEmpty()) << formAction;

    // The recent files follow a separator at the end of the File menu,
    // hidden while there are none.
    const QList<QAction*> file = mainWindow->findChild<QMenu*>("menuFile")->actions();
    ASSERT_EQ(file.size(), 18 + 1 + 10);
    EXPECT_EQ(file[17]->text(), "&Exit");
    EXPECT_TRUE(file[18]->isSeparator());
    for (int i = 19; i < file.size(); ++i)
        EXPECT_FALSE(file[i]->isVisible());

    const QList<QAction*> help = mainWindow->findChild<QMenu*>("menuHelp")->actions();
    EXPECT_EQ(Texts(help), QStringList({"&About Framelace...", "&Keyboard Shortcuts", "View Manual (PDF)...",
                                        "Contact Support..."}));
    EXPECT_EQ(mainWindow->findChild<QMenu*>("menu_Keyboard_Shortcuts")->actions().size(), 30);

    EXPECT_EQ(Texts(mainWindow->findChild<QToolBar*>("optionsToolBar")->actions()),
              QStringList({"&Zoom In", "Zoom Ou&t", "|", "Preferences", "|", "Rate", "View Manual (PDF)..."}));
}

TEST_F(MainWindowTest, MainToolBarKeepsOneSeparatorBeforeConvert)
{
    MakeWindow();
    for (int i = 0; i < 3; ++i)
        mainWindow->ReEvaluateEnabledActions();
    EXPECT_EQ(Texts(mainWindow->findChild<QToolBar*>("mainToolBar")->actions()),
              QStringList({"&Open...", "Append Files...", "&Save Project...", "Save Project &As...", "|",
                           "Ex&port All As...", "Export S&election As...", "Export &Tracks...", "|",
                           "Convert All As...", "Convert Selection As...", "Convert Tracks..."}));
}

TEST_F(MainWindowTest, TextsTheWindowSetsAfterItsForm)
{
    MakeWindow();
    EXPECT_EQ(Action("actionOptions")->text(), "Preferences");
    EXPECT_EQ(Action("actionOptions")->toolTip(), "Change the application's preferences");
    EXPECT_EQ(Action("action_About")->text(), "&About Framelace...");
    EXPECT_EQ(mainWindow->windowTitle(), "Framelace - Untitled Project");
    EXPECT_FALSE(mainWindow->windowIcon().isNull());
    EXPECT_EQ(mainWindow->minimumSize(), QSize(850, 400));
}

TEST_F(MainWindowTest, TitleIsUnchangedBeforeTheWindowIsShown)
{
    mainWindow = new MainWindow;
    window = mainWindow;
    EXPECT_EQ(mainWindow->windowTitle(), "Framelace - Untitled Project");
}

TEST_F(MainWindowTest, KeysOfTheDeleteZoomAndKeyboardActions)
{
    MakeWindow();
    EXPECT_EQ(Action("actionDelete")->shortcuts(),
              QList<QKeySequence>({QKeySequence("Del"), QKeySequence("Backspace")}));
    EXPECT_EQ(Action("kbActionHorizontal_Zoom_In")->shortcuts(),
              QList<QKeySequence>({QKeySequence("Alt++"), QKeySequence("Alt+=")}));
    EXPECT_EQ(Action("kbActionMove_Next_Frame")->shortcut(), QKeySequence(QKeySequence::MoveToNextChar));
    EXPECT_EQ(Action("kbActionMove_Previous_Edit_Point")->shortcut(), QKeySequence("Home"));
    EXPECT_EQ(Action("kbActionSelect_Document_End")->shortcut(), QKeySequence(QKeySequence::SelectEndOfDocument));
    // The vertical shifts come from the window's key handler, not a key of
    // their own.
    EXPECT_TRUE(Action("kbActionVertical_Shift_Up")->shortcuts().isEmpty());
    // The keyboard actions are the window's own, so that their keys work
    // wherever the focus is.
    for (QAction* action : mainWindow->findChild<QMenu*>("menu_Keyboard_Shortcuts")->actions())
        EXPECT_TRUE(mainWindow->actions().contains(action)) << action->objectName().toStdString();
}

TEST_F(MainWindowTest, UndoActionsShowTheStacksCommandText)
{
    MakeWindow();
    model->m_pUndoStack->push(new QUndoCommand(QStringLiteral("Fade In")));
    QAction* undo = mainWindow->findChild<QMenu*>("menuEdit")->actions().value(1);
    EXPECT_EQ(undo->text(), "&Undo Fade In");
    EXPECT_TRUE(undo->isEnabled());
    // Triggering it runs the controller's undo, not the stack's own.
    EXPECT_EQ(undo->shortcuts(), QKeySequence::keyBindings(QKeySequence::Undo));
    model->m_pUndoStack->clear();
}
