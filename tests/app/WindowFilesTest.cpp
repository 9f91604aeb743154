// Files into the real window, offscreen: the recent entries of the File
// menu, drops from a file manager, a file the desktop hands over while a
// command's dialog holds the document, and safe file names from titles.
#include "ModalHook.h"
#include "OxAudioFile.h"
#include "OxAudioFragmentList.h"
#include "OxFrameRepacker.h"
#include "OxRepackInfo.h"
#include "OxRepackInfoPtrList.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "WindowTestTools.h"
#include "ui_MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QUrl>

namespace {

// The helpers read mainWindow, model and controller, which MakeWindow sets, so a test calls it
// before using them. Drags and drops reach the window as events built here.
class WindowFilesTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Ticks of 1000 ms keep playback going while a test checks what the window allows during
        // play, so the tests stop it themselves.
        PlayUntilStopped();
    }

    // The File menu's entries after its separator for recent files, as shown.
    QList<QAction*> RecentEntries() const
    {
        QList<QAction*> shown;
        const QList<QAction*> all = mainWindow->findChild<QMenu*>("menuFile")->actions();
        // The last ten actions of the menu are taken as the recent entries, so an action added
        // after them would shift this range. Entries without a file are hidden rather than
        // removed, and are left out here.
        for (int i = all.size() - 10; i < all.size(); ++i)
            if (all[i]->isVisible())
                shown.append(all[i]);
        return shown;
    }

    // Whether a drag of these URLs offering proposed is accepted, and with
    // which action.
    std::pair<bool, Qt::DropAction> Enter(const QList<QUrl>& urls, Qt::DropAction proposed)
    {
        // The event keeps a pointer to this data, so it has to live until the event has been
        // handled.
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data,
                              Qt::LeftButton, Qt::NoModifier);
        // The event's constructor picks a default among the allowed actions; the proposed one is
        // put in its place here. Ignoring the event then makes acceptance a sign that the window
        // took it.
        event.setDropAction(proposed);
        event.ignore();
        QApplication::sendEvent(mainWindow, &event);
        return {event.isAccepted(), event.dropAction()};
    }

    // Drops the URLs as a file manager would: whether the drop was taken,
    // and as which action.
    std::pair<bool, Qt::DropAction> Drop(const QList<QUrl>& urls, Qt::DropAction proposed)
    {
        QMimeData data;
        data.setUrls(urls);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton,
                         Qt::NoModifier);
        event.setDropAction(proposed);
        event.ignore();
        // Straight to the window: the application delivers a drop only to
        // the target of a drag the window system is running.
        static_cast<QObject*>(mainWindow)->event(&event);
        return {event.isAccepted(), event.dropAction()};
    }

    // The file names of the document's fragments, in order.
    QStringList Sources() const
    {
        // No document gives an empty list, and two fragments of one file give its name twice.
        QStringList names;
        const OxAudioFragmentListPtr list = model->GetAudioFragmentList();
        if (list && list->GetRepackInfoPtrList())
            for (const OxRepackInfoPtr& fragment : *list->GetRepackInfoPtrList()->GetStdList())
                names << QFileInfo(fragment->GetAudioFilename()).fileName();
        return names;
    }

    // A project over one source, written by the controller.
    QString MakeProject(const QString& source, const QString& name)
    {
        // The document is closed again after saving, so a test that later finds the source loaded
        // knows the project file brought it in.
        EXPECT_TRUE(controller->loadFiles({source}));
        const QString path = Home() + "/" + name;
        int button = 0;
        EXPECT_TRUE(controller->saveProjectUrl(QUrl::fromLocalFile(path), button));
        controller->closeProject();
        return path;
    }
};

