// The main window's guide driver in-process, offscreen, with its own
// settings: ticks are driven by calling the timer's slot, guides are closed
// by clicking their buttons, and which guide was shown is read from the
// mark its closing leaves in the settings.
#include "OxFrameEditForm.h"
#include "OxGuideDialog.h"
#include "OxQmlController.h"
#include "WindowTestTools.h"
#include "ui_MainWindow.h"
#include "ui_OxFrameEditForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

namespace {

const QString kShown = "Warnings/GuideDialogShown-%1";

// The buttons of the guide window, in its own coordinates.
QRect StopRect(const QWidget& g) { return QRect(g.width() / 2 - 12, g.height() - 70, 16, 16); }
QRect NextRect(const QWidget& g) { return QRect(g.width() / 2 + 12, g.height() - 70, 16, 16); }
QRect CloseRect(const QWidget& g) { return QRect(g.width() - 70, g.height() - 70, 16, 16); }

// The four corners of a window on the screen, one of which is its tip.
QList<QPoint> Corners(const QWidget& g)
{
    const QPoint p = g.pos();
    return {p, p + QPoint(g.width(), 0), p + QPoint(0, g.height()), p + QPoint(g.width(), g.height())};
}

class GuideDriverTest : public WindowTest
{
protected:
    // The window, wide enough for every tool-bar button to show (a button
    // in a tool bar's overflow is hidden, and so is its guide).
    void MakeWindow()
    {
        WindowTest::MakeWindow();
        mainWindow->resize(1600, 900);
        QApplication::processEvents();
    }

    // The guide window showing now, or null.
    OxGuideDialog* Shown() const
    {
        for (OxGuideDialog* guide : mainWindow->findChildren<OxGuideDialog*>())
            if (guide->isVisible())
                return guide;
        return nullptr;
    }

    // Six ticks of the guide timer, one guide attempt: the guide shown, or
    // null.
    OxGuideDialog* Attempt()
    {
        for (int i = 0; i < 6; ++i)
            mainWindow->ShowNextGuideDialog();
        return Shown();
    }

    // Clicks one of the guide's buttons; the id of the guide it marked
    // (empty without a guide).
    QString Click(OxGuideDialog* guide, QRect (*buttonRect)(const QWidget&))
    {
        if (!guide)
            return QString();
        const QRect button = buttonRect(*guide);
        const QStringList before = Marked();
        QTest::mousePress(guide, Qt::LeftButton, Qt::NoModifier, button.center());
        QTest::mouseRelease(guide, Qt::LeftButton, Qt::NoModifier, button.center());
        QStringList after = Marked();
        for (const QString& id : before)
            after.removeOne(id);
        return after.size() == 1 ? after.first() : after.join(',');
    }

    // The ids marked as shown.
    static QStringList Marked()
    {
        QSettings settings;
        settings.beginGroup("Warnings");
        QStringList ids;
        for (const QString& key : settings.childKeys())
            if (key.startsWith("GuideDialogShown-") && settings.value(key).toBool())
                ids << key.mid(int(strlen("GuideDialogShown-")));
        return ids;
    }

    static void Mark(const QStringList& ids)
    {
        QSettings settings;
        for (const QString& id : ids)
            settings.setValue(kShown.arg(id), true);
    }

    // A guide attempt with exactly the guides before `id` marked as shown.
    OxGuideDialog* AttemptAt(const QString& id)
    {
        QSettings().remove("Warnings");
        while (OxGuideDialog::NextDisplayMessage() != id)
            Mark({OxGuideDialog::NextDisplayMessage()});
        return Attempt();
    }

