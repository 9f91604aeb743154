/*
 * Checks what a touch front end can reach on the controller, FileInfo and OxAudioItem: properties
 * with their notify signals, methods found by signature, facts about a path, search, edit mode,
 * application states and a modal question. The tests go through the meta-object system where a
 * binding would and make plain C++ calls elsewhere. QSignalSpy and SignalRecorder catch the
 * signals, and MessageBoxAnswerer presses the button while the question is open. QSettings and the
 * global g_isActionEditMode outlive a controller, so the tests that depend on them clear or reset
 * them along the way.
 */
#include "ControllerHarness.h"
#include "FileInfo.h"
#include "ModalHook.h"
#include "OxAudioItem.h"
#include "OxQmlController.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QSettings>
#include <QSignalSpy>

namespace {

class TouchBridgeTest : public ControllerTest
{
};

// Finds a property as a binding would and checks its notify signal.
QMetaProperty Property(const QObject* object, const char* name, const char* notify)
{
    const QMetaObject* meta = object->metaObject();
    const int index = meta->indexOfProperty(name);
    EXPECT_NE(index, -1) << name;
    // EXPECT_NE does not stop the function, so a missing property returns here. The default
    // QMetaProperty reports itself as not writable, so a caller that expects a writable one fails
    // as well.
    if (index == -1)
        return QMetaProperty();
    const QMetaProperty property = meta->property(index);
    EXPECT_TRUE(property.hasNotifySignal()) << name;
    // Wrapped in QByteArray so that the text is compared and not the two char pointers.
    EXPECT_EQ(QByteArray(property.notifySignal().name()), QByteArray(notify)) << name;
    return property;
}

TEST_F(TouchBridgeTest, EveryMemberIsReachableThroughTheMetaObject)
{
    struct Prop
    {
        const char* name;
        const char* notify;
        bool writable;
    };
    // The notify name is spelled out in each row because a binding updates only through the signal
    // that the property itself declares. The last column is false for properties that can only be
    // read from outside.
    const Prop properties[] = {
        {"toastMessage", "toastMessageChanged", true},
        {"delProjFileName", "delProjFileNameChanged", false},
        {"appStorageRoot", "appStorageRootChanged", false},
        {"searchResults", "searchResultsChanged", false},
        {"showIconText", "showIconTextChanged", true},
        {"shareStatistics", "shareStatisticsChanged", true},
        {"isActionEditMode", "isActionEditModeChanged", true},
        {"msgBoxFixTitle", "msgBoxFixTitleChanged", false},
        {"msgBoxFixText", "msgBoxFixTextChanged", false},
        {"msgBoxFixButtons", "msgBoxFixButtonsChanged", false},
        {"msgBoxFixVisible", "msgBoxFixVisibleChanged", false},
        {"showHelp", "showHelpChanged", true},
        {"activeHelpName", "activeHelpNameChanged", true},
        {"navDrawerPaneName", "navDrawerPaneNameChanged", true},
        {"helpTitle", "helpTitleChanged", false},
        {"helpText", "helpTextChanged", false},
    };
    for (const Prop& p : properties)
        EXPECT_EQ(Property(controller, p.name, p.notify).isWritable(), p.writable) << p.name;

    // indexOfMethod compares text, so each signature must be in Qt's normalized form: no spaces,
    // no parameter names, and QString instead of const QString&.
    const char* methods[] = {"msgBoxFixFinished(int)", "msgBoxFixFinishedValue()",
                             "messageBoxWarningInfo(QString,bool)", "appStateChanged(Qt::ApplicationState)",
                             "actionSuspend()", "actionTakeTour()", "actionCancelTour()",
                             "pitchTempoControlsUsed()", "navigateControlsUsed()", "actionRateApp()"};
    for (const char* method : methods)
        EXPECT_NE(controller->metaObject()->indexOfMethod(method), -1) << method;

    // Written as a binding writes, with one signal per change.
    QSignalSpy spy(controller, SIGNAL(toastMessageChanged(QString)));
    EXPECT_TRUE(controller->setProperty("toastMessage", "Saved"));
    // setProperty returns true for the repeated value too, since the property exists and the type
    // fits. Only the spy shows that the setter skips the signal when nothing changes.
    EXPECT_TRUE(controller->setProperty("toastMessage", "Saved"));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(controller->property("toastMessage").toString(), "Saved");
    EXPECT_TRUE(controller->property("shareStatistics").toBool());
    EXPECT_EQ(controller->property("navDrawerPaneName").toString(), "edit");

    int result = 0;
    // Controller and test share a thread, so both calls run directly. The 3 is therefore stored
    // before the next line asks for it, and Q_RETURN_ARG can be filled.
    QMetaObject::invokeMethod(controller, "msgBoxFixFinished", Q_ARG(int, 3));
    QMetaObject::invokeMethod(controller, "msgBoxFixFinishedValue", Q_RETURN_ARG(int, result));
    EXPECT_EQ(result, 3);

    EXPECT_EQ(controller->PermissionsMessages().value("android.permission.RECORD_AUDIO"), "record audio for editing");
    EXPECT_EQ(controller->PermissionsMessages().size(), 4);

    FileInfo info;
    const char* infoProperties[] = {"fileUrl", "filePath", "exists", "isDir", "parentDir", "parentDirExists",
                                    "filename"};
    // The temporary QByteArray lives until the end of the whole call, which keeps the pointer from
    // constData valid inside Property.
    for (const char* name : infoProperties)
        Property(&info, name, (QByteArray(name) + "Changed").constData());
    OxAudioItem item(nullptr);
    for (const char* name : {"fileName", "artist", "album", "title", "type"})
        EXPECT_FALSE(Property(&item, name, (QByteArray(name) + "Changed").constData()).isWritable()) << name;
}

TEST_F(TouchBridgeTest, FileInfoTellsAboutItsPath)
{
    const QString folder = Home() + "/songs";
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + "/a.mp3");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    struct Case
    {
        QString path;
        bool exists, isDir, parentExists;
        QString filename;
        QUrl parent;
    };
    // Name and parent come from the path's text, so they are filled even for gone/b.mp3, where
    // neither file nor folder exists. In the last row the parent is cleaned of the dots, while
    // filePath must come back exactly as it was set.
    const Case cases[] = {
        {folder + "/a.mp3", true, false, true, "a.mp3", QUrl::fromLocalFile(folder)},
        {folder, true, true, true, "songs", QUrl::fromLocalFile(Home())},
        {folder + "/gone/b.mp3", false, false, false, "b.mp3", QUrl::fromLocalFile(folder + "/gone")},
        {folder + "/../songs/./a.mp3", true, false, true, "a.mp3", QUrl::fromLocalFile(folder)},
    };
    for (const Case& c : cases) {
        FileInfo info;
        // Spied on a fresh object for each row, so the count of one belongs to a single write of
        // filePath.
        QSignalSpy filenameChanged(&info, &FileInfo::filenameChanged);
        info.setProperty("filePath", c.path);
        EXPECT_EQ(filenameChanged.count(), 1);
        EXPECT_EQ(info.property("exists").toBool(), c.exists) << c.path.toStdString();
        EXPECT_EQ(info.property("isDir").toBool(), c.isDir) << c.path.toStdString();
        EXPECT_EQ(info.property("parentDirExists").toBool(), c.parentExists) << c.path.toStdString();
        EXPECT_EQ(info.property("filename").toString(), c.filename);
        EXPECT_EQ(info.property("parentDir").toUrl(), c.parent) << c.path.toStdString();
        EXPECT_EQ(info.property("filePath").toString(), c.path);
    }

