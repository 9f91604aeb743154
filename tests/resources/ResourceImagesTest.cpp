// Every image the program's windows, views and dialogs show is compiled into
// its resources under the exact path they load it by, at the size it is drawn
// for, on a transparent background. The table below is the list of those
// paths and sizes, so a renamed, lost or resized image is caught here.
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

class ImageTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // As the program does: @2x images come with device pixel ratio 2.
        QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
        static int argc = 1;
        static char name[] = "framelace-resource-images-test";
        static char* argv[] = {name, nullptr};
        m_app.reset(new QGuiApplication(argc, argv));
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QGuiApplication> m_app;
};

const ::testing::Environment* const s_environment =
    ::testing::AddGlobalTestEnvironment(new ImageTestEnvironment);

struct Image
{
    const char* path;
    int width;  // in pixels
    int height;
};

std::ostream& operator<<(std::ostream& out, const Image& image) { return out << image.path; }

// Sizes are the 1x images' pixels, which are logical pixels: tool-bar and
// menu icons 32 (shown at 32, 20 or 16); the round dialog buttons 64; a
// NAME@2x image has twice the pixels of the size it is shown at. Mouse
// cursors are 22 x 22 logical pixels, 44 x 44 in their 2x images.
const Image kImages[] = {
    // File menu and main tool bar
    {":/Resources/action_open.png", 32, 32},
    {":/Resources/action_append.png", 32, 32},
    {":/Resources/action_close.png", 32, 32},
    {":/Resources/action_save.png", 32, 32},
    {":/Resources/action_save_as.png", 32, 32},
    {":/Resources/action_save_mp3.png", 32, 32},
    {":/Resources/action_save_sel.png", 32, 32},
    {":/Resources/action_save_tracks.png", 32, 32},
    {":/Resources/action_convert_mp3@2x.png", 64, 64},
    {":/Resources/action_convert_sel.png", 32, 32},
    {":/Resources/action_convert_tracks.png", 32, 32},
    {":/Resources/Framelace_New.png", 32, 32},
    {":/Resources/action_exit.png", 32, 32},
    // Edit menu and edit tool bar; copy and paste also in the track dialog
    {":/Resources/action_undo.png", 32, 32},
    {":/Resources/action_redo.png", 32, 32},
    {":/Resources/action_cut.png", 32, 32},
    {":/Resources/action_copy.png", 32, 32},
    {":/Resources/action_paste.png", 32, 32},
    {":/Resources/action_delete.png", 32, 32},
    {":/Resources/action_crop.png", 32, 32},
    {":/Resources/action_sel_all.png", 32, 32},
    {":/Resources/id3_tagedit.png", 32, 32},
    // Effects
    {":/Resources/action_normalize.png", 32, 32},
    {":/Resources/action_fade_in.png", 32, 32},
    {":/Resources/action_fade_out.png", 32, 32},
    {":/Resources/action_vol_inc.png", 32, 32},
    {":/Resources/action_vol_dec.png", 32, 32},
    {":/Resources/action_vol_silence.png", 32, 32},
    {":/Resources/action_vol_silence_off.png", 32, 32},
    {":/Resources/action_ins_silence.png", 32, 32},
    // Audio
    {":/Resources/action_play.png", 32, 32},
    {":/Resources/action_play_sel.png", 32, 32},
    {":/Resources/action_pause.png", 32, 32},
    {":/Resources/action_pause_sel.png", 32, 32},
    {":/Resources/action_beginning.png", 32, 32},
    {":/Resources/action_previous_track.png", 32, 32},
    {":/Resources/action_stop.png", 32, 32},
    {":/Resources/action_next_track.png", 32, 32},
    {":/Resources/action_end.png", 32, 32},
    {":/Qml/Images/arrow_loop2.svg", 32, 32},
    {":/Resources/action_recording_new.png", 32, 32},
    // Tools and help
    {":/Resources/action_zoom_in.png", 32, 32},
    {":/Resources/action_zoom_out.png", 32, 32},
    {":/Resources/action_options.png", 32, 32},
    {":/Resources/action_rate.png", 32, 32},
    {":/Resources/action_help.png", 32, 32},
    // Recent files
    {":/Resources/Framelace_16.png", 16, 16},
    {":/Resources/mp3_icon_green_16_alpha.png", 16, 16},
    // Playback controls and the conversion dialog's pitch and tempo
    {":/Resources/playback_quiet@2x.png", 40, 40},
    {":/Resources/playback_loud@2x.png", 40, 40},
    {":/Resources/playback_flat@2x.png", 40, 40},
    {":/Resources/playback_sharp@2x.png", 40, 40},
    {":/Resources/playback_slow@2x.png", 40, 40},
    {":/Resources/playback_fast@2x.png", 40, 40},
    {":/Resources/reset_black.png", 16, 16},
    // Recording and conversion dialogs
    {":/Resources/action_record_big.png", 64, 64},
    {":/Resources/action_recording_big.png", 64, 64},
    {":/Resources/action_convert_big.png", 64, 64},
    {":/Resources/action_converting_big.png", 64, 64},
    // Frame view's mouse cursors
    {":/Resources/arrow_scrub@2x.png", 44, 44},
    {":/Resources/hand_scrub@2x.png", 44, 44},
    {":/Resources/closedhand_scrub@2x.png", 44, 44},
    {":/Resources/sel_adjust_both@2x.png", 44, 44},
    {":/Resources/sel_adjust_left@2x.png", 44, 44},
    {":/Resources/sel_adjust_right@2x.png", 44, 44},
    // Guides, about, new-version and rate dialogs
    {":/Resources/Framelace_512.png", 512, 512},
    {":/Resources/stop_guide.png", 16, 16},
    {":/Resources/stop_guide_down.png", 16, 16},
    {":/Resources/play_guide.png", 16, 16},
    {":/Resources/play_guide_down.png", 16, 16},
    {":/Resources/close_guide_upgrade.png", 32, 32},
    {":/Resources/close_guide_upgrade_down.png", 32, 32},
    {":/Resources/arrow_down_green.png", 64, 64},
    {":/Resources/action_rate_big_no_shadow.png", 72, 72},
};