TEST_F(WindowFilesTest, TenRecentEntriesTheTenthWithMnemonicZero)
{
    MakeWindow();
    EXPECT_TRUE(RecentEntries().isEmpty());
    // Eleven files for ten entries: the last must be left out. The fifth becomes a project with
    // its extension in capitals, so the icon has to be chosen without regard to case.
    QStringList files;
    for (int i = 1; i <= 11; ++i)
        files << QString("/music/song%1.mp3").arg(i);
    files[4] = "/music/Show.FLXPROJ";
    controller->setRecentFiles(files);
    const QList<QAction*> shown = RecentEntries();
    ASSERT_EQ(shown.size(), 10);
    EXPECT_EQ(shown[0]->text(), "&1 /music/song1.mp3");
    EXPECT_EQ(shown[8]->text(), "&9 /music/song9.mp3");
    // For the tenth entry the mark stands before the zero, so its key is 0 and does not clash with
    // the 1 of the first entry.
    EXPECT_EQ(shown[9]->text(), "1&0 /music/song10.mp3");
    EXPECT_EQ(shown[9]->data().toString(), "/music/song10.mp3");
    const QImage project = QIcon(":/Resources/Framelace_16.png").pixmap(16).toImage();
    const QImage audio = QIcon(":/Resources/mp3_icon_green_16_alpha.png").pixmap(16).toImage();
    EXPECT_EQ(shown[4]->icon().pixmap(16).toImage(), project);
    EXPECT_EQ(shown[3]->icon().pixmap(16).toImage(), audio);
    for (QAction* entry : shown)
        EXPECT_TRUE(entry->isEnabled());

    // While playing every entry is off.
    InstallTwoFragments();
    Action("actionPlay")->trigger();
    ASSERT_TRUE(controller->isPlaying());
    // Setting a new list during play must not bring the entries back enabled; stopping alone has
    // to enable them, with no further list set.
    controller->setRecentFiles(files.mid(0, 3));
    ASSERT_EQ(RecentEntries().size(), 3);
    for (QAction* entry : RecentEntries())
        EXPECT_FALSE(entry->isEnabled());
    Action("actionStop")->trigger();
    for (QAction* entry : RecentEntries())
        EXPECT_TRUE(entry->isEnabled());

    controller->setRecentFiles({});
    EXPECT_TRUE(RecentEntries().isEmpty());
}

TEST_F(WindowFilesTest, DragsOfFilesAreCopiesAndNoneWhilePlaying)
{
    MakeWindow();
    const QUrl song = QUrl::fromLocalFile("/music/a.mp3");
    struct Case
    {
        Qt::DropAction proposed;
        bool playing;
        bool accepted;
    };
    // Whichever action is proposed, an accepted drag must come back as a copy. The playing cases
    // differ from the first two in nothing but the player, so their refusal is due to it.
    const Case cases[] = {
        {Qt::CopyAction, false, true},
        {Qt::MoveAction, false, true},
        {Qt::LinkAction, false, true},
        {Qt::CopyAction, true, false},
        {Qt::MoveAction, true, false},
    };
    InstallTwoFragments();
    for (const Case& c : cases) {
        if (c.playing)
            Action("actionPlay")->trigger();
        const auto [accepted, action] = Enter({song}, c.proposed);
        EXPECT_EQ(accepted, c.accepted) << c.proposed << c.playing;
        if (accepted)
            EXPECT_EQ(action, Qt::CopyAction) << c.proposed;
        Action("actionStop")->trigger();
    }

    // Text that is no list of addresses is not taken.
    QMimeData text;
    text.setText("hello");
    QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    event.ignore();
    QApplication::sendEvent(mainWindow, &event);
    EXPECT_FALSE(event.isAccepted());
}

TEST_F(WindowFilesTest, NoDropWhileACommandsDialogHoldsTheDocument)
{
    MakeWindow();
    InstallTwoFragments();
    // Starts as true, so the test fails if the hook is never run.
    bool acceptedInside = true;
    ModalHook hook([&](QWidget* widget) {
        acceptedInside = Enter({QUrl::fromLocalFile("/music/a.mp3")}, Qt::CopyAction).first;
        static_cast<QDialog*>(widget)->reject();
    });
    // The trigger returns once the hook has closed the dialog, so the result can be read right
    // after it. The same drag is accepted again at the end, which ties the refusal to the dialog.
    Action("actionInsert_Silence")->trigger();
    ASSERT_EQ(hook.classes, QStringList({"OxInsertSilenceDlg"}));
    EXPECT_FALSE(acceptedInside);
    EXPECT_TRUE(Enter({QUrl::fromLocalFile("/music/a.mp3")}, Qt::CopyAction).first);
}