    // By URL; the same path again signals again, all seven in order.
    FileInfo info;
    // The recorder is attached before the first write, so two writes of the same folder give 2 x 7
    // = 14 names. The first seven show the order: path and URL come before the values derived from
    // them.
    SignalRecorder recorded(&info);
    info.setFileUrl(QUrl::fromLocalFile(folder));
    info.setFileUrl(QUrl::fromLocalFile(folder));
    EXPECT_EQ(recorded.Names().mid(0, 7),
              QStringList({"filePathChanged", "fileUrlChanged", "existsChanged", "isDirChanged", "parentDirChanged",
                           "parentDirExistsChanged", "filenameChanged"}));
    EXPECT_EQ(recorded.Names().size(), 14);
    EXPECT_EQ(info.filePath(), folder);
    // The expected URL is parsed from the plain path, so it is not the fromLocalFile URL that was
    // passed in. parentDir in the rows above does use the fromLocalFile form.
    EXPECT_EQ(info.fileUrl(), QUrl(folder));
    EXPECT_TRUE(info.makeDir("new"));
    EXPECT_TRUE(QFileInfo(folder + "/new").isDir());
    // The folder was made two lines earlier, and makeDir reports false for one that already
    // exists.
    EXPECT_FALSE(info.makeDir("new"));

