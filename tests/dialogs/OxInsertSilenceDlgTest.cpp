// The insert-silence dialog as the controller runs it: on the heap, deleted
// on close, its answer reported while exec() still runs.
#include "DialogTestTools.h"
#include "OxFrameSizeInfo.h"
#include "OxInsertSilenceDlg.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QtTest/QTest>

#include <functional>
#include <vector>

namespace {

const char* const LastNumSecs = "Settings/InsertSilenceLastNumSecs";

// Finds the field by its object name, so renaming it in the dialog leaves the callers here with a
// null pointer.
QLineEdit* Field(QDialog* dialog)
{
    return dialog->findChild<QLineEdit*>("lineEditInsSilentSecs");
}

QPushButton* Button(QDialog* dialog, QDialogButtonBox::StandardButton which)
{
    return dialog->findChild<QDialogButtonBox*>("buttonBox")->button(which);
}

struct Outcome
{
    // Starts at neither QDialog::Rejected (0) nor QDialog::Accepted (1), so a result that was not
    // set cannot pass for an answer.
    int result = -1;
    // Every count reported, and whether the dialog was still open then.
    std::vector<qint64> reported;
    // Stays false when nothing is reported, so expecting true also proves that a report came.
    bool openWhenReported = false;
};

// Opens the dialog as the controller does and lets steps act on it.
Outcome RunDialog(OxFrameSizeInfoPtr format, const std::function<void(QDialog*)>& steps)
{
    Outcome run;
    // The dialog has no parent, so only delete-on-close frees it. The QPointer turns null at that
    // moment, which the check after exec() relies on.
    QPointer<OxInsertSilenceDlg> dialog(new OxInsertSilenceDlg(format, nullptr));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A direct connection runs the lambda inside the emit, so isVisible() tells the dialog's state
    // at that very moment. A queued call would arrive later, when the dialog may be hidden or
    // gone.
    QObject::connect(
        dialog, &OxInsertSilenceDlg::insertSilentFrames, dialog,
        [&](qint64 frames) {
            run.reported.push_back(frames);
            run.openWhenReported = dialog && dialog->isVisible();
        },
        Qt::DirectConnection);
    // The dialog is deleted by the time this returns, so what the tests need from it must be
    // copied out in steps.
    run.result = ExecAndAnswer(*dialog, [&](QDialog&) { steps(dialog); });
    EXPECT_TRUE(dialog.isNull());
    return run;
}

using InsertSilenceDlgTest = DialogTest;

TEST_F(InsertSilenceDlgTest, ShowsForm)
{
    OxInsertSilenceDlg dialog(Mp3Format(), nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Insert Silence");
    EXPECT_EQ(dialog.findChild<QGroupBox*>("groupBoxInsertSilence")->title(), "Length of &silence");
    auto* label = dialog.findChild<QLabel*>("label");
    EXPECT_EQ(label->text(), "&Seconds to insert:");
    EXPECT_EQ(label->buddy(), Field(&dialog));
    EXPECT_EQ(Field(&dialog)->width(), 60);
}

// A stored length is offered only if it comes to at least one frame. 38 frames of 1152 samples at
// 44100 Hz last 0.99265 s and show as 0.99. The value just over the limit is still shown, but OK
// stays disabled.
TEST_F(InsertSilenceDlgTest, OffersTheStoredLengthRoundedToHundredths)
{
    const struct
    {
        QVariant stored; // invalid: never stored
        QString shown;
        bool okEnabled;
    } cases[] = {
        {QVariant(), "", false},
        {0.0, "", false},
        // 0.38 frames at 44100 Hz: less than half a frame.
        {0.01, "", false},
        {-2.0, "", false},
        {38 * 1152 / 44100.0, "0.99", true},
        {2.5, "2.5", true},
        {12.345, "12.35", true},
        // The length of 3600 s of whole frames is just over the limit.
        {137813 * 1152 / 44100.0, "3600.01", false},
        // Settings edited by hand.
        {"abc", "", false},
        {"nan", "", false},
        {"inf", "", false},
        {1e300, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        // Drops what the previous row stored; the row without a stored value depends on it.
        QSettings().clear();
        if (c.stored.isValid())
            QSettings().setValue(LastNumSecs, c.stored);
        OxInsertSilenceDlg dialog(Mp3Format(), nullptr);
        EXPECT_EQ(Field(&dialog)->text(), c.shown);
        EXPECT_EQ(Button(&dialog, QDialogButtonBox::Ok)->isEnabled(), c.okEnabled);
    }
}

// The frame count is the typed seconds times the sample rate over the samples per frame, rounded
// to nearest. For MP3, 1 s gives 38.28 and so 38 frames, 0.02 s gives 0.77 and so 1, and 3600 s
// gives 137812.5 and so 137813. A length that rounds to no frame, is negative, is not a finite
// number or exceeds 3600 s disables OK and counts as 0.
TEST_F(InsertSilenceDlgTest, TypedLengthDecidesOkAndTheFramesInserted)
{
    const struct
    {
        const char* format;
        OxFrameSizeInfoPtr (*make)();
        QString typed;
        bool okEnabled;
        qint64 frames;
    } cases[] = {
        {"mp3", Mp3Format, "1", true, 38},
        {"mp3", Mp3Format, "10", true, 383},
        {"mp3", Mp3Format, "0.02", true, 1},
        {"mp3", Mp3Format, "0.01", false, 0},
        {"mp3", Mp3Format, "0", false, 0},
        {"mp3", Mp3Format, "3600", true, 137813},
        {"mp3", Mp3Format, "3600.01", false, 0},
        {"mp3", Mp3Format, "-1", false, 0},
        {"mp3", Mp3Format, "-0.02", false, 0},
        {"mp3", Mp3Format, "abc", false, 0},
        {"mp3", Mp3Format, "nan", false, 0},
        {"mp3", Mp3Format, "inf", false, 0},
        {"mp3", Mp3Format, "-inf", false, 0},
        {"mp3", Mp3Format, "1e400", false, 0},
        {"mp3", Mp3Format, "1e30", false, 0},
        {"aac", AacFormat, "1", true, 47},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " \"" + c.typed.toStdString() + "\"");
        QSettings().clear();
        const OxFrameSizeInfoPtr format = c.make();
        bool okEnabled = false;
        const Outcome run = RunDialog(format, [&](QDialog* dialog) {
            QTest::keyClicks(Field(dialog), c.typed);
            QPushButton* ok = Button(dialog, QDialogButtonBox::Ok);
            // Read before the click, because the dialog may be deleted once the steps have closed
            // it.
            okEnabled = ok->isEnabled();
            QTest::mouseClick(ok, Qt::LeftButton);
            // A disabled OK does nothing; a caller's accept() still gets
            // only a length that can be inserted.
            if (dialog->isVisible())
                dialog->accept();
        });
        EXPECT_EQ(okEnabled, c.okEnabled);
        // The result is Accepted even for rows with a refused length, since accept() still closes
        // the dialog. Only the reported 0 tells the caller that there is nothing to insert.
        EXPECT_EQ(run.result, QDialog::Accepted);
        // Comparing the whole vector also proves that the signal came exactly once.
        EXPECT_EQ(run.reported, std::vector<qint64>{c.frames});
        EXPECT_TRUE(run.openWhenReported);
        if (c.frames) {
            // What is stored is the length of the whole frames, not the typed text: 1 s becomes 38
            // frames and is kept as 0.99265 s. The cast to double comes first so that the division
            // is not cut to an integer.
            const double exact = double(format->GetSamplesPerFrame()) * c.frames / format->GetSampleRate();
            EXPECT_DOUBLE_EQ(QSettings().value(LastNumSecs).toDouble(), exact);
        } else {
            EXPECT_FALSE(QSettings().contains(LastNumSecs));
        }
    }
}

TEST_F(InsertSilenceDlgTest, CancelOrEscapeReportsNoFramesAndStoresNothing)
{
    const struct
    {
        const char* how;
        std::function<void(QDialog*)> close;
    } cases[] = {
        {"Cancel", [](QDialog* d) { QTest::mouseClick(Button(d, QDialogButtonBox::Cancel), Qt::LeftButton); }},
        {"Escape", [](QDialog* d) { QTest::keyClick(Field(d), Qt::Key_Escape); }},
        {"window closed", [](QDialog* d) { d->close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // Differs from the 5 typed below, so a dialog that stored its field on cancelling would
        // show up.
        QSettings().setValue(LastNumSecs, 2.5);
        const Outcome run = RunDialog(Mp3Format(), [&](QDialog* dialog) {
            // The field opens with the stored 2.5 in it; selecting it makes the typed 5 replace
            // that text.
            Field(dialog)->selectAll();
            QTest::keyClicks(Field(dialog), "5");
            c.close(dialog);
        });
        EXPECT_EQ(run.result, QDialog::Rejected);
        EXPECT_EQ(run.reported, std::vector<qint64>{0});
        EXPECT_TRUE(run.openWhenReported);
        EXPECT_EQ(QSettings().value(LastNumSecs).toDouble(), 2.5);
    }
}

TEST_F(InsertSilenceDlgTest, NextDialogOffersTheLengthOfTheFramesInserted)
{
    Outcome run = RunDialog(Mp3Format(), [](QDialog* dialog) {
        QTest::keyClicks(Field(dialog), "1");
        QTest::keyClick(Field(dialog), Qt::Key_Return);
    });
    EXPECT_EQ(run.reported, std::vector<qint64>{38});
    EXPECT_DOUBLE_EQ(QSettings().value(LastNumSecs).toDouble(), 38 * 1152 / 44100.0);

    QString offered;
    run = RunDialog(Mp3Format(), [&](QDialog* dialog) {
        offered = Field(dialog)->text();
        QTest::keyClick(Field(dialog), Qt::Key_Return);
    });
    EXPECT_EQ(offered, "0.99");
    EXPECT_EQ(run.reported, std::vector<qint64>{38});
}

} // namespace