TEST_F(WindowFilesTest, FileHandedOverWaitsForACommandsDialogToClose)
{
    MakeWindow();
    InstallTwoFragments();
    const QString path = fixturePath("mp3", "cbr128_joint.mp3");
    const qint64 sourceFrames = openSource(path)->GetFrameRepacker()->GetTotalFileFrames();
    QString pendingInside;
    qint64 framesInside = -1;
    ModalHook hook([&](QWidget* widget) {
        // An unexpected dialog is closed at once so that it cannot hold the test up; its class
        // still appears in the list checked at the end.
        if (widget->metaObject()->className() != QByteArray("OxInsertSilenceDlg")) {
            static_cast<QDialog*>(widget)->reject();
            return;
        }
        mainWindow->SetPendingOpenPath(path);
        // Three guide ticks under the dialog.
        QTest::qWait(1600);
        pendingInside = mainWindow->PendingOpenPath();
        framesInside = controller->totalFrames();
        static_cast<QDialog*>(widget)->reject();
    });
    // A hang here would be the deadlock the wait avoids.
    QElapsedTimer watchdog;
    watchdog.start();
    Action("actionInsert_Silence")->trigger();
    EXPECT_LT(watchdog.elapsed(), 10000);
    EXPECT_EQ(pendingInside, path);
    // The two fragments' 40 and 60 frames: the document is untouched while the dialog is open.
    EXPECT_EQ(framesInside, 100);
    // Then, within a tick, the file opens and plays.
    EXPECT_TRUE(QTest::qWaitFor([this] { return controller->isPlaying(); }, 2000));
    EXPECT_TRUE(mainWindow->PendingOpenPath().isEmpty());
    EXPECT_EQ(controller->totalFrames(), sourceFrames);
    EXPECT_EQ(hook.classes, QStringList({"OxInsertSilenceDlg"}));
    Action("actionStop")->trigger();
}

TEST_F(WindowFilesTest, DropsOpenFilesAsOneDocumentOrTheFirstProject)
{
    MakeWindow();
    const QString talk = fixturePath("project", "talk.mp3");
    const QString second = fixturePath("project", "second.mp3");
    const QString project = MakeProject(fixturePath("project", "tagged.mp3"), "Show.FLXPROJ");
    const QUrl web("http://example.com/song.mp3");
    // taken is about the event, not the document: the project case leaves the event unaccepted
    // though the project opens, and the web address alone is accepted though nothing opens.
    struct Case
    {
        QList<QUrl> urls;
        Qt::DropAction proposed;
        bool taken;
        QStringList sources;
        QString projectFile;
    };
    // The cases run on one window, each over the document the one before it left, so their order
    // matters: the last expects talk.mp3 because the fourth opened it. In the third the project is
    // opened alone, though an audio file comes before it in the list.
    const Case cases[] = {
        {{QUrl::fromLocalFile(talk), QUrl::fromLocalFile(second)}, Qt::CopyAction, true, {"talk.mp3", "second.mp3"}, ""},
        // A Move proposed by the file manager is taken as a copy: the file stays.
        {{QUrl::fromLocalFile(second)}, Qt::MoveAction, true, {"second.mp3"}, ""},
        {{QUrl::fromLocalFile(talk), QUrl::fromLocalFile(project), QUrl::fromLocalFile(second)}, Qt::CopyAction, false,
         {"tagged.mp3"}, project},
        {{web, QUrl::fromLocalFile(talk)}, Qt::CopyAction, true, {"talk.mp3"}, ""},
        // Nothing to open: the document stays.
        {{web}, Qt::CopyAction, true, {"talk.mp3"}, ""},
    };
    for (const Case& c : cases) {
        const auto [taken, action] = Drop(c.urls, c.proposed);
        EXPECT_EQ(taken, c.taken) << c.sources.join(',').toStdString();
        if (taken)
            EXPECT_EQ(action, Qt::CopyAction);
        EXPECT_EQ(Sources(), c.sources);
        // Both sides are empty when no project is open, so the project opened by the third case
        // must be forgotten by the fourth.
        EXPECT_EQ(QFileInfo(model->projectFile()).absoluteFilePath(), c.projectFile.isEmpty() ? "" : c.projectFile);
        EXPECT_EQ(controller->scrollFrame(), 0);
        EXPECT_TRUE(QFileInfo::exists(second));
    }

    // While playing nothing is opened.
    Action("actionPlay")->trigger();
    ASSERT_TRUE(controller->isPlaying());
    // A drop during play is still accepted; the unchanged sources are what shows that nothing was
    // opened.
    EXPECT_TRUE(Drop({QUrl::fromLocalFile(second)}, Qt::CopyAction).first);
    EXPECT_EQ(Sources(), QStringList({"talk.mp3"}));
    Action("actionStop")->trigger();
}

