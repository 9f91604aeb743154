/*
 * Follows the help tour, the glide after a touch, the count of days used and the rating prompt.
 * What the user has done is kept as flags under HelpUsage in QSettings: the controller's actions
 * write them, and the tour reads them to decide whether the next message may be shown.
 * checkTimerEvents drives both the tour and the glide, so the tests call it directly, one call for
 * each tick. Days come from a replaceable clock, which lets a test step through weeks at once.
 * Dialogs are modal and are closed from inside by ModalHook, which also records their class names.
 */
#include "ControllerHarness.h"
#include "ModalHook.h"
#include "OxQmlController.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QSettings>

namespace {

void SetFlags(const QStringList& keys)
{
    // Values set here are visible at once to other QSettings objects in the same process, so the
    // controller sees them without a sync.
    QSettings settings;
    for (const QString& key : keys)
        settings.setValue("HelpUsage/" + key, true);
}

// Lets a dialog closed with delete-on-close go.
void DeleteClosed()
{
    // Deferred deletes normally wait for the event loop that a test never returns to. Naming the
    // event type sends them now, so a closed dialog is gone before the next one is due.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class UsageFlagsTest : public ControllerTest
{
protected:
    void TearDown() override
    {
        // The clocks set in the tests refer to a local variable that no longer exists here. The
        // clock is static, so it is dropped before the base class takes anything down.
        OxQmlController::SetDayClock(nullptr);
        ControllerTest::TearDown();
    }

    // Closes the current message as the touch interface does, then checks.
    void CloseAndCheck()
    {
        // The order matters: while a message is up, a check does not bring the next one.
        controller->setShowHelp(false);
        controller->CheckHelpPopup();
    }
};

TEST_F(UsageFlagsTest, MessagesAreReadyWhenTheStepBeforeWasDone)
{
    struct Case
    {
        const char* id;
        QStringList flags;
        qint64 frames;
        qint64 selStart, selEnd;
        bool ready;
    };
    // No frames stands for a closed project and -1 for no selection. The icon menu message needs
    // all three of an opened file, frames and a selection that is not empty, so 4 to 4 is not
    // enough. Ids are compared with case, and an unknown id is not ready whatever the flags say.
    const Case cases[] = {
        {"help_welcome", {}, 0, -1, -1, true},
        {"help_top_logo_record", {}, 0, -1, -1, true},
        {"help_top_logo_search", {}, 0, -1, -1, false},
        {"help_top_logo_search", {"RecordPane"}, 0, -1, -1, true},
        {"help_popup_menu_open", {"RecordPane"}, 0, -1, -1, false},
        {"help_popup_menu_open", {"SearchPane"}, 0, -1, -1, true},
        {"help_edit_timers", {"FileOpen"}, 0, -1, -1, false},
        {"help_edit_timers", {}, 10, -1, -1, false},
        {"help_edit_timers", {"FileOpen"}, 10, -1, -1, true},
        {"help_sel_start_end", {"FileOpen"}, 10, -1, -1, true},
        {"help_icon_menu", {"FileOpen"}, 10, -1, -1, false},
        {"help_icon_menu", {"FileOpen"}, 10, 4, 4, false},
        {"help_icon_menu", {"FileOpen"}, 10, 2, 6, true},
        {"help_icon_menu", {}, 10, 2, 6, false},
        {"help_popup_menu_tempo_ctrl", {"EditDone"}, 0, -1, -1, true},
        {"help_popup_menu_tempo_ctrl", {"PitchTempo"}, 0, -1, -1, false},
        {"help_popup_menu_navigate_ctrl", {"PitchTempo"}, 0, -1, -1, true},
        {"help_popup_menu_export", {"Navigate"}, 0, -1, -1, true},
        {"help_popup_menu_export", {"ExportDone"}, 0, -1, -1, false},
        {"help_popup_menu_convert", {"ExportDone"}, 0, -1, -1, true},
        {"help_popup_menu_convert", {"ConvertDone"}, 0, -1, -1, false},
        {"HELP_WELCOME", {}, 0, -1, -1, false},
        {"help_unknown", {"FileOpen", "EditDone"}, 10, 2, 6, false},
    };
    for (const Case& c : cases) {
        // Flags, document and selection are all set anew for each row, so the rows do not depend
        // on their order.
        QSettings().remove("HelpUsage");
        SetFlags(c.flags);
        controller->closeProject();
        if (c.frames > 0)
            InstallDocument(SilentList(c.frames));
        controller->setSelectionStart(double(c.selStart));
        controller->setSelectionEnd(double(c.selEnd));
        EXPECT_EQ(controller->WasHelpActionDone(c.id), c.ready)
            << c.id << " with " << c.flags.join(',').toStdString() << ", frames " << c.frames;
    }
}

TEST_F(UsageFlagsTest, TourShowsEachMessageOnceInOrderAsItsStepIsDone)
{
    ASSERT_EQ(controller->HelpMessages().size(), 11);
    EXPECT_EQ(controller->HelpMessages()[0].title, "Welcome to Framelace");
    SignalRecorder recorded(controller);

    controller->CheckHelpPopup();
    EXPECT_TRUE(controller->showHelp());
    EXPECT_EQ(controller->activeHelpName(), "help_welcome");
    EXPECT_EQ(controller->helpTitle(), "Welcome to Framelace");
    EXPECT_EQ(controller->helpText(),
              "To help you get started using\nour app we recommend that you\nfollow this short guide.");
    // Name, title and text are announced before showHelp, so a view that opens on showHelp already
    // has its content.
    EXPECT_EQ(recorded.Names(),
              QStringList({"activeHelpNameChanged", "helpTitleChanged", "helpTextChanged", "showHelpChanged"}));

    // Shown: no second message while one is up.
    controller->CheckHelpPopup();
    EXPECT_EQ(controller->activeHelpName(), "help_welcome");

    CloseAndCheck();
    EXPECT_TRUE(QSettings().value("HelpUsage/HelpId-help_welcome").toBool());
    EXPECT_TRUE(controller->showHelp());
    EXPECT_EQ(controller->activeHelpName(), "help_top_logo_record");
    EXPECT_EQ(controller->helpTitle(), "To record your own audio");

    // The search message waits for the record pane, and only the edit pane
    // moves the tour on.
    CloseAndCheck();
    EXPECT_FALSE(controller->showHelp());
    // The name keeps the last message after closing. Whether something is on screen is told by
    // showHelp alone.
    EXPECT_EQ(controller->activeHelpName(), "help_top_logo_record");
    controller->setNavDrawerPaneName("record");
    EXPECT_TRUE(QSettings().value("HelpUsage/RecordPane").toBool());
    // The flag that the search message waits for is now set, but the pane is still "record", so
    // the check holds back.
    controller->CheckHelpPopup();
    EXPECT_FALSE(controller->showHelp());
    controller->setNavDrawerPaneName("edit");
    controller->CheckHelpPopup();
    EXPECT_TRUE(controller->showHelp());
    EXPECT_EQ(controller->activeHelpName(), "help_top_logo_search");
    EXPECT_EQ(controller->helpTitle(), "You can search for\naudio on your device");
}

TEST_F(UsageFlagsTest, CancelParksTheTourAndTakingItAgainForgetsEveryFlag)
{
    // Gives the restart below something to forget, including the mark that the welcome message was
    // already shown.
    SetFlags({"EditDone", "FileOpen", "HelpId-help_welcome"});
    controller->actionCancelTour();
    EXPECT_TRUE(QSettings().value("HelpUsage/HelpCancelled").toBool());
    // A parked tour has showHelp on with an empty name. A check then finds a message apparently up
    // and leaves it alone.
    EXPECT_TRUE(controller->showHelp());
    EXPECT_EQ(controller->activeHelpName(), "");

    // Parked: a check shows nothing, even after the message is closed.
    controller->CheckHelpPopup();
    EXPECT_EQ(controller->activeHelpName(), "");
    // Closing turns showHelp off for a moment, and the check that follows parks the tour again
    // because the cancelled flag is still stored.
    CloseAndCheck();
    EXPECT_TRUE(controller->showHelp());
    EXPECT_EQ(controller->activeHelpName(), "");

    // Removes the whole group with the cancelled flag and the shown marks, which is why the
    // welcome message comes first again.
    controller->actionTakeTour();
    EXPECT_FALSE(controller->showHelp());
    QSettings settings;
    settings.beginGroup("HelpUsage");
    EXPECT_TRUE(settings.childKeys().isEmpty()) << settings.childKeys().join(',').toStdString();
    settings.endGroup();
    controller->CheckHelpPopup();
    EXPECT_EQ(controller->activeHelpName(), "help_welcome");
}

TEST_F(UsageFlagsTest, EveryMessageShownParksTheTour)
{
    QSettings settings;
    for (const auto& message : controller->HelpMessages())
        settings.setValue("HelpUsage/HelpId-" + message.id, true);
    // With all messages marked as shown there is none left to pick, and the controller ends in the
    // same parked state as after a cancel.
    controller->CheckHelpPopup();
    EXPECT_TRUE(controller->showHelp());
    EXPECT_EQ(controller->activeHelpName(), "");
}

TEST_F(UsageFlagsTest, CheckRunsEveryFortyFirstTickAndAnyChangeStartsTheCountAgain)
{
    // Ticks 1 to 40 only count. Tick 41 runs the check and sets the count back to 0.
    for (int tick = 1; tick <= 40; ++tick)
        controller->checkTimerEvents();
    EXPECT_FALSE(controller->showHelp());
    EXPECT_EQ(controller->HelpTicks(), 40);
    controller->checkTimerEvents();
    EXPECT_TRUE(controller->showHelp());
    EXPECT_EQ(controller->HelpTicks(), 0);

    // Closing the message resets the count: the next check is 41 ticks on.
    for (int tick = 1; tick <= 20; ++tick)
        controller->checkTimerEvents();
    controller->setShowHelp(false);
    EXPECT_EQ(controller->HelpTicks(), 0);
    // Twenty ticks had passed before the message was closed. Had they still counted, the check
    // would have come on the 21st of these forty.
    for (int tick = 1; tick <= 40; ++tick)
        controller->checkTimerEvents();
    EXPECT_FALSE(controller->showHelp());
    controller->checkTimerEvents();
    EXPECT_EQ(controller->activeHelpName(), "help_top_logo_record");

    // So do the pane, the history and the open flow.
    controller->setNavDrawerPaneName("tags");
    EXPECT_EQ(controller->HelpTicks(), 0);
    InstallDocument(SilentList(100));
    // Returns the count so that the callers can first prove it is above zero. Only then does a 0
    // after the action show a reset.
    const auto ticks = [this](int count) {
        for (int tick = 0; tick < count; ++tick)
            controller->checkTimerEvents();
        return controller->HelpTicks();
    };
    ASSERT_EQ(ticks(7), 7);
    controller->setSelectionStart(10);
    controller->setSelectionEnd(20);
    controller->actionDeleteFrames();
    EXPECT_EQ(controller->HelpTicks(), 0);
    ASSERT_EQ(ticks(5), 5);
    // The deletion is not saved; the source lies outside the Music folder.
    QSettings().setValue("Warnings/ShowMacMusicWarningDlg", false);
    // Answers No to the question about unsaved changes. The count of one box below also shows that
    // the Music folder warning stayed away.
    MessageBoxAnswerer answers({QMessageBox::No});
    controller->actionOpenFileList({fixturePath("project", "talk.mp3")});
    EXPECT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(controller->HelpTicks(), 0);
    EXPECT_TRUE(QSettings().value("HelpUsage/FileOpen").toBool());
}

TEST_F(UsageFlagsTest, GlideAfterATouchRelease)
{
    InstallDocument(SilentList(1000));
    controller->setHZoom(2);
    // Speeds below this limit count as slow. It shrinks as the effective zoom grows.
    const double threshold = 0.25 / controller->effectiveHZoom();
    struct Case
    {
        double start;
        double velocity;
        double position;     // after one tick
        double velocityAfter;
    };
    // Velocity is in frames per millisecond: 100 + 1.0 x 50 gives 150, and the speed falls to
    // 0.95. From 990 the same step would reach 1040 and is held at 1000, the number of frames. In
    // the slow row, 100 is already a whole frame, so the position stays and only the speed drops
    // to 0.
    const Case cases[] = {
        // Fast: 50 ms of movement, then 5% slower.
        {100, 1.0, 150, 0.95},
        {100, -1.0, 50, -0.95},
        // Past either end: stops there.
        {990, 1.0, 1000, 0},
        {10, -1.0, 0, 0},
        // Slow: snaps to the next whole frame in its direction.
        {100, threshold / 2, 100, 0},
        // Still: nothing.
        {100, 0, 100, 0},
    };
    for (const Case& c : cases) {
        controller->setScrollFrame(c.start);
        controller->SetFlingVelocity(c.velocity);
        controller->checkTimerEvents();
        EXPECT_DOUBLE_EQ(controller->scrollFrame(), c.position) << c.start << " at " << c.velocity;
        EXPECT_NEAR(controller->flingVelocity(), c.velocityAfter, 1e-12) << c.start << " at " << c.velocity;
    }
}

TEST_F(UsageFlagsTest, DaysAreCountedOncePerDay)
{
    QDate today(2026, 3, 1);
    // The lambda holds the variable by reference, so changing today moves the controller's clock.
    OxQmlController::SetDayClock([&today] { return today; });
    EXPECT_EQ(OxQmlController::TotalDaysUsed(), 1);
    // A second call on the same day finds that day already stored and leaves the total alone.
    EXPECT_EQ(OxQmlController::TotalDaysUsed(), 1);
    today = today.addDays(1);
    EXPECT_EQ(OxQmlController::TotalDaysUsed(), 2);
    // Ten days without use count as one more.
    today = today.addDays(10);
    EXPECT_EQ(OxQmlController::TotalDaysUsed(), 3);
    QSettings settings;
    EXPECT_EQ(settings.value("Settings/TotalDaysUsed").toInt(), 3);
    // One day and then ten after 1 March is 12 March. The last day is stored as ISO text.
    EXPECT_EQ(settings.value("Settings/LastDayUsed").toString(), "2026-03-12");
}

TEST_F(UsageFlagsTest, RatingPromptOnTheThirdCountedDayThenEveryThreeUntilDeclined)
{
    QDate today(2026, 3, 1);
    OxQmlController::SetDayClock([&today] { return today; });
    bool tick = false;
    // Runs while the dialog is open. The box must be ticked before reject, since closing ends the
    // dialog's chance to store the choice.
    ModalHook closer([&tick](QWidget* widget) {
        if (tick)
            widget->findChild<QCheckBox*>("checkBoxDontShowAgain")->setChecked(true);
        static_cast<QDialog*>(widget)->reject();
    });
    // Day by day one export each: which counted days bring the prompt.
    std::vector<int> promptDays;
    for (int day = 1; day <= 9; ++day) {
        // The hook adds one class name for each dialog, so a longer list after the call means that
        // this day brought the prompt.
        const int before = closer.classes.size();
        controller->RaiseShowInterstitial(true, false);
        DeleteClosed();
        if (closer.classes.size() > before)
            promptDays.push_back(day);
        today = today.addDays(1);
    }
    EXPECT_EQ(promptDays, std::vector<int>({3, 6, 9}));
    EXPECT_EQ(closer.classes.value(0), "OxRateAppDlg");
    EXPECT_EQ(QSettings().value("Warnings/LastShowOnDaysUsed").toInt(), 9);
    EXPECT_TRUE(QSettings().value("HelpUsage/ExportDone").toBool());
    // The first argument of RaiseShowInterstitial stands for an export and the second for a
    // conversion, and each sets only its own flag.
    EXPECT_FALSE(QSettings().contains("HelpUsage/ConvertDone"));

    // Declined on day 12: never again, until the warnings are reset.
    tick = true;
    // The last prompt was on day 9, so days 10 and 11 stay quiet and day 12 brings the fourth
    // dialog, which is the one declined.
    for (int day = 10; day <= 12; ++day) {
        controller->RaiseShowInterstitial(false, true);
        DeleteClosed();
        today = today.addDays(1);
    }
    EXPECT_EQ(closer.classes.size(), 4);
    // The default given here is true, so false proves that the refusal was really stored.
    EXPECT_FALSE(QSettings().value("Warnings/ShowRateAppDlg2022-01-12", true).toBool());
    EXPECT_TRUE(QSettings().value("HelpUsage/ConvertDone").toBool());
    tick = false;
    // These days include 15 and 18, which the rhythm of three would have picked.
    for (int day = 13; day <= 20; ++day) {
        controller->showRateDlgHelper();
        today = today.addDays(1);
    }
    EXPECT_EQ(closer.classes.size(), 4);

    // Forgets the refusal, so the very next request shows the dialog again.
    controller->resetUIWarnings();
    controller->showRateDlgHelper();
    DeleteClosed();
    EXPECT_EQ(closer.classes.size(), 5);
}

TEST_F(UsageFlagsTest, ActionEditModeRecordsTheFlagsWithoutAPrompt)
{
    QDate today(2026, 3, 1);
    OxQmlController::SetDayClock([&today] { return today; });
    // Forty days without an earlier prompt is well past the third day, so the edit mode is what
    // keeps the dialog away.
    QSettings().setValue("Settings/TotalDaysUsed", 40);
    // Would close and record a dialog if one did appear, so the test fails instead of hanging.
    ModalHook closer([](QWidget* widget) { static_cast<QDialog*>(widget)->reject(); });
    controller->setIsActionEditMode(true);
    controller->RaiseShowInterstitial(true, true);
    // The mode is also written to a global, so it is switched off again for later tests.
    controller->setIsActionEditMode(false);
    EXPECT_TRUE(closer.classes.isEmpty());
    EXPECT_TRUE(QSettings().value("HelpUsage/ExportDone").toBool());
    EXPECT_TRUE(QSettings().value("HelpUsage/ConvertDone").toBool());
}

TEST_F(UsageFlagsTest, RatingOnRequestRearmsThePromptAndCountsTheDay)
{
    QDate today(2026, 3, 1);
    OxQmlController::SetDayClock([&today] { return today; });
    // Starts from a stored refusal, which a request by the user must overrule and replace with
    // true.
    QSettings().setValue("Warnings/ShowRateAppDlg2022-01-12", false);
    // Starts as true, so the check below also fails if the hook never ran.
    bool boxShown = true;
    ModalHook closer([&boxShown](QWidget* widget) {
        // Read before reject, because a widget inside a closed dialog is never visible.
        boxShown = widget->findChild<QCheckBox*>("checkBoxDontShowAgain")->isVisible();
        static_cast<QDialog*>(widget)->reject();
    });
    controller->actionRateApp();
    DeleteClosed();
    EXPECT_EQ(closer.classes, QStringList({"OxRateAppDlg"}));
    EXPECT_FALSE(boxShown);
    EXPECT_TRUE(QSettings().value("Warnings/ShowRateAppDlg2022-01-12").toBool());
    // Nothing else in this test asks for the total, so the request itself counted the day.
    EXPECT_EQ(QSettings().value("Settings/TotalDaysUsed").toInt(), 1);
}

} // namespace
