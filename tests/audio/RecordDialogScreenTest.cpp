// The recording dialog on the X server: one recording of the null sink's
// monitor saved as MP3 and one as m4a, with a screenshot of each state
// (PNG files beside the test program).
#include "AudioTestTools.h"

#include "ControllerHarness.h"
#include "ModalAnswerer.h"

#include "OxRecord.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The picture is rendered from the widget itself by grab(), and a PNG that cannot be written
// counts as a failure without ending the test, so the later states are still exercised.
QString screenshot(QWidget* dialog, const QString& name)
{
    const QString path = QString(FRAMELACE_SCREENSHOT_DIR) + "/record_" + name + ".png";
    EXPECT_TRUE(dialog->grab().save(path)) << path.toStdString();
    return path;
}

// Green somewhere in the level meter.
bool meterLit(QWidget* dialog)
{
    // grab() paints the meter afresh, so the answer is its state at this moment. One pixel row, a
    // quarter of the way down, is scanned for the exact green; a changed shade or a blended pixel
    // would not match.
    QWidget* meter = dialog->findChild<QWidget*>("frameVuRecord");
    const QImage image = meter->grab().toImage();
    for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, image.height() / 4) == QColor(0, 250, 0))
            return true;
    return false;
}

// Each parameter is the file type, which serves as suffix of the target, as prefix of the
// screenshots and as the switch between the two encoder setups.
class RecordDialogScreenTest : public HarnessTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(RecordDialogScreenTest, RecordPauseAndSave)
{
    ASSERT_TRUE(soundServerRunning());
    const QString type = GetParam();
    // A LAME location that does not exist leaves the dialog with its AAC encoder, so the m4a case
    // needs no clicks to choose a format. It has to be stored before the dialog is built.
    if (type == "m4a")
        QSettings().setValue("Settings/LameAppLocation", "/nonexistent/libmp3lame.so.0");
    QTemporaryDir folder;
    const QString target = folder.path() + "/take." + type;

    // Set up before the dialog, because the notice about LAME can come while the dialog is being
    // built or shown. In the mp3 case the step stays unused, which the count below checks.
    ModalAnswerer notice({ModalAnswerer::Dialog("OxLameInstallDlg")});
    OxRecord dialog(nullptr, nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    pump(300);
    auto* record = dialog.findChild<QPushButton*>("pushButtonRecord");
    auto* status = dialog.findChild<QGroupBox*>("groupBoxRecord");
    auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_TRUE(record && status && buttons);
    EXPECT_EQ(notice.seen.size(), type == "m4a" ? 1u : 0u);
    screenshot(&dialog, type + "_ready");

    // The tone has to be playing before the record button is pressed, so that the meter lights and
    // the saved file holds something to measure.
    SinkPlayer player(toneWav(folder.path(), 5, 1000));
    QTest::mouseClick(record, Qt::LeftButton);
    EXPECT_TRUE(pumpUntil([&] { return meterLit(&dialog); })) << "the meter shows the tone";
    // Twice the span checked below: under load the server delivers late.
    pump(2000);
    EXPECT_EQ(status->title(), "Recording...");
    screenshot(&dialog, type + "_recording");

    QTest::mouseClick(record, Qt::LeftButton);
    pump(200);
    EXPECT_EQ(status->title(), "Paused recording...");
    EXPECT_FALSE(meterLit(&dialog));
    screenshot(&dialog, type + "_paused");

    {
        // An empty file list cancels the file dialog. This first Save still ends the recording,
        // which leads to the completed state without a file; the second Save below then writes the
        // same audio.
        ModalAnswerer cancel({ModalAnswerer::Files({})});
        QTest::mouseClick(buttons->button(QDialogButtonBox::Save), Qt::LeftButton);
        EXPECT_TRUE(pumpUntil([&] { return status->title() == "Recording completed."; }));
    }
    screenshot(&dialog, type + "_completed");

    ModalAnswerer save({ModalAnswerer::Files({target})});
    QTest::mouseClick(buttons->button(QDialogButtonBox::Save), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    const ProbedStream probed = probeAudio(target);
    EXPECT_EQ(probed.codec, type == "mp3" ? "mp3" : "aac");
    EXPECT_EQ(probed.sampleRate, 44100);
    EXPECT_EQ(probed.channels, 2);
    int channels = 0;
    const std::vector<qint16> decoded = ffmpegDecode(target, &channels);
    const ToneSpan span = toneSpan(decoded, channels, 44100);
    // More than one second of tone is asked for out of the two seconds and more that were
    // recorded, which leaves room for late delivery and encoder padding.
    EXPECT_GT(span.length(), 1.0);
    EXPECT_NEAR(span.frequency, 1000, 5);
}

INSTANTIATE_TEST_SUITE_P(Types, RecordDialogScreenTest, ::testing::Values("mp3", "m4a"));

} // namespace
