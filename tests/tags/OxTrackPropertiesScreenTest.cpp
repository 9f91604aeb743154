// The track properties dialog on a real X server, with a cover: the
// screenshot is kept in the build folder for a look, and the picture is
// where the form puts it.
#include "UndoTestTools.h"

#include "OxFileProperties.h"
#include "OxQmlController.h"
#include "OxTagProperty.h"
#include "OxTrackProperties.h"

#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QtTest>

// Grabs the real screen under the open dialog and compares a few pixels with a cover the test
// scales itself. The last track gets a full record first, and the grabbed image is saved before
// the comparison, so it can be looked at even when the pixels differ.
class OxTrackPropertiesScreenTest : public UndoTest
{
};

TEST_F(OxTrackPropertiesScreenTest, TheDialogWithACover)
{
    // True for an unset variable as well as an empty one.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server";
    Install(listOf(openSource(fixturePath("archive", "long.mp3")), {{0, 300}}));
    AddTrack(0, 100, "Intro");
    AddTrack(100, OxTrackEndOfAudio, "Café Ω");
    QFile cover(fixturePath("tags", "cover.png"));
    ASSERT_TRUE(cover.open(QIODevice::ReadOnly));
    OxTagInfo tags = *Tracks()->GetTrackList().back()->trackInfo();
    tags.artist = "Artist";
    tags.album = "Album";
    tags.year = 2021;
    tags.genre = "Jazz";
    tags.comment = "A comment\nover two lines";
    tags.artwork = OxTagInfo::FindExistingArtwork(new OxByteArray(cover.readAll()));
    Tracks()->GetTrackList().back()->setTrackInfo(tags);

    OxTrackProperties dialog(controller, Tracks()->GetTrackList().back().get(), Tracks(), Stack(), true, "mp3",
                             window);
    dialog.setWindowTitle("Edit Track Information");
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // An exposed window need not have finished painting, so the grab waits a little longer.
    QTest::qWait(300);

    // The frame is in screen coordinates and includes the window's title bar, so subtracting its
    // corner from a global position gives a position in the shot.
    const QRect on = dialog.frameGeometry();
    const QImage shot =
        QGuiApplication::primaryScreen()->grabWindow(0, on.x(), on.y(), on.width(), on.height()).toImage();
    ASSERT_TRUE(shot.save(QString("%1/track_properties.png").arg(FRAMELACE_SCREENSHOT_DIR)));

    // The cover, scaled to the 150 by 150 picture, shows on the screen.
    auto* label = dialog.findChild<QLabel*>("labelArtwork");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->size(), QSize(150, 150));
    const QImage expected = QImage::fromData(*tags.artwork).scaled(150, 150);
    const QPoint labelOnScreen = label->mapToGlobal(QPoint(0, 0)) - on.topLeft();
    // Counts the points whose red, green and blue differences add up to less than 60: 20 + 20 + 19
    // counts, 20 + 20 + 20 does not. One of the four may miss.
    int near = 0;
    for (const QPoint& p : {QPoint(10, 10), QPoint(75, 75), QPoint(140, 20), QPoint(30, 130)}) {
        const QColor seen = shot.pixelColor(labelOnScreen + p);
        const QColor want = expected.pixelColor(p);
        near += std::abs(seen.red() - want.red()) + std::abs(seen.green() - want.green())
                    + std::abs(seen.blue() - want.blue())
                < 60;
    }
    EXPECT_GE(near, 3);
}
