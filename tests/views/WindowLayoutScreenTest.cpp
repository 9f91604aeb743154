// The main window's layout on the X server (the 1280 x 1024 Xvfb of
// scripts/test.sh, scale 1): at the first-run sizes of a 1280 x 800 and a
// 1024 x 768 screen, with every tool bar shown as on a first start and the
// 30-second MP3 open, the frame view takes the editing form's spare height
// (the caret ruler keeps its minimum), the track name and source file fields
// stay usable, and the loud part shows its bars on the screen. A window
// geometry stored on a larger screen comes back fitted into this one. The
// screenshots are kept in the build tree (test-artifacts/layout).
#include "WindowTestTools.h"

#include "OxAudioFile.h"
#include "OxFileTypeFactory.h"
#include "OxFrameEditForm.h"
#include "OxFrameRulerView.h"
#include "OxFrameWidget.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxRepackInfoPtrList.h"
#include "ui_OxFrameEditForm.h"

#include <QDataStream>
#include <QDir>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Bars are blue; backgrounds and shades are grey.
bool IsBar(QRgb pixel)
{
    return qBlue(pixel) - qRed(pixel) > 40;
}

struct Screen
{
    const char* name;
    // The window's first-run size on that screen (checked on real screens
    // of these sizes by program_test.sh).
    QSize window;
};

void PrintTo(const Screen& screen, std::ostream* os)
{
    *os << screen.name;
}

QString Artifacts()
{
    const QString folder = QStringLiteral(FRAMELACE_ARTIFACTS) + "/layout";
    QDir().mkpath(folder);
    return folder;
}

} // namespace

void PrintTo(const QRect& rect, std::ostream* os)
{
    *os << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
}

class WindowLayoutScreenTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs the X server";
    }
    Ui::FrameEditForm* Form() const { return mainWindow->findChild<OxFrameEditForm*>()->ui; }
    // The window as the screen shows it.
    QImage Shot(const QString& name) const
    {
        const QRect area = mainWindow->frameGeometry();
        const QImage shot = QGuiApplication::primaryScreen()
                                ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                                .toImage();
        shot.save(Artifacts() + "/" + name + ".png");
        return shot;
    }
};

class FirstRunLayoutTest : public WindowLayoutScreenTest, public ::testing::WithParamInterface<Screen>
{
};

TEST_P(FirstRunLayoutTest, FrameViewTakesTheSpareHeightAndFieldsStayUsable)
{
    MakeWindow();
    ASSERT_EQ(mainWindow->devicePixelRatioF(), 1.0);
    mainWindow->setGeometry(QRect(QPoint(0, 0), GetParam().window));
    const OxAudioFilePtr file = openSource(fixturePath("views", "thirty.mp3"));
    ASSERT_TRUE(file);
    OxRepackInfoPtr whole = file->GetAudioFragment(0, -1, OxFragmentNormal);
    OxRepackInfoPtrListPtr list = OxRepackInfoPtrListPtr_Factory(whole);
    list->Append(whole);
    InstallDocument(list);
    controller->CalcInitialFramesViewPos();
    mainWindow->updateDesktopViews(true);
    // The caret at the left edge and the view inside the noise (frames 383
    // to 766), so that bars fill it.
    controller->setDisplayOffset(0);
    controller->setHZoom(4);
    controller->setScrollFrame(400);
    controller->RaiseUpdateWidget();
    QTest::qWait(300);
    ASSERT_EQ(mainWindow->size(), GetParam().window);
    const QImage shot = Shot(QString("first_run_%1").arg(GetParam().name));

    Ui::FrameEditForm* ui = Form();
    OxFrameWidget* frames = ui->widgetMP3Frames;
    // The caret ruler keeps its minimum, and nothing below the frame view
    // is taller than it needs: the frame view has the form's spare height.
    EXPECT_EQ(ui->widgetMP3CaretRuler->height(), ui->widgetMP3CaretRuler->minimumHeight());
    // The frame view holds most of the frame area around it (the ruler
    // above it took as much as the view before).
    EXPECT_GE(2 * frames->height(), ui->frameMP3WidgetParent->height());
    const int barArea =
        frames->height() - frames->framePainter().caretBandHeight() - frames->framePainter().trackInfoHeight();
    std::printf("%s: ruler %d px, frame view %d px (bars %d px) of a frame area of %d px in a window of %d px\n",
                GetParam().name, ui->widgetMP3CaretRuler->height(), frames->height(), barArea,
                ui->frameMP3WidgetParent->height(), mainWindow->height());
    const std::vector<std::vector<QWidget*>> rows = {
        {ui->frameMapParent},
        {ui->groupBoxSelection, ui->groupBoxPlayPos, ui->groupBoxTimeSpan, ui->groupBoxVuMeter},
        {ui->groupBoxTrackSelection, ui->groupBoxBookmarksTracksInfo}};
    for (const std::vector<QWidget*>& row : rows) {
        int needed = 0;
        for (QWidget* box : row)
            needed = std::max({needed, box->minimumSizeHint().height(), box->heightForWidth(box->width())});
        for (QWidget* box : row)
            EXPECT_EQ(box->height(), needed) << box->objectName().toStdString();
    }
    EXPECT_GE(ui->lineEditTrackName->width(), 120);
    EXPECT_GE(ui->lineEditSourceFile->width(), 120);
    // Nothing of the window is cut off: the status bar ends inside it.
    const QWidget* status = mainWindow->statusBar();
    EXPECT_LE(status->mapTo(mainWindow, QPoint(0, status->height())).y(), mainWindow->height());

    // On the screen, nearly every column of the frame view's level area
    // (the caret's columns left out) shows a bar reaching into its upper
    // half: the view shows only noise here.
    const QPoint origin = frames->mapTo(mainWindow, QPoint(0, 0));
    const int top = origin.y() + frames->framePainter().caretBandHeight();
    const int bottom = origin.y() + frames->height() - frames->framePainter().trackInfoHeight();
    const int middle = (top + bottom) / 2;
    int columns = 0;
    int bars = 0;
    // The caret stands at column 0.
    for (int x = origin.x() + 4; x < origin.x() + frames->width() - 2; ++x) {
        ++columns;
        for (int y = top; y < middle; ++y)
            if (IsBar(shot.pixel(x, y))) {
                ++bars;
                break;
            }
    }
    EXPECT_GT(double(bars) / columns, 0.95);
}

