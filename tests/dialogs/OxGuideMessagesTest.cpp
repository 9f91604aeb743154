/*
 * Checks which guide comes next, in what order, and what the guides say. The next guide follows
 * from the list that AddMessages fills and from the marks in the settings that tell which guides
 * were shown. The settings are cleared before each test, but nothing here empties the list. The
 * test that expects no guides therefore comes first and needs a process in which AddMessages has
 * not been called.
 */
#include "DialogTestTools.h"
#include "OxGuideDialog.h"

#include <QLabel>
#include <QSettings>
#include <QTextDocument>

namespace {

using OxGuideMessagesTest = DialogTest;

// The ids in the order the user meets them. A guide added, removed or moved in the program needs
// the same change here, and a new total also changes the 35 checked below.
const char* const kTour[] = {
    "welcome",        "options",       "open",         "play_pause",     "play_sel",      "playback_vol",
    "playback_pitch", "playback_tempo", "record",      "audio_display",  "current_play_pos",
    "audio_time_ruler", "audio_map_ruler", "sel_start", "sel_end",       "mouse_sel",     "delete",
    "crop",           "cut_copy_paste", "undo_redo",   "zoom_in_out",    "save_project",  "export_all",
    "convert_all",    "normalize",     "fade_in_out",  "vol_inc_dec",    "silence",       "ins_silence",
    "track_start_end", "track_split",  "del_track",    "next_prev_track", "export_tracks", "rate",
};

void MarkShown(const QString& id, bool shown)
{
    // This has to be the key the guides read, such as Warnings/GuideDialogShown-crop; with another
    // one the tour would never get past its first guide.
    QSettings().setValue(QString("Warnings/GuideDialogShown-%1").arg(id), shown);
}

// What a guide window for `id` shows: its title and its text, after the
// "more" link when `more`.
struct Shown
{
    QString title;
    QString text;
};

Shown GuideTexts(const QString& id, bool more = false)
{
    OxGuideDialog guide(id, nullptr);
    // The signal is emitted directly, so the guide need not be shown.
    if (more)
        emit guide.findChild<QLabel*>("labelGuideText")->linkActivated("#more");
    // Passing the label's HTML through a document leaves the plain text a reader sees, without
    // tags.
    QTextDocument title;
    title.setHtml(guide.findChild<QLabel*>("labelGuideTitle")->text());
    QTextDocument text;
    text.setHtml(guide.findChild<QLabel*>("labelGuideText")->text());
    return {title.toPlainText(), text.toPlainText()};
}

TEST_F(OxGuideMessagesTest, BeforeTheListIsFilledThereIsNoGuide)
{
    EXPECT_EQ(OxGuideDialog::NextDisplayMessage(), "");
    EXPECT_FALSE(OxGuideDialog("welcome", nullptr).IsValid());
}

TEST_F(OxGuideMessagesTest, FillingTwiceGivesTheTourOnceInOrder)
{
    OxGuideDialog::AddMessages("Preferences");
    OxGuideDialog::AddMessages("Preferences");
    // Walk the tour as the user does, closing each guide in turn.
    QStringList order;
    // The limit of 70, twice the length of the tour, ends the walk if marks are ignored and the
    // same id keeps coming back. The comparison below then fails instead of the test hanging.
    for (QString id = OxGuideDialog::NextDisplayMessage(); !id.isEmpty() && order.size() <= 70;
         id = OxGuideDialog::NextDisplayMessage()) {
        order << id;
        MarkShown(id, true);
    }
    QStringList expected;
    for (const char* id : kTour)
        expected << id;
    EXPECT_EQ(order, expected);
    EXPECT_EQ(order.size(), 35);
    for (const QString& id : expected)
        EXPECT_TRUE(OxGuideDialog(id, nullptr).IsValid()) << id.toStdString();
}

TEST_F(OxGuideMessagesTest, NextIsTheFirstGuideNotMarkedShown)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, bool>> marks;
        const char* expected;
    };
    std::vector<std::pair<const char*, bool>> all;
    for (const char* id : kTour)
        all.push_back({id, true});
    // The search starts at the front of the list: with welcome, options and crop marked, the
    // answer is open and not the guide after crop. A key stored as false counts as not shown.
    const Case cases[] = {
        {"none marked", {}, "welcome"},
        {"two marked", {{"welcome", true}, {"options", true}}, "open"},
        {"a key stored false", {{"welcome", true}, {"options", false}, {"open", true}, {"rate", true}}, "options"},
        {"a later guide shown", {{"welcome", true}, {"options", true}, {"crop", true}}, "open"},
        {"all marked", all, ""},
    };
    OxGuideDialog::AddMessages("Preferences");
    for (const Case& c : cases) {
        // Only the marks are removed. The list stays filled, so each case starts with a full tour
        // and nothing shown.
        QSettings().remove("Warnings");
        for (const auto& [id, shown] : c.marks)
            MarkShown(id, shown);
        EXPECT_EQ(OxGuideDialog::NextDisplayMessage(), c.expected) << c.name;
    }
}

