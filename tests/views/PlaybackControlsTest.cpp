// The playback controls: values and their order, the stored volume, the
// resets, the tool tips over the sliders, and the rows the guides point at.
#include "ControllerHarness.h"

#include "OxPlaybackControls.h"

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolTip>

// The fixture adds only a lookup; each test builds its own panel on the stack, so no slider state
// passes from one test to the next, while QSettings and the tool tip are shared by the whole
// program.
class PlaybackControlsTest : public HarnessTest
{
protected:
    // Searches by object name and type together. A miss is recorded without ending the test and
    // the null is still returned, so a name here has to match the panel's widget exactly.
    template <typename T> static T* Child(QWidget* panel, const char* name)
    {
        T* child = panel->findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
};

TEST_F(PlaybackControlsTest, StoredVolumeAndValuesInOrder)
{
    // Written before the panel is made, so that the stored volume is there for it to read; 70 of
    // 100 is then emitted as 0.7.
    QSettings().setValue("Settings/PlaybackVol", 70);
    OxPlaybackControls panel(nullptr);
    // One list for all three signals, each tagged 0, 1 or 2, because separate spies would show the
    // values but not the order between the signals.
    std::vector<std::pair<int, double>> emitted;
    QObject::connect(&panel, &OxPlaybackControls::VolumeChanged, [&](double v) { emitted.push_back({0, v}); });
    QObject::connect(&panel, &OxPlaybackControls::PitchChanged, [&](double v) { emitted.push_back({1, v}); });
    QObject::connect(&panel, &OxPlaybackControls::TempoChanged, [&](double v) { emitted.push_back({2, v}); });
    panel.EmitValues();
    EXPECT_EQ(emitted, (std::vector<std::pair<int, double>>{{0, 0.7}, {1, 0.0}, {2, 0.0}}));
    EXPECT_EQ(panel.GetTempoSliderVal(), 50);
    EXPECT_EQ(panel.GetPitchSliderVal(), 0);

    // The reset goes back to 100, not to the stored value, and stores it.
    emitted.clear();
    Child<QPushButton>(&panel, "pushButtonVolReset")->click();
    EXPECT_EQ(emitted, (std::vector<std::pair<int, double>>{{0, 1.0}}));
    EXPECT_EQ(QSettings().value("Settings/PlaybackVol").toInt(), 100);
    // Pressed again at the reset value: nothing.
    emitted.clear();
    // The slider already stands at 100, so the click changes no value and no signal follows.
    Child<QPushButton>(&panel, "pushButtonVolReset")->click();
    EXPECT_TRUE(emitted.empty());
}

TEST_F(PlaybackControlsTest, TempoSliderSlowsToMinusFiftyAndSpeedsToTwoHundred)
{
    OxPlaybackControls panel(nullptr);
    panel.show();
    QSlider* tempo = Child<QSlider>(&panel, "horizontalSliderTempo");
    QSignalSpy spy(&panel, &OxPlaybackControls::TempoChanged);
    // Below 50 a step is one percent, so 49 gives -1 and 0 gives -50; above it a step is four, so
    // 51 gives 4 and 100 gives 50 * 4 = 200. The neutral 50 comes last: the slider starts there,
    // and setting an unchanged value would emit nothing.
    const std::tuple<int, double, const char*> cases[] = {
        {0, -50, "50% Slower"}, {49, -1, "1% Slower"}, {51, 4, "4% Faster"}, {100, 200, "200% Faster"},
        {50, 0, "0% Faster"},
    };
    for (auto [value, percent, tip] : cases) {
        tempo->setValue(value);
        ASSERT_FALSE(spy.isEmpty());
        EXPECT_EQ(spy.takeLast().at(0).toDouble(), percent) << value;
        EXPECT_EQ(QToolTip::text().toStdString(), tip);
    }
    EXPECT_EQ(panel.GetTempoSliderVal(), 50);
    // The reset at the neutral value emits nothing.
    spy.clear();
    Child<QPushButton>(&panel, "pushButtonTempoReset")->click();
    EXPECT_TRUE(spy.isEmpty());
}

TEST_F(PlaybackControlsTest, PressingASliderShowsItsValueWithoutEmitting)
{
    OxPlaybackControls panel(nullptr);
    panel.resize(700, 30);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // The tool tip belongs to the application, not to the panel, so one left by an earlier test is
    // dismissed before the press.
    QToolTip::hideText();
    QSlider* pitch = Child<QSlider>(&panel, "horizontalSliderPitch");
    QSignalSpy spy(&panel, &OxPlaybackControls::PitchChanged);
    // The handle of a slider at 0 of -12..12 is at its middle.
    QTest::mousePress(pitch, Qt::LeftButton, Qt::NoModifier, pitch->rect().center());
    EXPECT_EQ(QToolTip::text(), "+0 Semitones");
    QTest::mouseRelease(pitch, Qt::LeftButton, Qt::NoModifier, pitch->rect().center());
    EXPECT_TRUE(spy.isEmpty());
    // A changed value shows the tip without any press, and the sign comes from the value itself.
    pitch->setValue(-5);
    EXPECT_EQ(QToolTip::text(), "-5 Semitones");
    Child<QSlider>(&panel, "horizontalSliderVol")->setValue(30);
    EXPECT_EQ(QToolTip::text(), "Volume 30");
}

TEST_F(PlaybackControlsTest, RowsIconsAndResetButtons)
{
    OxPlaybackControls panel(nullptr);
    panel.resize(700, 30);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // Rows run from 0 to 2; a number on either side of that range gives a null rectangle.
    EXPECT_TRUE(panel.GetPlaybackCtrlRect(3).isNull());
    EXPECT_TRUE(panel.GetPlaybackCtrlRect(-1).isNull());
    // A default QRect has its right edge at -1, so a first row starting at x 0 still passes the
    // strict comparison below.
    QRect previous;
    for (int row = 0; row < 3; ++row) {
        const QRect rect = panel.GetPlaybackCtrlRect(row);
        EXPECT_FALSE(rect.isEmpty()) << row;
        EXPECT_GT(rect.left(), previous.right()) << row;
        previous = rect;
    }
    // Icons of 20 logical pixels from their 2x images, at either end.
    for (const char* name : {"labelSpk1", "labelSpk3", "labelFlat", "labelSharp", "labelSlow", "labelFast"}) {
        const QPixmap pixmap = Child<QLabel>(&panel, name)->pixmap(Qt::ReturnByValue);
        ASSERT_FALSE(pixmap.isNull()) << name;
        EXPECT_EQ(pixmap.size() / pixmap.devicePixelRatio(), QSize(20, 20)) << name;
    }
    for (const char* name : {"pushButtonVolReset", "pushButtonPitchReset", "pushButtonTempoReset"}) {
        QPushButton* button = Child<QPushButton>(&panel, name);
        EXPECT_FALSE(button->icon().isNull()) << name;
        // Without focus a click on a reset button leaves the keyboard focus where it was.
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    }
    EXPECT_EQ(Child<QPushButton>(&panel, "pushButtonPitchReset")->toolTip(), "Reset pitch");
}
