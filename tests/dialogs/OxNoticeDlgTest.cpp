// The notices as a user meets them: title and message, the check box that
// re-wraps with the dialog's shape, and the do-not-show-again answer however
// the notice is closed.
#include "DialogTestTools.h"
#include "OxConvertWarnDlg.h"
#include "OxHeAacWarningDlg.h"
#include "OxLameInstallDlg.h"
#include "OxMacMusicWarning.h"
#include "OxSaveProjWarnDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest/QTest>

#include <functional>
#include <memory>

namespace {

// One row of the table that drives most tests below. Two fields sort the notices into kinds:
// closeButton tells the ones with a check box from the one with OK and Cancel, and selfStoredKey
// tells who saves the answer. A row with a closeButton needs either a selfStoredKey or a
// doNotShowAgain function, since the closing test calls the latter whenever the key is empty.
struct Notice
{
    // Serves as the trace text and is also the object name that the dialog must carry.
    const char* name;
    // Gives a new dialog without a parent; the caller must delete it or set it to delete itself.
    std::function<QDialog*()> make;
    QString title;
    const char* messageLabel;
    // As the user reads them; "" for an empty paragraph that spaces the text.
    QStringList paragraphs;
    // Null for the HE-AAC warning, which has OK and Cancel.
    const char* closeButton;
    // The key the notice clears itself when closed ticked; empty when its
    // caller does.
    QString selfStoredKey;
    // How its caller reads the box; null when the notice stores the answer.
    std::function<bool(QDialog*)> doNotShowAgain;
};

// Built on the first call and kept, so references to its rows stay valid for the whole run. No
// dialog is made here, only the functions that make them, so QApplication is not needed to build
// the table.
const std::vector<Notice>& Notices()
{
    static const std::vector<Notice> notices = {
        {"OxConvertWarnDlg",
         [] { return new OxConvertWarnDlg(nullptr); },
         "Framelace Convert Message",
         "labelConvertWarning",
         {"Important: Converting 'Framelace' edited audio allows you to save changes to the pitch and tempo "
          "playback permanently in a new file if there are any. It also allows you to change the audio format "
          "to MP3, AAC or WAV with different compression settings.",
          "",
          "Since this involves recompressing the audio, this will involve some loss in audio quality with the "
          "trade-off of having your converted audio playback in any compatible audio player or device.",
          "",
          "However, if you do not need to change the playback pitch or tempo or any of the encoded settings then "
          "it is recommended that you use one of the Export options to save your edited audio without any "
          "quality loss."},
         "pushButtonClose",
         "Warnings/ShowConvertWarnDlg",
         nullptr},
        {"OxSaveProjWarnDlg",
         [] { return new OxSaveProjWarnDlg(nullptr); },
         "Framelace Project Message",
         "labelSaveProjWarning",
         {"Important: 'Framelace' project (*.flxproj) files do NOT contain any audio data.",
          "",
          "When you save a 'Framelace' project file it will only contain references to the original audio files "
          "that you have added to a project and a list of edits that you have made to them.",
          "",
          "'Framelace' project files cannot normally be opened by other programs. You must export or convert your "
          "edits to standard MP3 or AAC files using one of the 'File | Export...' or 'File | Convert...' commands "
          "for other programs or portable music players to be able to read your edits."},
         "pushButtonClose",
         "Warnings/ShowSaveProjWarnDlg",
         nullptr},
        {"OxLameInstallDlg",
         [] { return new OxLameInstallDlg(nullptr); },
         "LAME Encoder Configuration",
         "labelInstallLame",
         {"Important: the LAME MP3 encoder has not been configured.",
          "",
          "If you wish to use the LAME MP3 encoder in the Record dialog then you must download, install and "
          "configure LAME for your computer first.",
          "Instructions on how to do this are in the Preferences dialog under the Recordings tab.",
          "You can however continue to use the built-in AAC encoder to record your audio if this suits you needs."},
         "pushButtonClose",
         "",
         [](QDialog* d) { return static_cast<OxLameInstallDlg*>(d)->getDoNotShowAgain(); }},
        {"OxMacMusicWarning",
         [] { return new OxMacMusicWarning(nullptr); },
         "macOS Sandboxing",
         "labelSaveProjWarning",
         {"Warning: for the best sandboxing compatibility it is recommended that all 'Framelace' projects "
          "(*.flxproj) files and audio files are stored under your Music folder.",
          "",
          "If you wish to copy or move your audio files and 'Framelace' projects to you Music folder then this can "
          "be done if their relative file paths are kept. Please see the online FAQ using the link below for more "
          "information on how to do this."},
         "pushButtonClose_3",
         "",
         [](QDialog* d) { return static_cast<OxMacMusicWarning*>(d)->getDoNotShowAgain(); }},
        {"OxHeAacWarningDlg",
         [] { return new OxHeAacWarningDlg(nullptr); },
         "HE-AAC File Support",
         "labelSaveProjWarning",
         {"Warning: the file that you have opened is not fully compatible with 'Framelace'. It is either HE-AAC v1 "
          "or HE-AAC v2 which are not currently supported.",
          "If you wish to continue editing this file then you can do so but exporting the file, a selection or "
          "tracks will result in downgrading the file to the AAC LC format with some loss in quality.",
          "Press OK to continue editing this file or Cancel to abort editing."},
         nullptr,
         "",
         nullptr},
    };
    return notices;
}

// The paragraphs of a rich-text label as the user reads them.
QStringList Paragraphs(const QLabel* label)
{
    // Splits the label's HTML into its text blocks. Line separators inside a block are removed and
    // runs of white space shrink to one space, so the expected texts need not follow how the
    // markup is wrapped. A block holding only a separator becomes "", which is how the spacing
    // paragraphs appear in the table.
    QTextDocument document;
    document.setHtml(label->text());
    QStringList paragraphs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        paragraphs << block.text().remove(QChar::LineSeparator).simplified();
    return paragraphs;
}

// Where a key press goes: the widget with the focus, else the dialog.
QWidget* KeyTarget(QDialog* dialog)
{
    // A dialog may have no focus widget, for instance before a child has been given the focus. A
    // key that the focused child ignores travels up to the dialog, so Escape works from either
    // start.
    return dialog->focusWidget() ? dialog->focusWidget() : dialog;
}

// The two wordings differ only in the line break. They live as long as the program, which lets the
// shape table below hold references to them.
const QString OneLine = QStringLiteral("&Do not show this warning again");
const QString TwoLines = QStringLiteral("&Do not show this\nwarning again");

using NoticeDlgTest = DialogTest;

TEST_F(NoticeDlgTest, ShowTheirTitleMessageAndButtons)
{
    for (const Notice& notice : Notices()) {
        SCOPED_TRACE(notice.name);
        // The dialog is never shown here, so what is checked is its state straight after
        // construction.
        std::unique_ptr<QDialog> dialog(notice.make());
        EXPECT_EQ(dialog->objectName(), notice.name);
        EXPECT_EQ(dialog->windowTitle(), notice.title);
        auto* message = dialog->findChild<QLabel*>(notice.messageLabel);
        // A failed ASSERT ends the whole test, so the remaining notices are then not checked;
        // going on would use a null pointer.
        ASSERT_TRUE(message);
        EXPECT_EQ(Paragraphs(message), notice.paragraphs);
        EXPECT_TRUE(message->wordWrap());
        // font() gives the family that was asked for, not the one the system substitutes, so
        // Verdana need not be installed.
        EXPECT_EQ(message->font().family(), "Verdana");
        if (notice.closeButton) {
            auto* box = dialog->findChild<QCheckBox*>("checkBoxDontShowAgain");
            ASSERT_TRUE(box);
            // The box starts with the two-line text; the one-line text comes only once the dialog
            // has been shown at a wide shape.
            EXPECT_EQ(box->text(), TwoLines);
            EXPECT_FALSE(box->isChecked());
            auto* close = dialog->findChild<QPushButton*>(notice.closeButton);
            ASSERT_TRUE(close);
            EXPECT_EQ(close->text(), "&Close");
        } else {
            auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
            ASSERT_TRUE(buttons);
            // Compares the whole set, so an extra button fails as well as a missing one.
            EXPECT_EQ(buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
            EXPECT_FALSE(dialog->findChild<QCheckBox*>());
        }
    }
}

TEST_F(NoticeDlgTest, CheckBoxReadsOnOneLineOnlyWhenWiderThanTall)
{
    struct Shape
    {
        int width, height;
        const QString& text;
    };
    // All shapes are applied in turn to the same dialog. The square appears once after a wide
    // shape and once after a tall one and must give two lines both times, so the text depends on
    // the present shape and not on the last one. 701 x 700 shows that a single pixel more in width
    // is enough.
    const Shape shapes[] = {
        {700, 700, TwoLines}, {701, 700, OneLine}, {700, 701, TwoLines},
        {700, 700, TwoLines}, {900, 400, OneLine}, {650, 900, TwoLines},
    };
    for (const Notice& notice : Notices()) {
        if (!notice.closeButton)
            continue;
        SCOPED_TRACE(notice.name);
        std::unique_ptr<QDialog> dialog(notice.make());
        auto* box = dialog->findChild<QCheckBox*>("checkBoxDontShowAgain");
        dialog->show();
        // Lets the pending show and resize events arrive before the text is read.
        QApplication::processEvents();
        // Fitted to its message, a notice opens wider than tall.
        EXPECT_GT(dialog->width(), dialog->height());
        EXPECT_EQ(box->text(), OneLine);
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(QString("%1 x %2").arg(shape.width).arg(shape.height).toStdString());
            dialog->resize(shape.width, shape.height);
            QApplication::processEvents();
            // The layout could refuse a size below its minimum. The text would then be judged
            // against a shape the dialog does not have, so the size is asserted first.
            ASSERT_EQ(dialog->size(), QSize(shape.width, shape.height));
            EXPECT_EQ(box->text(), shape.text);
        }
    }
}

enum class CloseBy { CloseButton, Escape, WindowClose };

// Closes a notice as the user would.
void Close(QDialog* dialog, const Notice& notice, CloseBy how)
{
    // The dialog may be deleted soon after this, when it was run with delete-on-close, so callers
    // must not use their raw pointer afterwards. The CloseButton way needs a notice with a
    // closeButton.
    switch (how) {
    case CloseBy::CloseButton:
        QTest::mouseClick(dialog->findChild<QPushButton*>(notice.closeButton), Qt::LeftButton);
        break;
    case CloseBy::Escape:
        QTest::keyClick(KeyTarget(dialog), Qt::Key_Escape);
        break;
    case CloseBy::WindowClose:
        dialog->close();
        break;
    }
}

TEST_F(NoticeDlgTest, TickedBoxIsHonouredHoweverTheNoticeCloses)
{
    // Only the Close button gives Accepted; Escape and closing the window give Rejected. The tick
    // must count in all three, so a notice cannot save its answer in accept() alone.
    const struct
    {
        CloseBy how;
        const char* name;
        int result;
    } closes[] = {
        {CloseBy::CloseButton, "Close button", QDialog::Accepted},
        {CloseBy::Escape, "Escape", QDialog::Rejected},
        {CloseBy::WindowClose, "window closed", QDialog::Rejected},
    };
    for (const Notice& notice : Notices()) {
        if (!notice.closeButton)
            continue;
        for (const auto& close : closes) {
            for (bool tick : {true, false}) {
                SCOPED_TRACE(std::string(notice.name) + ", " + close.name + (tick ? ", ticked" : ", unticked"));
                // Without this a key stored by the ticked run would still be there for the
                // unticked one.
                QSettings().clear();
                // Run as its callers do: the self-storing ones on the heap,
                // deleted on close; the others as local objects read after
                // exec().
                QPointer<QDialog> dialog(notice.make());
                // Takes ownership only in the caller-read case. In the other case it stays empty,
                // since the dialog deletes itself and a second owner would delete it twice.
                std::unique_ptr<QDialog> local;
                if (notice.selfStoredKey.isEmpty())
                    local.reset(dialog.data());
                else
                    dialog->setAttribute(Qt::WA_DeleteOnClose);
                const int result = ExecAndAnswer(*dialog, [&](QDialog&) {
                    if (tick)
                        QTest::mouseClick(dialog->findChild<QCheckBox*>("checkBoxDontShowAgain"), Qt::LeftButton);
                    // Closing ends exec(), so the box has to be clicked before this.
                    Close(dialog, notice, close.how);
                });
                EXPECT_EQ(result, close.result);
                if (notice.selfStoredKey.isEmpty()) {
                    // The dialog is still alive here because local owns it, so the answer can be
                    // read after exec().
                    EXPECT_EQ(notice.doNotShowAgain(dialog), tick);
                    // Proves that these notices leave the saving to their caller.
                    EXPECT_TRUE(QSettings().allKeys().isEmpty());
                } else {
                    // Delete-on-close has freed the dialog by now, so its answer can be read only
                    // from the settings.
                    EXPECT_TRUE(dialog.isNull());
                    // An unticked box writes nothing: the key keeps its default.
                    EXPECT_EQ(QSettings().contains(notice.selfStoredKey), tick);
                    // The key says whether to show the notice, so its sense is the reverse of the
                    // box: a tick stores false. Reading with a default of true makes an absent key
                    // mean that the notice is shown.
                    EXPECT_EQ(QSettings().value(notice.selfStoredKey, true).toBool(), !tick);
                    EXPECT_EQ(QSettings().allKeys().size(), tick ? 1 : 0);
                }
            }
        }
    }
}

// Caller code can tell going on from aborting by the result alone: OK and Return give Accepted,
// while Cancel, Escape and closing the window give Rejected. The dialog is a local object here, so
// it must not be set to delete itself.
TEST_F(NoticeDlgTest, HeAacWarningLoadsOnlyOnOk)
{
    const struct
    {
        const char* action;
        std::function<void(QDialog*)> act;
        int result;
    } cases[] = {
        {"OK",
         [](QDialog* d) {
             QTest::mouseClick(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
         },
         QDialog::Accepted},
        {"Cancel",
         [](QDialog* d) {
             QTest::mouseClick(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
         },
         QDialog::Rejected},
        {"Return", [](QDialog* d) { QTest::keyClick(KeyTarget(d), Qt::Key_Return); }, QDialog::Accepted},
        {"Escape", [](QDialog* d) { QTest::keyClick(KeyTarget(d), Qt::Key_Escape); }, QDialog::Rejected},
        {"window closed", [](QDialog* d) { d->close(); }, QDialog::Rejected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        OxHeAacWarningDlg dialog(nullptr);
        EXPECT_EQ(ExecAndAnswer(dialog, [&](QDialog&) { c.act(&dialog); }), c.result);
        // This warning has no check box, so it must not leave anything behind in the settings.
        EXPECT_TRUE(QSettings().allKeys().isEmpty());
    }
}

TEST_F(NoticeDlgTest, MusicFolderNoticeLinksToTheFaq)
{
    OxMacMusicWarning dialog(nullptr);
    auto* link = dialog.findChild<QLabel*>("label_2");
    ASSERT_TRUE(link);
    // With this set the label opens the address itself, so the dialog needs no slot for it.
    EXPECT_TRUE(link->openExternalLinks());
    EXPECT_EQ(link->alignment(), Qt::AlignCenter);
    const QString address = QStringLiteral(FRAMELACE_WEB_ORIGIN "/faq.html#mac_sandbox");
    QTextDocument document;
    document.setHtml(link->text());
    EXPECT_EQ(document.toPlainText(), address);
    // The format of the first piece of text in the first block. The plain text equals the address,
    // so that piece belongs to the link, and its format carries the target, the underline and the
    // colour.
    const QTextCharFormat format = document.begin().begin().fragment().charFormat();
    EXPECT_EQ(format.anchorHref(), address);
    EXPECT_TRUE(format.fontUnderline());
    EXPECT_EQ(format.foreground().color(), QColor("#094fd1"));
}

} // namespace