    // An object without a path must answer each question with false or an empty value, and makeDir
    // must fail.
    FileInfo empty;
    EXPECT_FALSE(empty.exists());
    EXPECT_FALSE(empty.isDir());
    EXPECT_FALSE(empty.parentDirExists());
    EXPECT_EQ(empty.filePath(), "");
    EXPECT_EQ(empty.filename(), "");
    EXPECT_EQ(empty.fileUrl(), QUrl());
    EXPECT_EQ(empty.parentDir(), QUrl());
    EXPECT_FALSE(empty.makeDir("x"));
}

TEST_F(TouchBridgeTest, SearchKeepsItemsMatchingInAnyCase)
{
    // Nothing here fills the controller's items: its result is empty.
    EXPECT_TRUE(controller->property("searchResults").value<QList<QObject*>>().isEmpty());
    // A list with one object is handed to the setter, yet reading gives an empty list: the results
    // do not come from what is written here.
    controller->setSearchResults(QVariant::fromValue(QList<QObject*>{controller}));
    EXPECT_TRUE(controller->searchResults().value<QList<QObject*>>().isEmpty());

    OxAudioItem train(nullptr), other(nullptr), artist(nullptr);
    train.setAlbum("Train");
    other.setTitle("Boat");
    artist.setArtist("The TRAINees");
    // "train" is found inside the album "Train" and inside the artist "The TRAINees", so the match
    // is on part of a field and ignores case. The results keep the order of the input, and an
    // empty search text matches all three items.
    const QList<OxAudioItem*> items{&train, &other, &artist};
    EXPECT_EQ(OxQmlController::SearchAudioItems(items, "train"), (QList<QObject*>{&train, &artist}));
    EXPECT_EQ(OxQmlController::SearchAudioItems(items, ""), (QList<QObject*>{&train, &other, &artist}));
    EXPECT_TRUE(OxQmlController::SearchAudioItems(items, "plane").isEmpty());

    // The title is already "Boat" when the spy starts, so writing it again is silent and only
    // "Ship" counts.
    QSignalSpy titleChanged(&other, &OxAudioItem::titleChanged);
    other.setTitle("Boat");
    other.setTitle("Ship");
    EXPECT_EQ(titleChanged.count(), 1);
}

TEST_F(TouchBridgeTest, ActionEditModeSignalsOnceButIsStoredEveryTime)
{
    QSignalSpy spy(controller, &OxQmlController::isActionEditModeChanged);
    // The setter does two separate things: it signals only when the controller's own value
    // changes, but writes the global on each call. The second half of the test depends on that
    // difference.
    controller->setIsActionEditMode(true);
    controller->setIsActionEditMode(true);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(g_isActionEditMode);

    // A new controller starts in the stored mode.
    DestroyDocument();
    MakeDocument();
    EXPECT_TRUE(controller->isActionEditMode());
    // The global is switched off behind the controller's back while its own mode is still on.
    // Setting true again is no change for the controller, yet it must bring the global back.
    g_isActionEditMode = false;
    controller->setIsActionEditMode(true);
    EXPECT_TRUE(g_isActionEditMode);
    // Also leaves the global off, so the mode does not leak into tests that run later in the same
    // process.
    controller->setIsActionEditMode(false);
    EXPECT_FALSE(g_isActionEditMode);
}

