// The editing form's level meter during real playback on the sound server
// scripts/test.sh starts (a null sink): a 440 Hz sine at -9 dBFS lights 8
// cells of each row, 5 green and 3 yellow, while it plays; none after stop.
#include "ViewTestTools.h"

#include "OxAudioFile.h"
#include "OxFileTypeFactory.h"
#include "OxFrameEditForm.h"
#include "OxPlayThread.h"
#include "OxQmlController.h"
#include "OxRepackInfoPtrList.h"
#include "OxVuMeter.h"
#include "ui_OxFrameEditForm.h"

#include <QProcess>
#include <QTest>

namespace {

const QColor kGreen(0, 250, 0);
const QColor kYellow(250, 235, 0);
const QColor kRed(250, 0, 0);

// Lit cells of a meter row by colour: the cells' middles along the row.
struct Row
{
    int green = 0, yellow = 0, red = 0;
};

Row LitRow(const QImage& image, int y)
{
    Row row;
    QColor previous;
    for (int x = 0; x < image.width(); ++x) {
        const QColor c(Rgb(image, x, y));
        // Count each run of a colour once: one cell.
        if (c != previous) {
            row.green += c == kGreen;
            row.yellow += c == kYellow;
            row.red += c == kRed;
        }
        previous = c;
    }
    return row;
}

bool SoundServerRunning()
{
    QProcess pactl;
    pactl.start("pactl", {"info"});
    return pactl.waitForFinished(5000) && pactl.exitCode() == 0;
}

} // namespace

class MeterPlaybackTest : public FormTest
{
};

TEST_F(MeterPlaybackTest, SineAtMinusNineDecibelsLightsEightCells)
{
    ASSERT_TRUE(SoundServerRunning());
    OxPlayThread::SetPlayerFactory(OxPlayThread::DefaultPlayerFactory());
    OxAudioFilePtr file = openSource(fixturePath("views", "sine440.mp3"));
    ASSERT_TRUE(file);
    OxRepackInfoPtr whole = file->GetAudioFragment(0, -1, OxFragmentNormal);
    OxRepackInfoPtrListPtr list = OxRepackInfoPtrListPtr_Factory(whole);
    list->Append(whole);
    OxAudioFragmentListPtr view = OxAudioFragmentList_Factory(list.get());
    view->SetRepackInfoPtrList(list);
    Install(view);

    OxVuMeter* meter = form->ui->frameVUParent;
    int reports = 0;
    QObject::connect(controller, &OxQmlController::playPositionChangedViewUpdate, [&] { ++reports; });
    form->StartPlay();
    ASSERT_TRUE(controller->isPlaying());
    // A second of reports, well inside the four seconds of sine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports >= 10 && controller->scrollFrame() > 40; }, 10000));
    const QImage playing = Grab(meter);
    for (int y : {playing.height() / 4, 3 * playing.height() / 4}) {
        const Row row = LitRow(playing, y);
        EXPECT_EQ(row.green, 5) << y;
        EXPECT_EQ(row.yellow, 3) << y;
        EXPECT_EQ(row.red, 0) << y;
    }
    form->Stop();
    EXPECT_FALSE(controller->isPlaying());
    const QImage stopped = Grab(meter);
    const Row row = LitRow(stopped, stopped.height() / 4);
    EXPECT_EQ(row.green + row.yellow + row.red, 0);
}