std::string testName(const ::testing::TestParamInfo<Image>& info)
{
    std::string name = QString(info.param.path).section('/', -1).toStdString();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

class ResourceImage : public ::testing::TestWithParam<Image>
{
};

TEST_P(ResourceImage, LoadsAtItsSize)
{
    const Image& expected = GetParam();
    const QImage image(expected.path);
    ASSERT_FALSE(image.isNull()) << expected.path << " is missing or unreadable";
    EXPECT_EQ(image.width(), expected.width);
    EXPECT_EQ(image.height(), expected.height);
}

TEST_P(ResourceImage, OnlyATwoTimesImageComesAtPixelRatioTwo)
{
    const QString path = GetParam().path;
    const QImage image(path);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.devicePixelRatio(), path.contains("@2x") ? 2.0 : 1.0);
}

TEST_P(ResourceImage, HasATransparentBackground)
{
    const QImage image = QImage(GetParam().path).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(image.isNull());
    const int right = image.width() - 1;
    const int bottom = image.height() - 1;
    int clearCorners = 0;
    for (const QPoint corner : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)})
        clearCorners += qAlpha(image.pixel(corner)) == 0;
    EXPECT_GE(clearCorners, 3) << "the image fills its background";
}

INSTANTIATE_TEST_SUITE_P(All, ResourceImage, ::testing::ValuesIn(kImages), testName);

// Beside every 1x image lies NAME@2x.png with twice its pixels, which Qt
// loads in its place on a high-density screen.
std::vector<Image> oneTimesImages()
{
    std::vector<Image> images;
    for (const Image& image : kImages)
        if (!QString(image.path).contains("@2x") && QString(image.path).endsWith(".png"))
            images.push_back(image);
    return images;
}

class OneTimesImage : public ::testing::TestWithParam<Image>
{
};

TEST_P(OneTimesImage, HasATwoTimesSibling)
{
    const QImage sibling(QString(GetParam().path).replace(".png", "@2x.png"));
    ASSERT_FALSE(sibling.isNull());
    EXPECT_EQ(sibling.width(), 2 * GetParam().width);
    EXPECT_EQ(sibling.height(), 2 * GetParam().height);
    EXPECT_EQ(sibling.devicePixelRatio(), 2.0);
}

INSTANTIATE_TEST_SUITE_P(All, OneTimesImage, ::testing::ValuesIn(oneTimesImages()), testName);

// The frame view makes its cursors with these hot spots (in logical
// pixels): each must lie on the drawing, not beside it.
struct Cursor
{
    const char* path;
    QPoint hotSpot;
};

std::ostream& operator<<(std::ostream& out, const Cursor& cursor) { return out << cursor.path; }

const Cursor kCursors[] = {
    {":/Resources/arrow_scrub@2x.png", {1, 2}},
    {":/Resources/hand_scrub@2x.png", {11, 11}},
    {":/Resources/closedhand_scrub@2x.png", {11, 11}},
    {":/Resources/sel_adjust_both@2x.png", {11, 11}},
    {":/Resources/sel_adjust_left@2x.png", {11, 11}},
    {":/Resources/sel_adjust_right@2x.png", {11, 11}},
};

class CursorImage : public ::testing::TestWithParam<Cursor>
{
};

TEST_P(CursorImage, HotSpotIsOnTheDarkDrawing)
{
    const QImage image = QImage(GetParam().path).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.devicePixelRatio(), 2.0);
    const QRgb pixel = image.pixel(GetParam().hotSpot * 2);
    EXPECT_EQ(qAlpha(pixel), 255);
    EXPECT_LT(qGray(pixel), 160) << "the hot spot is on the white rim, not on the cursor";
}

INSTANTIATE_TEST_SUITE_P(All, CursorImage, ::testing::ValuesIn(kCursors),
                         [](const ::testing::TestParamInfo<Cursor>& info) {
                             return testName({Image{info.param.path, 0, 0}, info.index});
                         });

} // namespace
