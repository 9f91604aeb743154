// Usage flags, the guided tour of help messages and the rating prompt.
#include "OxQmlController.h"

#include "OxAudioFragmentList.h"
#include "OxRateAppDlg.h"

#include <QGuiApplication>
#include <QSettings>

#include <cmath>

namespace {

// Stands in for the system date when days of use are counted. While it is empty, TotalDaysUsed
// asks QDate::currentDate() instead.
std::function<QDate()> s_dayClock;

// A key that was never written reads as false, so each step of the tour starts out as not done.
bool Flag(const char* key)
{
    return QSettings().value(QLatin1String(key), false).toBool();
}

} // namespace

// These ids are also stored: setShowHelp appends them to "HelpUsage/HelpId-" to remember which
// messages were seen. Changing a string makes users see that message again.
const QString OxQmlController::szHelpWelcome = QStringLiteral("help_welcome");
const QString OxQmlController::szHelpTopLogoRecord = QStringLiteral("help_top_logo_record");
const QString OxQmlController::szHelpTopLogoSearch = QStringLiteral("help_top_logo_search");
const QString OxQmlController::szHelpPopupMenuOpen = QStringLiteral("help_popup_menu_open");
const QString OxQmlController::szHelpEditTimers = QStringLiteral("help_edit_timers");
const QString OxQmlController::szHelpSelStartEnd = QStringLiteral("help_sel_start_end");
const QString OxQmlController::szHelpIconMenu = QStringLiteral("help_icon_menu");
const QString OxQmlController::szHelpPitchTempoControls = QStringLiteral("help_popup_menu_tempo_ctrl");
const QString OxQmlController::szHelpNavigateControls = QStringLiteral("help_popup_menu_navigate_ctrl");
const QString OxQmlController::szHelpPopupMenuExport = QStringLiteral("help_popup_menu_export");
const QString OxQmlController::szHelpPopupMenuConvert = QStringLiteral("help_popup_menu_convert");
const QString OxQmlController::strFeedbackThanks = QString::fromUtf8("Thanks for your feedback! \xF0\x9F\xA4\xA9");

// The order of the calls is the order of the tour. CheckHelpPopup stops at the first message not
// yet shown, so each entry holds back those below it until it has been seen.
void OxQmlController::AddHelpMessages()
{
    AppendHelpMessage(szHelpWelcome, tr("Welcome to Framelace"),
                      tr("To help you get started using\nour app we recommend that you\nfollow this short guide."));
    AppendHelpMessage(szHelpTopLogoRecord, tr("To record your own audio"),
                      tr("Touch the logo or drag from\nthe left, then touch Record."));
    AppendHelpMessage(szHelpTopLogoSearch, tr("You can search for\naudio on your device"),
                      tr("Touch the logo or drag from\nthe left, then touch Search."));
    AppendHelpMessage(szHelpPopupMenuOpen, tr("Importing/Opening a file"),
                      tr("Touch the icon for the Import or File menu\nwhere you can import or open an existing file."));
    AppendHelpMessage(szHelpEditTimers, tr("Timer display"),
                      tr("The timer display shows the\ncurrent time position and\nthe selected time duration."));
    AppendHelpMessage(szHelpSelStartEnd, tr("Selecting audio for editing"),
                      tr("To select drag the audio display\nleft or right before setting the\nstart and end points "
                         "for editing."));
    AppendHelpMessage(szHelpIconMenu, tr("Editing audio"),
                      tr("The popup menu can be used to edit\nthe selected audio. Commands can be\nrepeated using the "
                         "adjacent button.\nYou can also split audio into tracks."));
    AppendHelpMessage(szHelpPitchTempoControls, tr("Pitch/Tempo Controls"),
                      tr("Touch the icon for the pitch and tempo\ncontrols. You can change the pitch and\ntempo during "
                         "playback and if you want\nto save the changes to a new file you\ncan also use the Convert "
                         "option."));
    AppendHelpMessage(szHelpNavigateControls, tr("Navigate Controls"),
                      tr("Touch the icon for the navigate controls.\nthe various options allow you to quickly\nnavigate "
                         "through the project to any location."));
    AppendHelpMessage(szHelpPopupMenuExport, tr("Exporting audio files"),
                      tr("When you are done editing you can export\naudio to a new file or set of tracks.\nAll with no "
                         "quality loss!"));
    AppendHelpMessage(szHelpPopupMenuConvert, tr("Converting audio files"),
                      tr("When you are done editing you can\nnow convert audio to a new file\nformat (MP3 or AAC) with "
                         "new\nsettings. You can even convert audio\nwith pitch and tempo changes."));
}

