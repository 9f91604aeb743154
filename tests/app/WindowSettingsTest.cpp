// The window's tool-bar looks and options read from the settings at start,
// offscreen; the sizes and the written file are checked on the real program
// (program_test.sh).
#include "OxQmlController.h"
#include "WindowTestTools.h"

#include <QSettings>
#include <QToolBar>

class WindowSettingsTest : public WindowTest
{
protected:
    QToolBar* Bar(const char* name) const { return mainWindow->findChild<QToolBar*>(name); }
};

TEST_F(WindowSettingsTest, FirstStartShowsEveryToolBarLargeWithText)
{
    MakeWindow();
    for (const char* name : {"mainToolBar", "mediaToolBar", "effectsToolBar", "editToolBar", "optionsToolBar"}) {
        EXPECT_EQ(Bar(name)->iconSize(), QSize(32, 32)) << name;
        EXPECT_EQ(Bar(name)->toolButtonStyle(), Qt::ToolButtonTextUnderIcon) << name;
        EXPECT_TRUE(Bar(name)->isVisibleTo(mainWindow)) << name;
    }
}

TEST_F(WindowSettingsTest, SmallIconsOnlyWhereLargeAndTextAreOff)
{
    QSettings settings;
    settings.setValue("Settings/LargeMediaToolbar", false);
    settings.setValue("Settings/TextMediaToolbar", false);
    // A main tool bar left with 16-pixel icons comes back with 20.
    settings.setValue("Settings/LargeMainToolbar", false);
    settings.sync();
    MakeWindow();
    EXPECT_EQ(Bar("mediaToolBar")->iconSize(), QSize(20, 20));
    EXPECT_EQ(Bar("mediaToolBar")->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(Bar("mainToolBar")->iconSize(), QSize(20, 20));
    EXPECT_EQ(Bar("mainToolBar")->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_EQ(Bar("editToolBar")->iconSize(), QSize(32, 32));
}

TEST_F(WindowSettingsTest, HiddenEffectsToolBarStaysHidden)
{
    QSettings().setValue("Settings/ShowEffectsToolbar", false);
    MakeWindow();
    EXPECT_FALSE(Bar("effectsToolBar")->isVisibleTo(mainWindow));
    mainWindow->writeSettings();
    EXPECT_FALSE(QSettings().value("Settings/ShowEffectsToolbar").toBool());
}

TEST_F(WindowSettingsTest, OptionsComeFromTheSettingsAndGoBack)
{
    QSettings settings;
    settings.setValue("Settings/playSelUsingSpace", true);
    settings.setValue("Settings/showPopupGuides", false);
    settings.sync();
    MakeWindow();
    mainWindow->writeSettings();
    EXPECT_TRUE(QSettings().value("Settings/playSelUsingSpace").toBool());
    EXPECT_FALSE(QSettings().value("Settings/showPopupGuides").toBool());
    // Written looks read back as they are.
    EXPECT_TRUE(QSettings().value("Settings/LargeEditToolbar").toBool());
    EXPECT_TRUE(QSettings().value("Settings/TextOptionsToolbar").toBool());
}

TEST(FitIntoScreenTest, KeepsWhatFitsCutsWhatIsLargerMovesWhatSticksOut)
{
    struct Case
    {
        QRect frame;
        QRect available;
        QRect expected;
    };
    const QRect screen(0, 0, 1280, 800);
    // A second screen right of the first, below a 27-pixel panel.
    const QRect right(1280, 27, 1920, 1053);
    const Case cases[] = {
        {QRect(0, 0, 1280, 800), screen, QRect(0, 0, 1280, 800)},
        {QRect(100, 80, 900, 500), screen, QRect(100, 80, 900, 500)},
        // The window of a 1920 x 1200 screen on a 1280 x 800 one.
        {QRect(0, 0, 1600, 1000), screen, screen},
        {QRect(200, 150, 1600, 1000), screen, screen},
        {QRect(0, 0, 1000, 1000), screen, QRect(0, 0, 1000, 800)},
        // Sticking out on one side only: moved, its size kept.
        {QRect(600, 400, 900, 500), screen, QRect(380, 300, 900, 500)},
        {QRect(-50, -20, 900, 500), screen, QRect(0, 0, 900, 500)},
        {QRect(1300, 0, 900, 500), right, QRect(1300, 27, 900, 500)},
        {QRect(2500, 600, 900, 500), right, QRect(2300, 580, 900, 500)},
        {QRect(1280, 27, 2000, 1100), right, right},
        // No area known: left as it is.
        {QRect(0, 0, 1600, 1000), QRect(), QRect(0, 0, 1600, 1000)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MainWindow::FitIntoScreen(c.frame, c.available), c.expected)
            << c.frame.x() << "," << c.frame.y() << " " << c.frame.width() << "x" << c.frame.height();
}