    // The tool-bar button that shows the action.
    QWidget* Button(QAction* action) const
    {
        for (QWidget* w : action->associatedWidgets())
            if (auto* bar = qobject_cast<QToolBar*>(w))
                return bar->widgetForAction(action);
        return nullptr;
    }
};

TEST_F(GuideDriverTest, WithoutAudioTheTourWaitsAtPlayUntilAFileIsOpen)
{
    MakeWindow();
    for (int i = 0; i < 5; ++i)
        mainWindow->ShowNextGuideDialog();
    EXPECT_EQ(Shown(), nullptr) << "a guide before the sixth tick";
    mainWindow->ShowNextGuideDialog();
    EXPECT_EQ(Click(Shown(), CloseRect), "welcome");

    EXPECT_EQ(Click(Attempt(), NextRect), "options");
    EXPECT_EQ(Click(Attempt(), NextRect), "open");

    // "play_pause" needs audio: nothing, however long.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Attempt(), nullptr);
    InstallTwoFragments();
    EXPECT_EQ(Click(Attempt(), NextRect), "play_pause");
    EXPECT_TRUE(QSettings().value("Settings/showPopupGuides", true).toBool());
}

TEST_F(GuideDriverTest, ActionGuidesPointFivePixelsInsideTheirButtonOnTheScreen)
{
    // Moved away from the screen's corner, where window and screen
    // coordinates would agree by chance; with audio, so that every guide
    // can show.
    MakeWindow();
    mainWindow->move(140, 90);
    InstallTwoFragments();
    QApplication::processEvents();
    QAction* undo = nullptr;
    for (QAction* action : mainWindow->findChild<QToolBar*>("editToolBar")->actions())
        if (action->text() == "&Undo")
            undo = action;
    ASSERT_NE(undo, nullptr);
    const std::pair<const char*, QAction*> cases[] = {
        {"welcome", Action("actionView_Manual_PDF")},
        {"options", Action("actionOptions")},
        {"open", Action("actionOpen")},
        {"play_pause", Action("actionPlay")},
        {"play_sel", Action("actionPlay_Selection")},
        {"record", Action("actionRecord")},
        {"delete", Action("actionDelete")},
        {"crop", Action("actionCrop")},
        {"cut_copy_paste", Action("actionCopy")},
        {"undo_redo", undo},
        {"zoom_in_out", Action("kbActionHorizontal_Zoom_In")},
        {"save_project", Action("actionSave_Project")},
        {"export_all", Action("actionExport_All_As")},
        {"convert_all", Action("actionConvert_All_As")},
        {"normalize", Action("actionNormalize")},
        {"fade_in_out", Action("actionFade_In")},
        {"vol_inc_dec", Action("actionVolume_Increase")},
        {"silence", Action("actionSilence")},
        {"ins_silence", Action("actionInsert_Silence")},
        {"next_prev_track", Action("actionNext_Track")},
        {"export_tracks", Action("actionExport_Tracks")},
        {"rate", Action("actionRate")},
    };
    for (const auto& [id, action] : cases) {
        SCOPED_TRACE(id);
        OxGuideDialog* guide = AttemptAt(id);
        ASSERT_NE(guide, nullptr);
        QWidget* button = Button(action);
        ASSERT_NE(button, nullptr);
        const QRect r(button->mapToGlobal(QPoint(0, 0)), button->size());
        const QList<QPoint> insets = {QPoint(r.left() + 5, r.top() + 5), QPoint(r.right() - 5, r.top() + 5),
                                      QPoint(r.left() + 5, r.bottom() - 5), QPoint(r.right() - 5, r.bottom() - 5)};
        int met = 0;
        for (const QPoint& corner : Corners(*guide))
            met += insets.contains(corner);
        EXPECT_EQ(met, 1) << "guide at " << guide->x() << "," << guide->y() << " button at " << r.x() << ","
                          << r.y();
        EXPECT_EQ(Click(guide, QString(id) == "welcome" ? CloseRect : NextRect), id);
    }
}

TEST_F(GuideDriverTest, PointGuidesPointIntoTheirViews)
{
    MakeWindow();
    mainWindow->move(60, 40);
    InstallTwoFragments();
    QApplication::processEvents();
    const Ui::FrameEditForm* form = mainWindow->findChild<OxFrameEditForm*>()->ui;
    const auto topRight = [](const QWidget& w) { return QPoint(w.width() - 1, 0); };
    struct Case
    {
        const char* id;
        QWidget* widget;
        QPoint (*local)(const QWidget&);
    };
    const Case cases[] = {
        {"audio_display", form->widgetMP3Frames, [](const QWidget& w) { return QPoint(3 * w.width() / 4, w.height() / 2); }},
        {"audio_time_ruler", form->widgetMP3CaretRuler,
         [](const QWidget& w) { return QPoint(3 * w.width() / 4, w.height() / 2); }},
        {"audio_map_ruler", form->widgetFrameMap, [](const QWidget& w) { return QPoint(w.width() / 4, w.height() / 2); }},
        {"sel_start", form->buttonSelectionStart, topRight},
        {"sel_end", form->buttonSelectionEnd, topRight},
        {"track_start_end", form->buttonTrackStart, topRight},
        {"track_split", form->buttonTrackSplit, topRight},
        {"del_track", form->buttonDeleteTrack, topRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        OxGuideDialog* guide = AttemptAt(c.id);
        ASSERT_NE(guide, nullptr);
        const QPoint point = c.widget->mapToGlobal(c.local(*c.widget));
        // A point is a target of no size: the tip goes onto it, give or take
        // the one pixel an empty rectangle's right and bottom edges lie
        // before it.
        bool met = false;
        for (const QPoint& corner : Corners(*guide))
            met = met || (corner - point).manhattanLength() <= 2;
        EXPECT_TRUE(met) << "point " << point.x() << "," << point.y() << " guide at " << guide->x() << ","
                         << guide->y();
        EXPECT_EQ(Click(guide, NextRect), c.id);
    }
}

TEST_F(GuideDriverTest, PlayPositionGuidePointsAtTheDrawnCaret)
{
    MakeWindow();
    mainWindow->move(60, 40);
    InstallTwoFragments();
    QApplication::processEvents();
    QWidget* frames = mainWindow->findChild<OxFrameEditForm*>()->ui->widgetMP3Frames;
    // The caret as drawn: the first column, halfway down the view, in the
    // caret's red; the picture is in device pixels.
    const QImage picture = frames->grab().toImage();
    const int y = picture.height() / 2;
    int caretX = -1;
    for (int x = 0; x < picture.width() && caretX < 0; ++x) {
        const QColor c = picture.pixelColor(x, y);
        if (c.red() > 150 && c.green() < 110 && c.blue() < 110)
            caretX = x;
    }
    ASSERT_GT(caretX, 0);
    const QPoint caret = frames->mapToGlobal(QPoint(int(caretX / picture.devicePixelRatio()), 0));

    OxGuideDialog* guide = AttemptAt("current_play_pos");
    ASSERT_NE(guide, nullptr);
    bool met = false;
    for (const QPoint& corner : Corners(*guide))
        met = met || (corner - caret).manhattanLength() <= 2;
    EXPECT_TRUE(met) << "caret " << caret.x() << "," << caret.y() << " guide at " << guide->x() << ","
                     << guide->y() << " ratio " << picture.devicePixelRatio();
}

TEST_F(GuideDriverTest, PlaybackGuidesPointAtTheirSliders)
{
    MakeWindow();
    InstallTwoFragments();
    QApplication::processEvents();
    const std::pair<const char*, const char*> cases[] = {
        {"playback_vol", "horizontalSliderVol"},
        {"playback_pitch", "horizontalSliderPitch"},
        {"playback_tempo", "horizontalSliderTempo"},
    };
    for (const auto& [id, sliderName] : cases) {
        SCOPED_TRACE(id);
        OxGuideDialog* guide = AttemptAt(id);
        ASSERT_NE(guide, nullptr);
        const auto* slider = mainWindow->findChild<QWidget*>(sliderName);
        ASSERT_NE(slider, nullptr);
        // The tip lies in the slider's row: within the slider's span across,
        // and within the status bar's height.
        const QRect sliderRect(slider->mapToGlobal(QPoint(0, 0)), slider->size());
        const QWidget* bar = mainWindow->statusBar();
        const QRect panelRect(bar->mapToGlobal(QPoint(0, 0)), bar->size());
        int met = 0;
        for (const QPoint& corner : Corners(*guide))
            met += corner.x() >= sliderRect.left() && corner.x() <= sliderRect.right()
                && corner.y() >= panelRect.top() && corner.y() <= panelRect.bottom();
        EXPECT_EQ(met, 1) << "guide at " << guide->x() << "," << guide->y() << " slider at " << sliderRect.x() << ","
                          << sliderRect.y() << " " << sliderRect.width();
        EXPECT_EQ(Click(guide, NextRect), id);
    }
}

TEST_F(GuideDriverTest, NoGuideWhileAMessageBoxIsOpen)
{
    MakeWindow();
    QMessageBox box(QMessageBox::Information, "Framelace", "Busy", QMessageBox::Ok, mainWindow);
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeModalWidget(), &box);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Attempt(), nullptr);
    box.close();
    QApplication::processEvents();
    EXPECT_NE(Attempt(), nullptr);
}