void OxQmlController::AppendHelpMessage(const QString& id, const QString& title, const QString& text)
{
    m_helpMessages.append({id, title, text});
}

// Tells whether the step that comes before a message is done, not the action the message
// describes: the search message waits until the record pane has been opened. An id without a
// branch here gives false and would hold up the tour for good.
bool OxQmlController::WasHelpActionDone(const QString& id) const
{
    if (id == szHelpWelcome || id == szHelpTopLogoRecord)
        return true;
    if (id == szHelpTopLogoSearch)
        return Flag("HelpUsage/RecordPane");
    if (id == szHelpPopupMenuOpen)
        return Flag("HelpUsage/SearchPane");
    // The flag outlives the session, so the frame count is checked as well: these messages need
    // audio open now, not just at some earlier time.
    if (id == szHelpEditTimers || id == szHelpSelStartEnd)
        return Flag("HelpUsage/FileOpen") && TotalFrames() > 0;
    // Both ends must be set and differ. A selection from 100 to 100 is empty and does not count.
    if (id == szHelpIconMenu)
        return Flag("HelpUsage/FileOpen") && m_nSelectionStart != -1 && m_nSelectionEnd != -1
               && m_nSelectionStart != m_nSelectionEnd;
    if (id == szHelpPitchTempoControls)
        return Flag("HelpUsage/EditDone");
    if (id == szHelpNavigateControls)
        return Flag("HelpUsage/PitchTempo");
    if (id == szHelpPopupMenuExport)
        return Flag("HelpUsage/Navigate");
    if (id == szHelpPopupMenuConvert)
        return Flag("HelpUsage/ExportDone");
    return false;
}

// Moves the tour on by at most one message a call, driven by checkTimerEvents.
void OxQmlController::CheckHelpPopup()
{
    // Help already on show blocks the check. This also keeps a finished or cancelled tour quiet,
    // since its parked state is "shown" with an empty name.
    if (m_bShowHelp || m_navDrawerPaneName != QLatin1String("edit"))
        return;
    const bool cancelled = Flag("HelpUsage/HelpCancelled");
    QSettings settings;
    for (const OxHelpMessage& message : m_helpMessages) {
        if (cancelled || settings.value(QStringLiteral("HelpUsage/HelpId-") + message.id, false).toBool())
            continue;
        // The first message not yet shown waits here until its step is done.
        if (WasHelpActionDone(message.id) && message.id != m_activeHelpName) {
            // The name goes first, so title and text are in place when help becomes visible.
            setActiveHelpName(message.id);
            setShowHelp(true);
        }
        return;
    }
    // Every message shown, or the tour cancelled: parked, showing nothing.
    setActiveHelpName(QString());
    setShowHelp(true);
}

// Hiding a message is what marks it as seen. The parked state has no name, so hiding it stores
// nothing.
void OxQmlController::setShowHelp(bool show)
{
    if (show == m_bShowHelp)
        return;
    m_bShowHelp = show;
    emit showHelpChanged(show);
    // Restarts the wait, so the next message cannot follow at once on the one just closed.
    m_nHelpTicks = 0;
    if (!show && !m_activeHelpName.isEmpty())
        QSettings().setValue(QStringLiteral("HelpUsage/HelpId-") + m_activeHelpName, true);
}