TEST_F(WindowFilesTest, RecentEntriesOpenAndGoneFilesLeaveWhenTheMenuOpens)
{
    MakeWindow();
    const QString gone = Home() + "/gone.mp3";
    ASSERT_TRUE(QFile::copy(fixturePath("project", "second.mp3"), gone));
    const QString project = MakeProject(fixturePath("project", "tagged.mp3"), "Show.flxproj");
    controller->setRecentFiles({gone, project, fixturePath("project", "talk.mp3")});
    ASSERT_EQ(RecentEntries().size(), 3);
    QFile::remove(gone);
    // Still offered until the menu opens again.
    EXPECT_EQ(RecentEntries().size(), 3);
    auto* menu = mainWindow->findChild<QMenu*>("menuFile");
    emit menu->aboutToShow();
    ASSERT_EQ(RecentEntries().size(), 2);
    EXPECT_TRUE(RecentEntries()[0]->text().endsWith("Show.flxproj"));

    // The entries are now the project and talk.mp3. Opening the second moves it to the front,
    // which puts the project second, so the same index opens the project next. The list is fetched
    // anew each time for that reason.
    RecentEntries()[1]->trigger();
    EXPECT_EQ(Sources(), QStringList({"talk.mp3"}));
    EXPECT_TRUE(model->projectFile().isEmpty());
    RecentEntries()[1]->trigger();
    EXPECT_EQ(Sources(), QStringList({"tagged.mp3"}));
    EXPECT_FALSE(model->projectFile().isEmpty());
    EXPECT_TRUE(Action("actionPlay")->isEnabled());
}

TEST_F(WindowFilesTest, ClosingWithUnsavedChangesAsksAndOnlyAClosedWindowWritesItsSettings)
{
    MakeWindow();
    InstallTwoFragments();
    controller->setSelectionStart(10);
    controller->setSelectionEnd(20);
    Action("actionDelete")->trigger();
    ASSERT_FALSE(model->m_pUndoStack->isClean());
    {
        MessageBoxAnswerer answers({QMessageBox::Cancel});
        EXPECT_FALSE(mainWindow->close());
        ASSERT_EQ(answers.shown.size(), 1u);
        EXPECT_EQ(answers.shown[0].text, "Save changes to untitled project?");
    }
    EXPECT_TRUE(mainWindow->isVisible());
    QSettings settings;
    // A cancelled close must leave no settings behind; the same three keys have to be there after
    // the real close below.
    EXPECT_FALSE(settings.contains("Settings/mainWindowGeometry"));
    EXPECT_FALSE(settings.contains("Settings/playSelUsingSpace"));
    EXPECT_FALSE(settings.contains("MainWindow/Settings/size"));

    // The first answerer ended with its block, so the two are never active together. No gives up
    // the changes and lets the window close.
    MessageBoxAnswerer answers({QMessageBox::No});
    EXPECT_TRUE(mainWindow->close());
    EXPECT_EQ(answers.shown.size(), 1u);
    EXPECT_FALSE(mainWindow->isVisible());
    settings.sync();
    EXPECT_TRUE(settings.contains("Settings/mainWindowGeometry"));
    EXPECT_TRUE(settings.contains("Settings/playSelUsingSpace"));
    EXPECT_TRUE(settings.contains("MainWindow/Settings/size"));
}