TEST_F(TouchBridgeTest, ApplicationStates)
{
    InstallDocument(SilentList(200));
    controller->setScrollFrame(70);
    struct Case
    {
        Qt::ApplicationState state;
        bool playing;
        bool saves;
        bool timer;
    };
    // The position is saved on Inactive and Suspended, but not while playing and not on Hidden.
    // Active is the one state that runs the timer, and it stands last so that the rows before it
    // start without a timer.
    const Case cases[] = {
        {Qt::ApplicationInactive, false, true, false},
        {Qt::ApplicationSuspended, false, true, false},
        {Qt::ApplicationInactive, true, false, false},
        {Qt::ApplicationHidden, false, false, false},
        {Qt::ApplicationActive, false, false, true},
    };
    TestPlayer::Options slow;
    slow.tickMs = 1000;
    TestPlayer::Install(slow);
    for (const Case& c : cases) {
        // Removes the whole group, so a key found after the state change was written by this row
        // and not by an earlier one.
        QSettings().remove("Settings");
        if (c.playing) {
            controller->startPlay();
            ASSERT_TRUE(controller->isPlaying());
        }
        // Created after startPlay, so signals sent while playback starts are not counted as a
        // redraw.
        QSignalSpy redraw(controller, &OxQmlController::playPositionChangedViewUpdate);
        controller->appStateChanged(c.state);
        if (c.playing)
            controller->stop();
        EXPECT_EQ(QSettings().contains("Settings/suspendedProjectScrollPos"), c.saves) << c.state << c.playing;
        // The controller's options go with it.
        EXPECT_EQ(QSettings().contains("Settings/HZoom"), c.saves) << c.state << c.playing;
        EXPECT_EQ(controller->isTimerActive(), c.timer) << c.state;
        EXPECT_EQ(controller->appState(), c.state);
        if (c.saves)
            EXPECT_EQ(QSettings().value("Settings/suspendedProjectScrollPos").toDouble(), 70.0);
        if (c.state == Qt::ApplicationActive) {
            ASSERT_EQ(redraw.count(), 1);
            // The redraw carries the scroll position set before the loop, 70, with zero for the
            // two short values.
            EXPECT_EQ(redraw[0], (QVariantList{70.0, short(0), short(0)}));
        } else {
            EXPECT_EQ(redraw.count(), 0);
        }
    }
    // Goes back to a state without the timer, which the Active row left running.
    controller->appStateChanged(Qt::ApplicationInactive);

    // An empty document stores -1.
    controller->closeProject();
    // actionSuspend must act like the Suspended state. The stored -1 cannot be mistaken for a
    // scroll position, since 0 is the start of a document.
    controller->actionSuspend();
    EXPECT_EQ(QSettings().value("Settings/suspendedProjectScrollPos").toDouble(), -1.0);
    EXPECT_EQ(controller->appState(), Qt::ApplicationSuspended);
}

TEST_F(TouchBridgeTest, WarningOrInformationQuestionAnswers)
{
    struct Case
    {
        bool okCancel;
        QMessageBox::StandardButton press;
        bool result;
        QMessageBox::Icon icon;
    };
    // The flag picks both the buttons and the icon: true asks OK or Cancel as a warning, false
    // asks Yes or No as information. Only the accepting button returns true.
    const Case cases[] = {
        {true, QMessageBox::Ok, true, QMessageBox::Warning},
        {true, QMessageBox::Cancel, false, QMessageBox::Warning},
        {false, QMessageBox::Yes, true, QMessageBox::Information},
        {false, QMessageBox::No, false, QMessageBox::Information},
    };
    for (const Case& c : cases) {
        // Must exist before the call, because messageBoxWarningInfo does not return until the box
        // has an answer.
        MessageBoxAnswerer answerer({c.press});
        EXPECT_EQ(controller->messageBoxWarningInfo("Delete it?", c.okCancel), c.result);
        // An assertion that ends the test, since the lines below index the first box.
        ASSERT_EQ(answerer.shown.size(), 1u);
        EXPECT_EQ(answerer.shown[0].icon, c.icon);
        EXPECT_EQ(answerer.shown[0].title, "Framelace");
        EXPECT_EQ(answerer.shown[0].text, "Delete it?");
        EXPECT_EQ(answerer.shown[0].parent, window);
        // The accepting button is the default in both forms, so the Return key agrees.
        EXPECT_EQ(answerer.shown[0].defaultButton, c.okCancel ? QMessageBox::Ok : QMessageBox::Yes);
    }
}

} // namespace