// An empty name matches no message, so the last title and text stay in place.
void OxQmlController::setActiveHelpName(const QString& name)
{
    if (name == m_activeHelpName)
        return;
    m_activeHelpName = name;
    emit activeHelpNameChanged(name);
    m_nHelpTicks = 0;
    for (const OxHelpMessage& message : m_helpMessages)
        if (message.id == name) {
            setHelpTitle(message.title);
            setHelpText(message.text);
            break;
        }
}

// Opening the record or search pane completes a step of the tour: the first releases the search
// message, the second the one about opening a file.
void OxQmlController::setNavDrawerPaneName(const QString& name)
{
    if (name == m_navDrawerPaneName)
        return;
    m_navDrawerPaneName = name;
    emit navDrawerPaneNameChanged(name);
    m_nHelpTicks = 0;
    if (name == QLatin1String("record"))
        QSettings().setValue(QStringLiteral("HelpUsage/RecordPane"), true);
    else if (name == QLatin1String("search"))
        QSettings().setValue(QStringLiteral("HelpUsage/SearchPane"), true);
    CheckIsDarkMode(QGuiApplication::palette());
}

void OxQmlController::setHelpTitle(const QString& title)
{
    Store(m_helpTitle, title, &OxQmlController::helpTitleChanged);
}

void OxQmlController::setHelpText(const QString& text)
{
    Store(m_helpText, text, &OxQmlController::helpTextChanged);
}

void OxQmlController::actionTakeTour()
{
    // Removing the whole group forgets the messages seen, the steps done and a cancellation
    // together.
    QSettings().remove(QStringLiteral("HelpUsage"));
    // Cleared before hiding. With the old name still set, setShowHelp(false) would mark that
    // message as seen again in the group just emptied.
    setActiveHelpName(QString());
    setShowHelp(false);
}

// Goes straight to the parked state. If a message is on show, clearing its name is enough, as
// setShowHelp(true) then changes nothing.
void OxQmlController::actionCancelTour()
{
    QSettings().setValue(QStringLiteral("HelpUsage/HelpCancelled"), true);
    setActiveHelpName(QString());
    setShowHelp(true);
}

// Releases the message about the navigate controls, which comes after the pitch and tempo one.
void OxQmlController::pitchTempoControlsUsed()
{
    QSettings().setValue(QStringLiteral("HelpUsage/PitchTempo"), true);
}

// Releases the message about exporting.
void OxQmlController::navigateControlsUsed()
{
    QSettings().setValue(QStringLiteral("HelpUsage/Navigate"), true);
}

// One tick of the periodic work: the tour, the suspend countdown and the glide, each independent
// of the others.
void OxQmlController::checkTimerEvents()
{
    // The tour's check, every 41 ticks unless something resets the count.
    if (m_nHelpTicks++ >= 40) {
        CheckHelpPopup();
        m_nHelpTicks = 0;
    }

    // Movement restarts the countdown at 20, so it runs out only after 20 ticks in a row at rest.
    if (m_nSuspendCountdown > 0) {
        if (IsMoving()) {
            m_nSuspendCountdown = 20;
        } else if (m_nSuspendCountdown-- <= 1) {
            // Saving the state for a later resume has nothing to do here.
            m_nSuspendCountdown = 0;
        }
    }

    // The glide after a touch release: frames per millisecond, slowing by
    // 5% a tick until below a quarter of a logical pixel, then to a frame.
    const double threshold = 0.25 / effectiveHZoom();
    // At an effective zoom of 1 the limit is 0.25. A release at 1 frame per millisecond moves 50
    // frames, then 47.5, and so on for 28 ticks, and the 29th rounds to a whole frame, unless an
    // end stops it earlier.
    if (m_flingVelocity > threshold || m_flingVelocity < -threshold) {
        double target = m_dblScrollFrame + 50 * m_flingVelocity;
        const double total = double(TotalFrames());
        // Hitting either end stops the glide. The velocity is zero before the move, so no rounding
        // tick follows.
        if (target > total) {
            target = total;
            m_flingVelocity = 0;
        } else if (target < 0) {
            target = 0;
            m_flingVelocity = 0;
        }
        // When ScrubPlayAudioPos returns true the view is not moved here. It gets a whole frame,
        // while the view keeps the fraction.
        if (!ScrubPlayAudioPos(qint64(target)))
            SetFramesScrollPosition(target);
        // Slowed after the move, because setDblScrollFrame keeps fractions only while the velocity
        // is not zero.
        m_flingVelocity *= 0.95;
    } else if (m_flingVelocity != 0) {
        // Rounds in the direction of travel so that the view never jumps back: 10.3 ends at 11
        // going forward and at 10 going backward.
        const double target = m_flingVelocity > 0 ? std::ceil(m_dblScrollFrame) : std::floor(m_dblScrollFrame);
        if (!ScrubPlayAudioPos(qint64(target)))
            SetFramesScrollPosition(target);
        m_flingVelocity = 0;
    }
}