TEST_F(GuideDriverTest, HiddenToolBarHoldsTheTour)
{
    MakeWindow();
    InstallTwoFragments();
    Mark({"welcome", "options"});
    QWidget* openButton = Button(Action("actionOpen"));
    ASSERT_NE(openButton, nullptr);
    auto* bar = qobject_cast<QToolBar*>(openButton->parentWidget());
    ASSERT_NE(bar, nullptr);
    bar->hide();
    // "open" cannot be shown, and the guides after it, all of which could,
    // wait behind it.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Attempt(), nullptr);
    bar->show();
    QApplication::processEvents();
    EXPECT_EQ(Click(Attempt(), NextRect), "open");
}

TEST_F(GuideDriverTest, NextLeadsToTheFollowingGuideAtTheSixthTick)
{
    MakeWindow();
    Mark({"welcome"});
    EXPECT_EQ(Click(Attempt(), NextRect), "options");
    EXPECT_EQ(Shown(), nullptr);
    // Now the window's own timer runs the tour: six ticks of 500 ms.
    QElapsedTimer clock;
    clock.start();
    while (!Shown() && clock.elapsed() < 10000)
        QTest::qWait(50);
    EXPECT_GE(clock.elapsed(), 2500);
    EXPECT_EQ(Click(Shown(), NextRect), "open");
}

