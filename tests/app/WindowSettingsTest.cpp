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