TEST_F(WindowFilesTest, FileHandedOverWaitsForSaveAsAndItsDialog)
{
    QSettings().setValue("Warnings/ShowSaveProjWarnDlg", false);
    MakeWindow();
    InstallTwoFragments();
    const QString path = fixturePath("project", "talk.mp3");
    QString pendingInside;
    QStringList sourcesInside;
    ModalHook hook([&](QWidget* widget) {
        if (!qobject_cast<QFileDialog*>(widget)) {
            static_cast<QDialog*>(widget)->reject();
            return;
        }
        mainWindow->SetPendingOpenPath(path);
        QTest::qWait(1600);
        // Read while the file dialog is still open: the path must wait and the document must stay,
        // or Save As would go on with another document than the one it was started for.
        pendingInside = mainWindow->PendingOpenPath();
        sourcesInside = Sources();
        static_cast<QDialog*>(widget)->reject();
    });
    QElapsedTimer watchdog;
    watchdog.start();
    Action("actionSave_Project_As")->trigger();
    EXPECT_LT(watchdog.elapsed(), 10000);
    EXPECT_EQ(hook.classes, QStringList({"QFileDialog"}));
    EXPECT_EQ(pendingInside, path);
    EXPECT_EQ(sourcesInside, QStringList({"cbr128_joint.mp3", "cbr128_joint.mp3"}));
    EXPECT_TRUE(QTest::qWaitFor([this] { return controller->isPlaying(); }, 2000));
    EXPECT_EQ(Sources(), QStringList({"talk.mp3"}));
    Action("actionStop")->trigger();
}

TEST_F(WindowFilesTest, SafeFileNamesFromTitles)
{
    struct Case
    {
        const char* title;
        const char* name;
    };
    // In the first case the slash and question mark become underscores, the colon a blank that
    // merges with the next one, and the dots at the end go. Blanks and dots are cut from both ends
    // even when mixed; a title of dots alone gives an empty name. The control-character literal is
    // split because the B and E that follow would be read as more hex digits.
    const Case cases[] = {
        {"AC/DC: Live?...", "AC_DC Live_"},
        {"  Two   spaced   words  ", "Two spaced words"},
        // Tabs and line breaks are white space.
        {"Two\tcolumns", "Two columns"},
        {"...", ""},
        {"", ""},
        {"a*b\"c<d>e|f^g\\h", "a_b_c_d_e_f_g_h"},
        {"Tab\x01" "Bell\x07" "End", "Tab_Bell_End"},
        {"Line\nbreak", "Line break"},
        {".hidden", "hidden"},
        {". . .dots. .", "dots"},
        {"..Song..", "Song"},
        {"Café Ünïcode", "Café Ünïcode"},
        {"Time: 12:30", "Time 12 30"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MainWindow::GetSafeFileName(QString::fromUtf8(c.title)), QString::fromUtf8(c.name)) << c.title;

    // Long titles are cut to 243 bytes, between characters.
    const QString ascii(300, 'x');
    EXPECT_EQ(MainWindow::GetSafeFileName(ascii), QString(243, 'x'));
    const QString twoByte(200, QChar(0xE9));
    // Two bytes for each character: 121 of them take 242 bytes, and a 122nd would need 244, over
    // the limit of 243.
    const QString cut = MainWindow::GetSafeFileName(twoByte);
    EXPECT_EQ(cut.toUtf8().size(), 242);
    EXPECT_EQ(cut, QString(121, QChar(0xE9)));
    // A character outside the basic plane is never split.
    QString emoji;
    // Each is four bytes in UTF-8 and two QChars. Seventy take 280 bytes; 60 fit, at 240, since a
    // 61st would need 244.
    for (int i = 0; i < 70; ++i)
        emoji += QString::fromUtf8("\xF0\x9F\x8E\xB5");
    const QString emojiCut = MainWindow::GetSafeFileName(emoji);
    EXPECT_EQ(emojiCut.toUtf8().size(), 240);
    EXPECT_TRUE(emojiCut.toUtf8() == emoji.left(emojiCut.size()).toUtf8());
    // A cut that ends in a blank or a dot does not keep it.
    const QString spaced = QString(242, 'y') + " z";
    // The title has 244 bytes: the cut at 243 drops the z and leaves the blank last, and then the
    // blank goes too, leaving 242.
    EXPECT_EQ(MainWindow::GetSafeFileName(spaced), QString(242, 'y'));
    const QString dotted = QString(242, 'y') + ".z";
    EXPECT_EQ(MainWindow::GetSafeFileName(dotted), QString(242, 'y'));
}

} // namespace