// A velocity below the glide's limit still counts, until the closing tick has put the view on a
// whole frame.
bool OxQmlController::IsMoving() const
{
    // A touch drag would also count; the desktop makes none.
    return isPlaying() || m_flingVelocity != 0;
}

// Passing an empty function brings back the system date.
void OxQmlController::SetDayClock(std::function<QDate()> clock)
{
    s_dayClock = std::move(clock);
}

// Counts the different days on which it is called, not the days elapsed, and stores the count as
// it goes. Two calls on Monday and one on Friday make 2.
int OxQmlController::TotalDaysUsed()
{
    QSettings settings;
    int days = settings.value(QStringLiteral("Settings/TotalDaysUsed"), 0).toInt();
    const QString lastDay = settings.value(QStringLiteral("Settings/LastDayUsed")).toString();
    const QString today = (s_dayClock ? s_dayClock() : QDate::currentDate()).toString(QStringLiteral("yyyy-MM-dd"));
    // Compares for inequality only, so a clock set back to an earlier day also counts as a new
    // day.
    if (lastDay != today) {
        ++days;
        settings.setValue(QStringLiteral("Settings/LastDayUsed"), today);
        settings.setValue(QStringLiteral("Settings/TotalDaysUsed"), qint64(days));
    }
    return days;
}

// Shows the prompt only outside action edit mode, while it is not turned off in the settings, and
// after enough days of use.
void OxQmlController::showRateDlgHelper()
{
    if (m_bIsActionEditMode)
        return;
    QSettings settings;
    if (!settings.value(QStringLiteral("Warnings/ShowRateAppDlg2022-01-12"), true).toBool())
        return;
    const int lastShown = settings.value(QStringLiteral("Warnings/LastShowOnDaysUsed"), 0).toInt();
    // With nothing stored the prompt can first come on the third day of use; with 7 stored it
    // waits for the tenth. The call also counts today, which does not happen when a test above
    // returns first.
    if (TotalDaysUsed() < lastShown + 3)
        return;
    auto* dialog = new OxRateAppDlg(true, m_pParentWidget);
    // The dialog deletes itself, so the pointer must not be used once exec() has returned.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->exec();
}

// The prompt is modal, so the flags are stored only after it has closed. ExportDone releases the
// tour's message about converting.
void OxQmlController::RaiseShowInterstitial(bool exportDone, bool convertDone)
{
    showRateDlgHelper();
    if (exportDone)
        QSettings().setValue(QStringLiteral("HelpUsage/ExportDone"), true);
    if (convertDone)
        QSettings().setValue(QStringLiteral("HelpUsage/ConvertDone"), true);
}

// Asked for by the user, so none of the conditions in showRateDlgHelper apply.
void OxQmlController::actionRateApp()
{
    auto* dialog = new OxRateAppDlg(false, m_pParentWidget);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->exec();
    // Called for its side effect: today is counted as a day of use.
    TotalDaysUsed();
}
