// The Preferences dialog driven as a user drives it: typing and pasting into
// its fields, moving its sliders with keys, clicking its buttons and tabs.
#include "DialogTestTools.h"
#include "MessageBoxAnswerer.h"
#include "OxOptions.h"
#include "ui_OxOptions.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSizeGrip>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <climits>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// The keys under which the dialog keeps its own state. The tests write them before making a dialog
// and read them after it closes, so the spelling must match the dialog's.
const char* const LameAppLocation = "Settings/LameAppLocation";
const char* const CurrentTabIndex = "Settings/CurrentTabIndex";

// Gives each test a folder with an empty file standing for the LAME library.
class OxOptionsTest : public DialogTest
{
protected:
    // The base class sets up first, as the rest of the fixture builds on it. A failed ASSERT in
    // here keeps the test body from running, so tests may take the folder and the file for
    // granted.
    void SetUp() override
    {
        DialogTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        // An empty file will do, because the dialog is only expected to check that a file exists.
        // It is closed when this object goes out of scope.
        QFile file(lib);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The replacement is static and outlives the test. Left in place, its lambda would refer to
    // local variables that are gone.
    void TearDown() override { OxOptions::SetOpenFileName(nullptr); }

    // Must stay declared before lib, whose initial value is built from this folder's path.
    QTemporaryDir dir;
    const QString lib = dir.filePath("libmp3lame.so.0");
};

// Replaces a field's whole text in one change, as pasting over a selection does.
void Paste(QLineEdit* field, const QString& text)
{
    // Select-all followed by paste gives the field one change from old to new text, without the
    // partial numbers that typing would produce. Pasting an empty text clears the selection, so it
    // works for emptying a field too.
    QApplication::clipboard()->setText(text);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    // Shows that the field took the text unaltered. A failure leaves only this helper, so the
    // calling test carries on.
    ASSERT_EQ(field->text(), text);
}

// Clicks a button of the dialog's button box.
void Click(OxOptions& dialog, QDialogButtonBox::StandardButton which)
{
    QTest::mouseClick(dialog.GetForm()->buttonBox->button(which), Qt::LeftButton);
}

TEST_F(OxOptionsTest, ShowsTheFormWithItsTextsAndRanges)
{
    OxOptions dialog(nullptr);
    // Borrowed from the dialog and valid only as long as it lives.
    const Ui::OxOptions& form = *dialog.GetForm();
    EXPECT_EQ(dialog.windowTitle(), "Preferences");
    EXPECT_TRUE(dialog.isSizeGripEnabled());
    EXPECT_FALSE(dialog.GetResetAllWarnings());

    const QStringList tabs = {"&Appearance/UI", "&Toolbars", "&Volume Change", "Trac&ks", "&Recording"};
    // Asserted before the loop so that the indexes used there exist.
    ASSERT_EQ(form.tabWidgetAppearance->count(), tabs.size());
    for (int i = 0; i < tabs.size(); ++i)
        EXPECT_EQ(form.tabWidgetAppearance->tabText(i), tabs[i]);
    EXPECT_EQ(form.tabWidgetAppearance->currentIndex(), 0);
    EXPECT_EQ(form.buttonBox->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);

    const std::vector<std::pair<QAbstractButton*, QString>> buttons = {
        {form.checkBoxDisplayGap, "&Display gap"},
        {form.checkBoxPlaySelUsingSpace, "Play selection using space bar"},
        {form.checkBoxTurnOnPopupGuides, "Turn on popup guides"},
        {form.pushButtonResetAllWarnings, "Enable showing all &warnings/messages/popups guides"},
        {form.checkBoxAutoTrackNo, "&Enable automatic track numbering"},
        {form.pushButton, "Reset"},
        {form.pushButtonBrowse, "&Browse"},
    };
    // The texts are compared with their "&" marks, so a changed shortcut letter fails just like a
    // changed word.
    for (const auto& [button, text] : buttons)
        EXPECT_EQ(button->text(), text);
    EXPECT_TRUE(form.checkBoxAutoTrackNo->isChecked());

    const std::vector<std::pair<QGroupBox*, QString>> groups = {
        {form.groupBox_6, "Audio Frames Layout"},       {form.groupBoxMiscUI, "Frame Navigation Times"},
        {form.groupBoxMain, "&Main Toolbar"},           {form.groupBoxEdit, "Edit &Toolbar"},
        {form.groupBoxAudio, "A&udio Toolbar"},         {form.groupBoxOptions, "&Options Toolbar"},
        {form.groupBoxEffects, "&Effects Toolbar"},     {form.groupBoxVolIncDec, "Volume change and fading"},
        {form.groupBoxEncoders, "MP3 Encoders"},
    };
    for (const auto& [group, title] : groups)
        EXPECT_EQ(group->title(), title);

    // Each tool-bar group: show, large, text, in that order.
    const std::vector<std::pair<QGroupBox*, std::vector<QCheckBox*>>> toolbars = {
        {form.groupBoxMain, {form.checkBoxShowMainToolbar, form.checkBoxLargeMainToolbar, form.checkBoxMainTextToolbar}},
        {form.groupBoxEdit, {form.checkBoxShowEditToolbar, form.checkBoxLargeEditToolbar, form.checkBoxEditTextToolbar}},
        {form.groupBoxAudio,
         {form.checkBoxShowMediaToolbar, form.checkBoxLargeMediaToolbar, form.checkBoxMediaTextToolbar}},
        {form.groupBoxOptions,
         {form.checkBoxShowOptionsToolbar, form.checkBoxLargeOptionsToolbar, form.checkBoxOptionsTextToolbar}},
        {form.groupBoxEffects,
         {form.checkBoxShowEffectsToolbar, form.checkBoxLargeEffectsToolbar, form.checkBoxEffectsTextToolbar}},
    };
    // The tool-bar check boxes share the same three texts, so a box can be told apart only by its
    // group. Checking the parent catches a box that was put into the wrong one.
    for (const auto& [group, boxes] : toolbars) {
        EXPECT_EQ(group->parentWidget(), form.frame);
        ASSERT_EQ(boxes.size(), 3u);
        const QStringList texts = {"Show toolbar", "Large buttons", "Show text"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(boxes[i]->text(), texts[i]);
            EXPECT_EQ(boxes[i]->parentWidget(), group);
        }
    }

    // A null buddy marks a label whose text leads to no field. For the others the buddy is what
    // the "&" letter moves the focus to, so a wrong one would send the user to another field.
    const struct
    {
        QLabel* label;
        QString text;
        QWidget* buddy;
    } labels[] = {
        {form.label_3, "&Horizontal Zoom", form.spinBoxHZoom},
        {form.label_4, "Display &Offset (%)   ", form.spinBoxDisplayOffset},
        {form.label_5, "Next/previous frame block", nullptr},
        {form.label_8, "(secs)", nullptr},
        {form.label_6, "Next/previous frame page", nullptr},
        {form.label_9, "(secs)", nullptr},
        {form.labelIncDecVol, "&Increase/decrease volume by:", form.spinBoxVolIncDec},
        {form.labelIncDecVol_2, "&Fade in/fade out volume by:", form.spinBoxVolFade},
        {form.labelTrackNameFormat,
         "Type track &naming string:\n(%T = Title %A = Artist %N, %0N or %00N = Track Number)",
         form.lineEditTrackNameFormat},
        {form.labelTrackNameFormat_2,
         "NB: If automatic track numbering is turned off and a track number has not been defined for any particular "
         "track then the generated file name will be prepended with an automatically generated track number "
         "enclosed in square brackets: E.g. \"[11] 00 New Song Name.mp3\"",
         nullptr},
        {form.label,
         "'Framelace' now comes installed with its own copy of the LAME MP3 encoder. However, it is also able to use "
         "an alternate LAME encoder if you download the LAME command line application or dynamic library yourself. "
         "Please see the FAQ topic on:",
         nullptr},
        {form.label_7,
         "When you have downloaded and installed a copy of the LAME encoder you can use the 'Browse' button below to "
         "select the LAME dynamic library which will then enable it to be used for recording in 'Framelace'.",
         nullptr},
    };
    for (const auto& l : labels) {
        SCOPED_TRACE(l.text.toStdString());
        EXPECT_EQ(l.label->text(), l.text);
        EXPECT_EQ(l.label->buddy(), l.buddy);
    }
    for (QLabel* wrapped : {form.labelTrackNameFormat_2, form.label, form.label_7}) {
        EXPECT_TRUE(wrapped->wordWrap());
        // Plain text keeps the label from guessing that its contents are markup.
        EXPECT_EQ(wrapped->textFormat(), Qt::PlainText);
    }

    // The FAQ link shows its whole address and opens in the browser.
    EXPECT_TRUE(form.label_2->openExternalLinks());
    // The target and the visible text are checked apart, because a link can show one address and
    // open another.
    EXPECT_TRUE(form.label_2->text().contains(
        "<a href=\"" FRAMELACE_WEB_ORIGIN "/faq.html#mp3encoder_lame\">"));
    EXPECT_TRUE(form.label_2->text().contains(">" FRAMELACE_WEB_ORIGIN "/faq.html#mp3encoder_lame</span></a>"));

    // The sliders count tenths of a second, so the block slider covers 0.1 to 5 s and the page
    // slider 1 to 50 s. These are the form's own limits; a larger typed value can raise the
    // maximum, as the tests of the seconds fields show.
    const struct
    {
        QAbstractSlider* control;
        int minimum, maximum;
    } ranges[] = {
        {form.horizontalSliderFrameBlockTime, 1, 50},
        {form.horizontalSliderFramePageTime, 10, 500},
    };
    for (const auto& r : ranges) {
        EXPECT_EQ(r.control->minimum(), r.minimum);
        EXPECT_EQ(r.control->maximum(), r.maximum);
        EXPECT_EQ(r.control->orientation(), Qt::Horizontal);
    }
    const struct
    {
        QSpinBox* spinBox;
        int minimum, maximum;
    } spinBoxes[] = {
        {form.spinBoxHZoom, 1, 16},
        {form.spinBoxDisplayOffset, 0, 100},
        {form.spinBoxVolIncDec, 1, 40},
        {form.spinBoxVolFade, 1, 40},
    };
    for (const auto& s : spinBoxes) {
        EXPECT_EQ(s.spinBox->minimum(), s.minimum);
        EXPECT_EQ(s.spinBox->maximum(), s.maximum);
    }

    dialog.show();
    // Widths are settled by the layout when the window appears, so they are read only after this.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(form.lineEditFrameBlockTime->width(), 60);
    EXPECT_EQ(form.lineEditFramePageTime->width(), 60);
    // Labels on a hidden tab page may not have been laid out yet, so the page is brought to the
    // front first.
    form.tabWidgetAppearance->setCurrentWidget(form.tabVolumeChange);
    EXPECT_GE(form.labelDbIncDec->width(), 50);
    EXPECT_GE(form.labelDbFade->width(), 50);
    EXPECT_NE(dialog.findChild<QSizeGrip*>(), nullptr);
}

// A step is worth about 1.505 dB, a quarter of a doubling in amplitude: 4 steps give 6.02 and 40
// give 60.2, where an even 1.5 would give 60.0. The number is padded to six characters, so the
// labels do not jump in width as it grows.
TEST_F(OxOptionsTest, DbLabelsFollowTheVolumeSteps)
{
    const struct
    {
        int steps;
        QString text;
    } cases[] = {
        {1, "   1.5 dB"},
        {4, "   6.0 dB"},
        {8, "  12.0 dB"},
        {40, "  60.2 dB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(getdBTextString(c.steps), c.text) << c.steps;

    OxOptions dialog(nullptr);
    const Ui::OxOptions& form = *dialog.GetForm();
    // Filled at construction from the spin boxes' own values.
    EXPECT_EQ(form.labelDbIncDec->text(), "   1.5 dB");
    EXPECT_EQ(form.labelDbFade->text(), "   1.5 dB");
    dialog.show();
    form.tabWidgetAppearance->setCurrentWidget(form.tabVolumeChange);
    const std::vector<std::pair<QSpinBox*, QLabel*>> rows = {
        {form.spinBoxVolIncDec, form.labelDbIncDec},
        {form.spinBoxVolFade, form.labelDbFade},
    };
    for (const auto& [spinBox, label] : rows) {
        for (const auto& c : cases) {
            SCOPED_TRACE(spinBox->objectName().toStdString() + " " + std::to_string(c.steps));
            spinBox->setFocus();
            // Selects the old number so that the typed one replaces it. Typing 40 passes through
            // 4, and the label must end on the last value.
            QTest::keyClick(spinBox, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(spinBox, QString::number(c.steps));
            EXPECT_EQ(spinBox->value(), c.steps);
            EXPECT_EQ(label->text(), c.text);
        }
        // The arrow key steps as well.
        QTest::keyClick(spinBox, Qt::Key_Down);
        // The last row left the box at 40, so one step down gives 39.
        EXPECT_EQ(label->text(), getdBTextString(39));
    }
    // Each label follows its own spin box only.
    EXPECT_EQ(form.spinBoxVolIncDec->value(), 39);
    // Changes the fade box alone. The other label must keep its 39 steps, which it would not if
    // both labels were tied to one box.
    form.spinBoxVolFade->setValue(4);
    EXPECT_EQ(form.labelDbIncDec->text(), getdBTextString(39));
}

// One action on a seconds field.
struct Entry
{
    // Pasted replaces the whole text in one change. TypedAfter adds keys at the cursor, one change
    // for each, so the slider also meets the numbers in between.
    enum How { Pasted, TypedAfter } how;
    QString text;
};

// Covers the way from field to slider. The slider gets the seconds times ten, cut to a whole
// number: 3.25 becomes 32. If that is above the maximum, the maximum grows with it, so 7 gives 70
// of 70. It returns to the form's limit once a value fits that again: 3 after 7 gives 30 of 50,
// but 55 after 60 keeps 600.
TEST_F(OxOptionsTest, SecondsFieldsMoveTheirSlidersAndReadBack)
{
    const struct
    {
        // Selects the page field and its slider; false selects the block field.
        bool page;
        std::vector<Entry> entries;
        QString shown;
        int sliderValue;
        // The largest usable count is INT_MAX, reached by 214748364.7 s. One tenth more would not
        // fit an int, so that row expects both slider and range to stay as they were.
        int sliderMaximum;
        // What the getter must return. It follows the field's text and not the slider: with 0.55
        // typed the slider stands at 5, yet 0.55 is read back. Text that gives no finite number
        // reads as 0.
        double secs;
    } cases[] = {
        {false, {{Entry::Pasted, "7"}}, "7", 70, 70, 7},
        {false, {{Entry::Pasted, "7"}, {Entry::Pasted, "3"}}, "3", 30, 50, 3},
        {false, {{Entry::Pasted, "60"}, {Entry::Pasted, "55"}}, "55", 550, 600, 55},
        {false, {{Entry::Pasted, "2.5"}}, "2.5", 25, 50, 2.5},
        // Half a tenth truncates to none: the slider stays.
        {false, {{Entry::Pasted, "2"}, {Entry::Pasted, "0.05"}}, "0.05", 20, 50, 0.05},
        {false, {{Entry::Pasted, "0.5"}, {Entry::TypedAfter, "5"}}, "0.55", 5, 50, 0.55},
        {false, {{Entry::Pasted, "2"}, {Entry::Pasted, "-3"}}, "-3", 20, 50, -3},
        {false, {{Entry::Pasted, "2"}, {Entry::Pasted, " 4 "}}, " 4 ", 40, 50, 4},
        // No number: the slider stays and the field reads as 0.
        {false, {{Entry::Pasted, "2"}, {Entry::Pasted, "abc"}}, "abc", 20, 50, 0},
        {false, {{Entry::Pasted, "2"}, {Entry::Pasted, ""}}, "", 20, 50, 0},
        {false, {{Entry::Pasted, "2"}, {Entry::Pasted, "1,5"}}, "1,5", 20, 50, 0},
        {false, {{Entry::Pasted, "2"}, {Entry::Pasted, "inf"}}, "inf", 20, 50, 0},
        {false, {{Entry::Pasted, "2"}, {Entry::Pasted, "-inf"}}, "-inf", 20, 50, 0},
        {false, {{Entry::Pasted, "2"}, {Entry::Pasted, "nan"}}, "nan", 20, 50, 0},
        {false, {{Entry::Pasted, "2"}, {Entry::Pasted, "1e400"}}, "1e400", 20, 50, 0},
        // More tenths than the slider holds: the slider stays, the number reads back.
        {false, {{Entry::Pasted, "2"}, {Entry::Pasted, "1e10"}}, "1e10", 20, 50, 1e10},
        {false, {{Entry::Pasted, "2"}, {Entry::Pasted, "214748364.8"}}, "214748364.8", 20, 50, 214748364.8},
        {false, {{Entry::Pasted, "2"}, {Entry::Pasted, "1e308"}}, "1e308", 20, 50, 1e308},
        // The largest count it holds.
        {false, {{Entry::Pasted, "214748364.7"}}, "214748364.7", INT_MAX, INT_MAX, 214748364.7},
        // Typed key by key, each step moving the slider on.
        {false, {{Entry::Pasted, ""}, {Entry::TypedAfter, "12.5"}}, "12.5", 125, 125, 12.5},
        {true, {{Entry::Pasted, "7"}}, "7", 70, 500, 7},
        {true, {{Entry::Pasted, "60"}}, "60", 600, 600, 60},
        {true, {{Entry::Pasted, "60"}, {Entry::Pasted, "3"}}, "3", 30, 500, 3},
        // Below the slider's minimum the slider stops at its floor; the field
        // keeps the value.
        {true, {{Entry::Pasted, "3"}, {Entry::Pasted, "0.5"}}, "0.5", 10, 500, 0.5},
        // A typed value is never rewritten from the slider, pasted or typed.
        {false, {{Entry::Pasted, "0.55"}}, "0.55", 5, 50, 0.55},
        {false, {{Entry::Pasted, "7"}, {Entry::Pasted, "3.25"}}, "3.25", 32, 50, 3.25},
        {false, {{Entry::Pasted, ""}, {Entry::TypedAfter, ".5"}}, ".5", 5, 50, 0.5},
        {false, {{Entry::Pasted, ""}, {Entry::TypedAfter, "07"}}, "07", 70, 70, 7},
        {true, {{Entry::Pasted, "3"}, {Entry::Pasted, "nan"}}, "nan", 30, 500, 0},
    };
    for (const auto& c : cases) {
        std::string trace = c.page ? "page" : "block";
        for (const Entry& e : c.entries)
            trace += (e.how == Entry::Pasted ? " paste \"" : " type \"") + e.text.toStdString() + "\"";
        SCOPED_TRACE(trace);
        // A new dialog for each row, because a range widened by one row would otherwise carry over
        // into the next.
        OxOptions dialog(nullptr);
        const Ui::OxOptions& form = *dialog.GetForm();
        QLineEdit* field = c.page ? form.lineEditFramePageTime : form.lineEditFrameBlockTime;
        QSlider* slider = c.page ? form.horizontalSliderFramePageTime : form.horizontalSliderFrameBlockTime;
        dialog.show();
        for (const Entry& e : c.entries) {
            if (e.how == Entry::Pasted)
                Paste(field, e.text);
            else
                QTest::keyClicks(field, e.text);
        }
        // The field must still hold exactly what was entered. If moving the slider wrote back to
        // the field, 3.25 would turn into 3.2 while the user was typing.
        EXPECT_EQ(field->text(), c.shown);
        EXPECT_EQ(slider->value(), c.sliderValue);
        EXPECT_EQ(slider->maximum(), c.sliderMaximum);
        EXPECT_EQ(c.page ? dialog.GetPageNavigateSecs() : dialog.GetBlockNavigateSecs(), c.secs);
        // The other field is left alone.
        EXPECT_EQ((c.page ? form.lineEditFrameBlockTime : form.lineEditFramePageTime)->text(), "");
    }
}

// Covers the opposite way: when the user moves the slider, the field is rewritten from it in
// tenths. The finer value typed before is then lost, as 0.55 puts the slider at 5 and one step
// right shows 0.6.
TEST_F(OxOptionsTest, SliderMovesRewriteTheirField)
{
    const struct
    {
        bool page;
        // Pasted first to place the slider; 3 puts it at 30, from which the key then moves it.
        QString before;
        Qt::Key key;
        int sliderValue;
        QString shown;
    } cases[] = {
        {false, "3", Qt::Key_Right, 31, "3.1"},
        {false, "3", Qt::Key_Left, 29, "2.9"},
        {false, "3", Qt::Key_End, 50, "5"},
        {false, "3", Qt::Key_Home, 1, "0.1"},
        // A widened range stays until a value within the form's range is typed.
        {false, "7", Qt::Key_End, 70, "7"},
        {false, "7", Qt::Key_Left, 69, "6.9"},
        {false, "0.55", Qt::Key_Right, 6, "0.6"},
        {true, "5", Qt::Key_PageUp, 60, "6"},
        {true, "5", Qt::Key_Home, 10, "1"},
        {true, "5", Qt::Key_End, 500, "50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.page ? "page " : "block ") + c.before.toStdString() + " key " +
                     std::to_string(c.key));
        OxOptions dialog(nullptr);
        const Ui::OxOptions& form = *dialog.GetForm();
        QLineEdit* field = c.page ? form.lineEditFramePageTime : form.lineEditFrameBlockTime;
        QSlider* slider = c.page ? form.horizontalSliderFramePageTime : form.horizontalSliderFrameBlockTime;
        dialog.show();
        Paste(field, c.before);
        // The slider needs the focus so that the key moves it and not the cursor in the field.
        slider->setFocus();
        QTest::keyClick(slider, c.key);
        EXPECT_EQ(slider->value(), c.sliderValue);
        EXPECT_EQ(field->text(), c.shown);
        // Compared with a tolerance, since the getter parses the field's text while the expected
        // value comes from a division by ten.
        EXPECT_DOUBLE_EQ(c.page ? dialog.GetPageNavigateSecs() : dialog.GetBlockNavigateSecs(), c.sliderValue / 10.0);
    }
}

// The setter writes the number into the field with six significant digits, and the slider and the
// getter then follow that text. So 1234567 is shown as 1.23457e+06, reads back as 1234570 and puts
// the slider at 12345700. A value that rounds to no tenth, is negative or is not finite leaves the
// slider where it was.
TEST_F(OxOptionsTest, SetSecondsShowsThemLikePrintfG)
{
    const struct
    {
        double secs;
        QString shown;
        int sliderValue; // the block slider; it starts at its minimum, 1
        // Differs from secs where the six digits cut the number, as in 12.3457, and is 0 where the
        // text is not a finite number.
        double readBack;
    } cases[] = {
        {0.5, "0.5", 5, 0.5},
        // What the caller filled in reads back unchanged.
        {0.55, "0.55", 5, 0.55},
        {5.0, "5", 50, 5},
        {12.3456789, "12.3457", 123, 12.3457},
        {0.05, "0.05", 1, 0.05},
        {1e-5, "1e-05", 1, 1e-5},
        {1234567, "1.23457e+06", 12345700, 1234570},
        {-2, "-2", 1, -2},
        {std::nan(""), "nan", 1, 0},
        {HUGE_VAL, "inf", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        OxOptions dialog(nullptr);
        const Ui::OxOptions& form = *dialog.GetForm();
        dialog.SetBlockNavigateSecs(c.secs);
        EXPECT_EQ(form.lineEditFrameBlockTime->text(), c.shown);
        EXPECT_EQ(form.horizontalSliderFrameBlockTime->value(), c.sliderValue);
        EXPECT_EQ(dialog.GetBlockNavigateSecs(), c.readBack);

        dialog.SetPageNavigateSecs(c.secs);
        EXPECT_EQ(form.lineEditFramePageTime->text(), c.shown);
        // The page slider cannot go below 10. It starts there and also stops there when a smaller
        // count arrives, such as 5 for 0.5 s.
        EXPECT_EQ(form.horizontalSliderFramePageTime->value(), std::max(c.sliderValue, 10));
        EXPECT_EQ(dialog.GetPageNavigateSecs(), c.readBack);
    }
}

// OK tests the text exactly as typed: a space before or after the path makes it a file that does
// not exist. A link to a file counts as a file and is stored under its own name, while a folder or
// a link to one is refused. After a refusal the dialog stays open with the text untouched.
TEST_F(OxOptionsTest, OkStoresOnlyAnEmptyOrExistingFileAsLameLocation)
{
    const QString link = dir.filePath("lame-link");
    ASSERT_TRUE(QFile::link(lib, link));
    const QString folderLink = dir.filePath("folder-link");
    ASSERT_TRUE(QFile::link(dir.path(), folderLink));

    // A value that no row types, so what is stored afterwards shows whether OK wrote anything.
    const QString before = "/previously/stored";
    const struct
    {
        QString typed;
        bool warns;
        bool byReturn; // Return in the field rather than a click on OK
    } cases[] = {
        {"", false, false},
        {lib, false, false},
        {lib, false, true},
        {link, false, false},
        {dir.filePath("missing"), true, false},
        {lib + " ", true, false},
        {" " + lib, true, false},
        {dir.path(), true, false},
        {dir.path() + "/", true, true},
        {folderLink, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.typed.toStdString() + "\"" + (c.byReturn ? " Return" : ""));
        // Must come before the dialog is made, because the field is filled from this setting
        // during construction.
        QSettings().setValue(LameAppLocation, before);
        bool stayedOpen = false;
        OxOptions dialog(nullptr);
        QLineEdit* field = dialog.GetForm()->lineEditLameApp;
        EXPECT_EQ(field->text(), before);
        MessageBoxAnswerer boxes({QMessageBox::Ok});
        const int result = ExecAndAnswer(dialog, [&](QDialog&) {
            // Brings the page with the field to the front, as a user would have to before typing
            // there.
            dialog.GetForm()->tabWidgetAppearance->setCurrentWidget(dialog.GetForm()->tabRecording);
            Paste(field, c.typed);
            if (c.byReturn)
                QTest::keyClick(field, Qt::Key_Return);
            else
                Click(dialog, QDialogButtonBox::Ok);
            // Noted inside the callback, because after exec() has returned the dialog is closed in
            // either case.
            stayedOpen = dialog.isVisible();
            if (stayedOpen) {
                EXPECT_EQ(field->text(), c.typed);
                EXPECT_EQ(QSettings().value(LameAppLocation).toString(), before);
                // A refused OK leaves the dialog running, so Cancel is needed for exec() to
                // return. This is also why the rows that warn end with Rejected.
                Click(dialog, QDialogButtonBox::Cancel);
            }
        });
        if (c.warns) {
            // Asserted before the first element is used; a missing warning would otherwise read
            // past an empty vector.
            ASSERT_EQ(boxes.shown.size(), 1u);
            const MessageBoxAnswerer::Shown& box = boxes.shown[0];
            EXPECT_EQ(box.title, "Framelace");
            EXPECT_EQ(box.text, "The LAME command line application was not found.\nPlease specify the correct location.");
            EXPECT_EQ(box.icon, QMessageBox::Warning);
            EXPECT_EQ(box.buttons, QMessageBox::Ok);
            EXPECT_EQ(box.parent, &dialog);
            EXPECT_TRUE(box.modal);
            EXPECT_TRUE(stayedOpen);
            EXPECT_EQ(result, QDialog::Rejected);
            EXPECT_EQ(QSettings().value(LameAppLocation).toString(), before);
        } else {
            EXPECT_TRUE(boxes.shown.empty());
            EXPECT_FALSE(stayedOpen);
            EXPECT_EQ(result, QDialog::Accepted);
            EXPECT_EQ(QSettings().value(LameAppLocation).toString(), c.typed);
        }
    }
}

// The field's text is trimmed for the starting place, and a blank one falls back to the usual
// library path. A relative name is taken from the current folder, and ".." steps are resolved. The
// field changes only if the chosen file exists, so cancelling or naming a missing file leaves it
// as it was.
TEST_F(OxOptionsTest, BrowseStartsAtTheTrimmedLocationAndTakesAnExistingFile)
{
    const struct
    {
        QString before;
        QString start;
        QString chosen; // empty: cancelled
        QString after;
    } cases[] = {
        {"", "/usr/lib/x86_64-linux-gnu/libmp3lame.so.0", lib, lib},
        {"   ", "/usr/lib/x86_64-linux-gnu/libmp3lame.so.0", lib, lib},
        {" " + lib + " ", lib, lib, lib},
        {"lame", QDir::current().absoluteFilePath("lame"), lib, lib},
        {"/opt/lame/../bin/lame", "/opt/bin/lame", lib, lib},
        {"/usr/bin/lame", "/usr/bin/lame", "", "/usr/bin/lame"},
        {"/usr/bin/lame", "/usr/bin/lame", dir.filePath("gone"), "/usr/bin/lame"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.before.toStdString() + "\"");
        OxOptions dialog(nullptr);
        QLineEdit* field = dialog.GetForm()->lineEditLameApp;
        field->setText(c.before);
        int calls = 0;
        // Stands in for the system's file dialog, which would block the test. It refers to this
        // row's variables and is replaced on the next pass, and TearDown() removes the last one.
        OxOptions::SetOpenFileName([&](QWidget* parent, const QString& caption, const QString& start,
                                       const QString& filter, QFileDialog::Options options) {
            ++calls;
            EXPECT_EQ(parent, &dialog);
            EXPECT_EQ(caption, "Browse for lame application");
            EXPECT_EQ(start, c.start);
            EXPECT_EQ(filter, "");
            // Keeps a chosen link as the link itself. A library name is often a link to a file
            // with a longer version number, and following it would store a name that the next
            // update removes.
            EXPECT_EQ(options, QFileDialog::DontResolveSymlinks);
            return c.chosen;
        });
        dialog.show();
        dialog.GetForm()->tabWidgetAppearance->setCurrentWidget(dialog.GetForm()->tabRecording);
        QTest::mouseClick(dialog.GetForm()->pushButtonBrowse, Qt::LeftButton);
        // Shows that the checks inside the replacement really ran, and only once.
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(field->text(), c.after);
        // Browse stores nothing by itself.
        EXPECT_FALSE(QSettings().contains(LameAppLocation));
    }
}

TEST_F(OxOptionsTest, BrowseUsesTheFileDialogByDefault)
{
    OxOptions dialog(nullptr);
    // The file need not exist; its folder decides where the file dialog opens.
    dialog.GetForm()->lineEditLameApp->setText(dir.filePath("other"));
    dialog.show();
    dialog.GetForm()->tabWidgetAppearance->setCurrentWidget(dialog.GetForm()->tabRecording);
    QString title, directory;
    // This and the flag below start at values other than the expected ones, so a file dialog that
    // never appears fails the checks.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    bool dontResolveSymlinks = false;
    // Watches for the file dialog and answers it as the user would: types
    // the file's name and presses Return.
    QTimer poll;
    // The click on Browse does not return while the file dialog is open. The timer fires inside
    // that dialog's own event loop and can answer it from there; until it is up,
    // activeModalWidget() gives no file dialog and the lambda just returns.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!files)
            return;
        // Stopped before any key is sent, so that a second tick cannot start answering while the
        // first is still at it.
        poll.stop();
        title = files->windowTitle();
        directory = files->directory().absolutePath();
        mode = files->fileMode();
        dontResolveSymlinks = files->testOption(QFileDialog::DontResolveSymlinks);
        // The object name that Qt's own file dialog gives its name field; a native dialog has no
        // such child.
        auto* name = files->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        // Selects whatever name the dialog put there, so the typed one replaces it.
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(name, "libmp3lame.so.0");
        QTest::keyClick(name, Qt::Key_Return);
    });
    poll.start(5);
    // Returns only after the timer has answered the file dialog, so the values collected there are
    // ready for the checks below.
    QTest::mouseClick(dialog.GetForm()->pushButtonBrowse, Qt::LeftButton);
    EXPECT_EQ(title, "Browse for lame application");
    EXPECT_EQ(directory, QDir(dir.path()).absolutePath());
    EXPECT_EQ(mode, QFileDialog::ExistingFile);
    EXPECT_TRUE(dontResolveSymlinks);
    EXPECT_EQ(dialog.GetForm()->lineEditLameApp->text(), lib);
}

// The open tab is remembered however the dialog ends, unlike the other settings, which Cancel
// leaves alone. Each row picks a tab other than the one stored by the row before, so a dialog that
// stored nothing would fail.
TEST_F(OxOptionsTest, TabOpenAtTheEndIsShownNextTime)
{
    enum Close { Ok, Cancel, Escape };
    const struct
    {
        int tab;
        Close close;
        const char* name;
    } cases[] = {
        {3, Ok, "OK"}, {4, Cancel, "Cancel"}, {1, Escape, "Escape"}, {0, Ok, "OK"}, {2, Cancel, "Cancel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("tab " + std::to_string(c.tab) + " closed by " + c.name);
        {
            // The inner block destroys this dialog before the setting is read, so the next one
            // starts with the first one gone.
            OxOptions dialog(nullptr);
            ExecAndAnswer(dialog, [&](QDialog&) {
                QTabBar* bar = dialog.GetForm()->tabWidgetAppearance->tabBar();
                // Clicks the middle of the tab itself, since setting the index in code would skip
                // what the user does.
                QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(c.tab).center());
                ASSERT_EQ(dialog.GetForm()->tabWidgetAppearance->currentIndex(), c.tab);
                if (c.close == Ok)
                    Click(dialog, QDialogButtonBox::Ok);
                else if (c.close == Cancel)
                    Click(dialog, QDialogButtonBox::Cancel);
                else
                    QTest::keyClick(&dialog, Qt::Key_Escape);
                EXPECT_FALSE(dialog.isVisible());
            });
        }
        EXPECT_EQ(QSettings().value(CurrentTabIndex).toInt(), c.tab);
        OxOptions next(nullptr);
        EXPECT_EQ(next.GetForm()->tabWidgetAppearance->currentIndex(), c.tab);
    }

    // A stored index that names no tab opens the first.
    for (int stored : {-1, 5, 99}) {
        // The tabs are numbered 0 to 4, so 5 is the first index past the end and -1 the last
        // before the start.
        QSettings().setValue(CurrentTabIndex, stored);
        OxOptions dialog(nullptr);
        EXPECT_EQ(dialog.GetForm()->tabWidgetAppearance->currentIndex(), 0) << stored;
    }
}

// The button only sets a flag in the dialog and touches no setting. The flag stays set even after
// Cancel, so a caller must look at the result of exec() as well before acting on it.
TEST_F(OxOptionsTest, ResetWarningsOnlyRecordsTheRequest)
{
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "OK" : "Cancel");
        QSettings().clear();
        // A notice the user has turned off; it would vanish or change if the dialog did the reset
        // itself.
        QSettings().setValue("Warnings/ShowSaveProjWarnDlg", false);
        OxOptions dialog(nullptr);
        const int result = ExecAndAnswer(dialog, [&](QDialog&) {
            EXPECT_FALSE(dialog.GetResetAllWarnings());
            QTest::mouseClick(dialog.GetForm()->pushButtonResetAllWarnings, Qt::LeftButton);
            // The button must not close the dialog, which would take away the choice between OK
            // and Cancel.
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_TRUE(dialog.GetResetAllWarnings());
            Click(dialog, accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
        });
        EXPECT_EQ(result, accept ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_TRUE(dialog.GetResetAllWarnings());
        // Removing the warnings is the caller's, and only after OK.
        EXPECT_EQ(QSettings().value("Warnings/ShowSaveProjWarnDlg"), false);
    }
}

TEST_F(OxOptionsTest, ResetButtonRestoresTheTrackNamingFormat)
{
    OxOptions dialog(nullptr);
    const Ui::OxOptions& form = *dialog.GetForm();
    dialog.show();
    form.tabWidgetAppearance->setCurrentWidget(form.tabTracks);
    form.lineEditTrackNameFormat->setFocus();
    // The result holds nothing but the typed text, so the field is empty in a dialog whose caller
    // has not filled it.
    QTest::keyClicks(form.lineEditTrackNameFormat, "%A - %T");
    EXPECT_EQ(form.lineEditTrackNameFormat->text(), "%A - %T");
    QTest::mouseClick(form.pushButton, Qt::LeftButton);
    // The default puts the track number before the title. It comes from the dialog itself and not
    // from the settings, so the button works whatever was stored.
    EXPECT_EQ(form.lineEditTrackNameFormat->text(), "%0N %T");
}

TEST_F(OxOptionsTest, CancelStoresNothingButTheTab)
{
    QSettings().setValue(LameAppLocation, "");
    OxOptions dialog(nullptr);
    const int result = ExecAndAnswer(dialog, [&](QDialog&) {
        // A location that OK would store.
        Paste(dialog.GetForm()->lineEditLameApp, QCoreApplication::applicationFilePath());
        Click(dialog, QDialogButtonBox::Cancel);
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(QSettings().value(LameAppLocation).toString(), "");
}

} // namespace