TEST_F(GuideDriverTest, StopSwitchesTheGuidesOffAtOnce)
{
    MakeWindow();
    Mark({"welcome"});
    EXPECT_EQ(Click(Attempt(), StopRect), "options");
    // On disk already, not only when the window closes.
    QFile file(SettingsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("showPopupGuides=false"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Attempt(), nullptr);

    // The next start shows none either.
    DestroyDocument();
    MakeWindow();
    EXPECT_EQ(Attempt(), nullptr);
}

TEST_F(GuideDriverTest, ResettingTheWarningsRestartsAtWelcome)
{
    MakeWindow();
    InstallTwoFragments();
    Mark({"welcome", "options", "open", "play_pause"});
    EXPECT_EQ(Click(Attempt(), NextRect), "play_sel");

    QSettings().remove("Warnings");
    EXPECT_EQ(Click(Attempt(), CloseRect), "welcome");
}

TEST_F(GuideDriverTest, ShowingOneGuide)
{
    MakeWindow();
    struct Case
    {
        const char* what;
        QString id;
        const char* action; // null: none
        bool hideAction;
        bool shown;
    };
    const Case cases[] = {
        {"empty id", "", "actionOpen", false, false},
        {"unknown id", "no_such_guide", "actionOpen", false, false},
        {"action shown by no widget", "open", "actionPlay_Pause", false, false},
        {"hidden action", "open", "actionOpen", true, false},
        {"tool-bar action", "open", "actionOpen", false, true},
        {"no action: a point", "audio_display", nullptr, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QAction* action = c.action ? Action(c.action) : nullptr;
        if (action)
            action->setVisible(!c.hideAction);
        EXPECT_EQ(mainWindow->ShowUIGuideDialogId(c.id, action, QPoint(300, 300)), c.shown);
        EXPECT_EQ(Shown() != nullptr, c.shown);
        if (action)
            action->setVisible(true);
        // The previous guide window goes when the next is made.
        EXPECT_LE(mainWindow->findChildren<OxGuideDialog*>().size(), 1);
    }
}

} // namespace