TEST_F(OxGuideMessagesTest, PlaceholdersAreFilled)
{
    OxGuideDialog::AddMessages("Preferences");
    struct Case
    {
        const char* id;
        bool more;
        const char* title;
        const char* contained;
    };
    // 'Framelace' is the application name set by the test application, and 'Preferences' is the
    // argument given to AddMessages above.
    const Case cases[] = {
        {"welcome", false, "Welcome to 'Framelace'", "Thank you for using 'Framelace'. If you need help"},
        {"options", false, "Preferences", "In the Preferences dialog you will see the various settings"},
        {"play_sel", true, "Play the Current Selection", "option in the Preferences dialog under the 'Appearance/UI'"},
        {"mouse_sel", false, "Selecting Audio Using the Mouse",
         "Tip: Pressing the 'Ctrl-key' and clicking on the audio display will expand the selection"},
        {"cut_copy_paste", false, "Cut Copy and Paste", "between separate instances of 'Framelace' so long as"},
        {"fade_in_out", false, "Fading Audio", "can be adjusted in the Preferences dialog."},
        {"vol_inc_dec", false, "Increasing and Decreasing Volume", "can be adjusted in the Preferences dialog."},
        {"rate", false, "Please Rate Us", "rate our 'Framelace' app and let other users know"},
    };
    for (const Case& c : cases) {
        const Shown shown = GuideTexts(c.id, c.more);
        EXPECT_EQ(shown.title, c.title) << c.id;
        EXPECT_TRUE(shown.text.contains(c.contained)) << c.id << ": " << shown.text.toStdString();
    }
    // Goes through the whole tour with the further text unfolded, to find a placeholder left in a
    // passage the table does not quote.
    for (const char* id : kTour) {
        const Shown shown = GuideTexts(id, true);
        EXPECT_FALSE(shown.title.contains("%1") || shown.text.contains("%1")) << id;
    }
}

TEST_F(OxGuideMessagesTest, TextsSayWhatTheProgramDoes)
{
    OxGuideDialog::AddMessages("Preferences");
    struct Case
    {
        const char* id;
        const char* said;
        const char* notSaid;
    };
    // Both phrases are needed: a text could have the right wording in one place and still the
    // wrong one in another.
    const Case cases[] = {
        // Four gain steps of about 1.5 dB each.
        {"fade_in_out", "will fade in or out by 6dB.", "12dB"},
        {"vol_inc_dec", "increase or decrease the volume by 6dB.", "12dB"},
        {"fade_in_out", "Fade Out commands allow you to gradually", "commands allows"},
        {"vol_inc_dec", "Vol Decrease commands allow you to", "commands allows"},
        {"mouse_sel", "Ctrl-key", "Command-key"},
        {"cut_copy_paste", "move audio from one part of your", "audio form one"},
        {"crop", "wish to keep and then selecting the Crop command", "then and selecting"},
        {"audio_map_ruler", "click anywhere on this map view", "on the this"},
        {"play_sel", "However, you must first stop", "However, You"},
    };
    for (const Case& c : cases) {
        // Read without following the "more" link, so the wanted phrase has to be in the text shown
        // at first.
        const QString text = GuideTexts(c.id).text;
        EXPECT_TRUE(text.contains(c.said)) << c.id << ": " << text.toStdString();
        EXPECT_FALSE(text.contains(c.notSaid)) << c.id;
    }
}

} // namespace