INSTANTIATE_TEST_SUITE_P(Screens, FirstRunLayoutTest,
                         ::testing::Values(Screen{"1280x800", QSize(1280, 778)}, Screen{"1024x768", QSize(924, 668)}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                             return "Screen" + QString(info.param.name).remove('x').toStdString();
                         });

// The geometry record Qt writes for a window on a screen `width` pixels
// wide, maximized or not: the one it wrote here, with that screen width
// (a 32-bit number after the rectangles, the screen number and the two
// state bytes) and that state.
QByteArray RecordFromScreen(QByteArray record, qint32 width, bool maximized)
{
    QDataStream stream(&record, QIODevice::ReadWrite);
    stream.device()->seek(44);
    stream << quint8(maximized) << quint8(0) << width;
    return record;
}

// A geometry saved from a window larger than the screen (the window of a
// larger screen) comes back inside the screen's available area, status bar
// included; one that fits comes back as it was. Also when it was saved on
// a screen so much wider or narrower than this one that Qt refuses its
// record (Qt would leave the window at two thirds of the screen), and with
// its maximized state.
TEST_F(WindowLayoutScreenTest, StoredGeometryIsFittedIntoTheScreen)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const int width = QGuiApplication::primaryScreen()->geometry().width();
    struct Case
    {
        QRect stored;
        QRect expected;
        int screenWidth = 0; // the width of the screen it was saved on; 0: this one
        bool maximized = false;
    };
    const Case cases[] = {
        {QRect(0, 0, available.width() + 320, available.height() + 200), available},
        {QRect(available.width() - 600, 100, 900, 500), QRect(available.width() - 900, 100, 900, 500)},
        {QRect(100, 80, 900, 500), QRect(100, 80, 900, 500)},
        {QRect(200, 120, available.width() + 320, available.height() - 24),
         QRect(available.left(), available.top() + 24, available.width(), available.height() - 24), width * 3 / 2},
        {QRect(200, 120, available.width() + 320, available.height() + 200), available, width * 3 / 2},
        {QRect(50, 40, 900, 500), QRect(50, 40, 900, 500), width * 25 / 32},
        {QRect(100, 80, 900, 500), QRect(100, 80, 900, 500), width * 3 / 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.stored) + " from a screen " + std::to_string(c.screenWidth)
                     + (c.maximized ? " wide, maximized" : " wide"));
        MakeWindow();
        mainWindow->setGeometry(c.stored);
        QTest::qWait(100);
        ASSERT_EQ(mainWindow->geometry(), c.stored) << "the X server took the window as it was";
        mainWindow->writeSettings();
        delete mainWindow;
        window = nullptr;
        if (c.screenWidth || c.maximized) {
            QSettings settings;
            const QString key = QStringLiteral("Settings/mainWindowGeometry");
            settings.setValue(key, RecordFromScreen(settings.value(key).toByteArray(), c.screenWidth, c.maximized));
        }

        MakeWindow();
        QTest::qWait(100);
        EXPECT_EQ(mainWindow->isMaximized(), c.maximized);
        if (!c.maximized)
            EXPECT_EQ(mainWindow->geometry(), c.expected);
        EXPECT_EQ(mainWindow->normalGeometry(), c.expected);
        const QWidget* status = mainWindow->statusBar();
        EXPECT_LE(status->mapToGlobal(QPoint(0, status->height())).y(), available.bottom() + 1);
        if (c.stored.size() != c.expected.size())
            Shot(c.screenWidth ? QString("fitted_from_%1").arg(c.screenWidth) : QString("fitted"));
        delete mainWindow;
        window = nullptr;
    }
}
