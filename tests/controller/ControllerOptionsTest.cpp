/*
 * Checks the options the controller keeps in the settings file, and the density, colour and
 * pixel-ratio values it derives from the display. The controller reads the settings when it is
 * made, so stored values are seeded before MakeDocument, and written ones are checked after
 * DestroyDocument, in the file's text and through a new controller. SignalRecorder shows that
 * setters signal real changes and nothing else. Some results come from static functions that work
 * without a controller but take its adjustments into account once it exists. The palette is shared
 * by the whole application, so the test that changes it puts it back.
 */
#include "ControllerHarness.h"
#include "OxQmlController.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>

#include <cmath>

// Derives from HarnessTest and not from ControllerTest, so no controller exists until a test calls
// MakeDocument, which leaves room to prepare the settings first.
class ControllerOptionsTest : public HarnessTest
{
protected:
    // The settings file as text, key=value lines of the [Settings] group.
    std::map<QString, QString> SettingsText() const
    {
        // Going past QSettings to the raw file pins the spelling of keys and values on disk, which
        // a round trip through the same class would not show. If the file can't be opened the
        // failure is recorded, readAll gives nothing and the result is an empty map.
        QFile file(SettingsFile());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
        std::map<QString, QString> values;
        QString group;
        for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
            // A header such as [Settings] has 10 characters, and mid(1, 8) leaves the name without
            // its brackets. The line HZoom=9 then becomes the key Settings/HZoom with the value 9.
            // Only the first equals sign splits, so a value that contains one stays whole; other
            // lines are skipped.
            if (line.startsWith('['))
                group = line.mid(1, line.size() - 2);
            else if (line.contains('='))
                values[group + "/" + line.section('=', 0, 0)] = line.section('=', 1);
        }
        return values;
    }

    // Has to run before MakeDocument, or the controller has already taken its values. Keys are
    // full paths with their group, and keys stored earlier but not named here stay as they are.
    void Seed(const std::map<QString, QVariant>& values)
    {
        QSettings settings;
        for (const auto& v : values)
            settings.setValue(v.first, v.second);
    }
};

// Nothing is stored yet, so each getter shows its fallback. A changed default has to be changed
// here too, and also in the table of out-of-range values below, which expects the defaults for
// keys it leaves out.
TEST_F(ControllerOptionsTest, FirstStartTakesTheDefaultsAndCreatesNoFolder)
{
    MakeDocument(false);
    const QString music = QDir(Home()).filePath("Music");
    EXPECT_EQ(controller->volumeIncDec(), 4);
    EXPECT_EQ(controller->volumeFade(), 4);
    EXPECT_TRUE(controller->useAutoTrackNum());
    EXPECT_EQ(controller->trackNameFormat(), "%0N %T");
    EXPECT_EQ(controller->lastOpenPath(), music);
    // The URL getters are derived from the paths: a set path gives a file URL, an empty one an
    // empty URL, as for the save path below.
    EXPECT_EQ(controller->lastOpenPathUrl(), QUrl::fromLocalFile(music));
    EXPECT_EQ(controller->lastSavePath(), "");
    EXPECT_EQ(controller->lastSavePathUrl(), QUrl());
    EXPECT_EQ(controller->lastExportPath(), "");
    EXPECT_EQ(controller->lastConvertPath(), "");
    EXPECT_EQ(controller->lastOpenFilter(), "");
    EXPECT_FALSE(controller->loopAudio());
    EXPECT_TRUE(controller->showIconText());
    EXPECT_EQ(controller->iconSizeAdjust(), 0);
    EXPECT_EQ(controller->fontSizeAdjust(), 0);
    EXPECT_FALSE(controller->useExternalRecorder());
    EXPECT_TRUE(controller->promptOnExit());
    EXPECT_FALSE(controller->isDarkModeOption());
    EXPECT_EQ(controller->recordingFormat(), 1);
    EXPECT_FALSE(controller->recordStereo());
    EXPECT_EQ(controller->recordingQuality(), 1);
    EXPECT_EQ(controller->recordingFrequency(), 1);
    EXPECT_EQ(controller->convertingFormat(), 1);
    EXPECT_TRUE(controller->convertStereo());
    EXPECT_EQ(controller->convertingQuality(), 3);
    EXPECT_EQ(controller->convertingFrequency(), 1);
    EXPECT_TRUE(controller->alwaysImport());
    EXPECT_TRUE(controller->optionDelImageAfterImport());
    EXPECT_EQ(controller->navigateBlockSecs(), 0.5);
    EXPECT_EQ(controller->navigatePageSecs(), 5.0);
    EXPECT_EQ(controller->hZoom(), 4);
    EXPECT_EQ(controller->displayOffset(), 50);
    EXPECT_TRUE(controller->recentFiles().isEmpty());
    EXPECT_EQ(controller->convertProgress(), -1);
    EXPECT_TRUE(controller->convertProgressText().startsWith("<br/><h1>Converting All to...</h1>"));

    // Reading the settings made no folder anywhere in the home.
    EXPECT_FALSE(QFileInfo::exists(music));
    // AllEntries leaves hidden names out, so an entry starting with a dot does not fail this
    // check.
    EXPECT_TRUE(QDir(Home()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    // The default folder itself is still made when asked for.
    EXPECT_EQ(OxQmlController::DefaultMusicDirectory(), music);
    // The call above is what creates the folder, so the checks for its absence have to stay before
    // it.
    EXPECT_TRUE(QFileInfo(music).isDir());
}

// The constructor's reading was the option's first assignment (which
// signals even without a change); later readings signal only changes.
TEST_F(ControllerOptionsTest, RereadingTheSettingsSignalsOnlyChanges)
{
    MakeDocument(false);
    SignalRecorder recorded(controller);
    controller->readSettings();
    // The default is already true, so this must be as silent as the rereading before it. The
    // change to false below is the first real one and is sent once, with the new value.
    controller->setAlwaysImport(true);
    EXPECT_TRUE(recorded.Names().isEmpty()) << recorded.Names().join(' ').toStdString();
    controller->setAlwaysImport(false);
    EXPECT_EQ(recorded.Args("alwaysImportChanged"), std::vector<QVariantList>{{false}});
}

TEST_F(ControllerOptionsTest, EveryOptionIsWrittenAndReadBackByANewController)
{
    // Each value set below differs from the default in the first test. A setter that doesn't
    // store, or a constructor that doesn't read, would therefore show up as the default coming
    // back.
    MakeDocument(false);
    controller->setVolumeIncDec(6);
    controller->setVolumeFade(2);
    controller->setUseAutoTrackNum(false);
    controller->setTrackNameFormat("%N - %T");
    controller->setLastOpenPath("/open/here");
    controller->setLastSavePath("/save/there");
    controller->setLastExportPath("/export/to");
    controller->setLastConvertPath("/convert/to");
    controller->setLastOpenFilter("MP3 (*.mp3)");
    controller->setNavigateBlockSecs(0.25);
    controller->setNavigatePageSecs(7.5);
    controller->setCeilingAndFloor(180, 140);
    controller->setHZoom(9);
    controller->setDisplayOffset(30);
    controller->setLoopAudio(true);
    controller->setShowIconText(false);
    controller->setIconSizeAdjust(-20);
    controller->setFontSizeAdjust(15);
    controller->setUseExternalRecorder(true);
    controller->setPromptOnExit(false);
    controller->setIsDarkModeOption(true);
    controller->setRecordingFormat(0);
    controller->setRecordStereo(true);
    controller->setRecordingQuality(4);
    controller->setRecordingFrequency(2);
    controller->setConvertingFormat(0);
    controller->setConvertStereo(false);
    controller->setConvertingQuality(2);
    controller->setConvertingFrequency(2);
    controller->setAlwaysImport(false);
    controller->setOptionDelImageAfterImport(false);
    controller->setRecentFiles({"/a/one.mp3", "/b/two.flxproj"});
    // The controller goes before the checks, so the file is read with none alive and the getters
    // further down can only show what a new one took from the settings.
    DestroyDocument();

    const std::map<QString, QString> text = SettingsText();
    // Some keys do not follow the getters' names, such as AutoTrackNum for useAutoTrackNum or
    // DelImageAfterImport for optionDelImageAfterImport. Renaming a key would lose what users have
    // stored under the old one. The recent files form one entry, written by QSettings as a list
    // separated by commas.
    const std::map<QString, QString> expected = {
        {"Settings/lastOpenPath", "/open/here"},
        {"Settings/lastSavePath", "/save/there"},
        {"Settings/lastExportPath", "/export/to"},
        {"Settings/lastConvertPath", "/convert/to"},
        {"Settings/lastOpenFilter", "MP3 (*.mp3)"},
        {"Settings/navigateBlockSecs", "0.25"},
        {"Settings/navigatePageSecs", "7.5"},
        {"Settings/AutoTrackNum", "false"},
        {"Settings/TrackNameFormat", "%N - %T"},
        {"Settings/Ceiling", "180"},
        {"Settings/Floor", "140"},
        {"Settings/HZoom", "9"},
        {"Settings/DisplayOffset", "30"},
        {"Settings/VolumeIncDec", "6"},
        {"Settings/VolumeFade", "2"},
        {"Settings/LoopAudio", "true"},
        {"Settings/ShowIconText", "false"},
        {"Settings/IconSizeAdjust", "-20"},
        {"Settings/FontSizeAdjust", "15"},
        {"Settings/UseExternalRecorder", "true"},
        {"Settings/PromptOnExit", "false"},
        {"Settings/IsDarkModeOption", "true"},
        {"Settings/RecordingFormat", "0"},
        {"Settings/RecordStereo", "true"},
        {"Settings/RecordingQuality", "4"},
        {"Settings/RecordingFrequency", "2"},
        {"Settings/ConvertingFormat", "0"},
        {"Settings/ConvertStereo", "false"},
        {"Settings/ConvertingQuality", "2"},
        {"Settings/ConvertingFrequency", "2"},
        {"Settings/AlwaysImport", "false"},
        {"Settings/DelImageAfterImport", "false"},
        {"Settings/recentFileList", "/a/one.mp3, /b/two.flxproj"},
    };
    // The whole map is compared, so an unexpected extra key fails as well as a missing one, and a
    // new option that writes its value here needs a row in the table.
    EXPECT_EQ(text, expected);

    MakeDocument(false);
    EXPECT_EQ(controller->volumeIncDec(), 6);
    EXPECT_EQ(controller->volumeFade(), 2);
    EXPECT_FALSE(controller->useAutoTrackNum());
    EXPECT_EQ(controller->trackNameFormat(), "%N - %T");
    EXPECT_EQ(controller->lastOpenPath(), "/open/here");
    EXPECT_EQ(controller->lastSavePath(), "/save/there");
    EXPECT_EQ(controller->lastExportPath(), "/export/to");
    EXPECT_EQ(controller->lastConvertPath(), "/convert/to");
    EXPECT_EQ(controller->lastOpenFilter(), "MP3 (*.mp3)");
    EXPECT_EQ(controller->navigateBlockSecs(), 0.25);
    EXPECT_EQ(controller->navigatePageSecs(), 7.5);
    EXPECT_EQ(controller->hZoom(), 9);
    EXPECT_EQ(controller->displayOffset(), 30);
    EXPECT_TRUE(controller->loopAudio());
    EXPECT_FALSE(controller->showIconText());
    EXPECT_EQ(controller->iconSizeAdjust(), -20);
    EXPECT_EQ(controller->fontSizeAdjust(), 15);
    EXPECT_TRUE(controller->useExternalRecorder());
    EXPECT_FALSE(controller->promptOnExit());
    EXPECT_TRUE(controller->isDarkModeOption());
    EXPECT_EQ(controller->recordingFormat(), 0);
    EXPECT_TRUE(controller->recordStereo());
    EXPECT_EQ(controller->recordingQuality(), 4);
    EXPECT_EQ(controller->recordingFrequency(), 2);
    EXPECT_EQ(controller->convertingFormat(), 0);
    EXPECT_FALSE(controller->convertStereo());
    EXPECT_EQ(controller->convertingQuality(), 2);
    EXPECT_EQ(controller->convertingFrequency(), 2);
    EXPECT_FALSE(controller->alwaysImport());
    EXPECT_FALSE(controller->optionDelImageAfterImport());
    EXPECT_EQ(controller->recentFiles(), (QStringList{"/a/one.mp3", "/b/two.flxproj"}));
    // The range is written, never read: each document computes its own.
    EXPECT_EQ(controller->ceiling(), 200.0);
    // The file holds 180 and 140 at this point, so 200 and 100 show that the stored pair was not
    // taken over.
    EXPECT_EQ(controller->floor(), 100.0);
}

TEST_F(ControllerOptionsTest, StoredValuesOutsideTheirRangesAreBroughtIn)
{
    // One row gives the raw stored values and what the four getters must then return.
    struct Case
    {
        const char* name;
        std::map<QString, QVariant> stored;
        int hZoom;
        int recordingFormat;
        int convertingFormat;
        int displayOffset;
    };
    // Zoom is held to 1 to 16 and the offset to 0 to 100, while formats 2 and -3 both become 1.
    // Text that is no number converts to 0 before the range check: "wide" therefore ends as zoom
    // 1, but "x" as format 0, which is a valid format. Keys that a row leaves out show their
    // defaults 4, 1, 1 and 50.
    const std::vector<Case> cases = {
        {"zoom 0", {{"Settings/HZoom", 0}}, 1, 1, 1, 50},
        {"zoom 40", {{"Settings/HZoom", 40}}, 16, 1, 1, 50},
        {"zoom not a number", {{"Settings/HZoom", "wide"}}, 1, 1, 1, 50},
        {"formats 2", {{"Settings/RecordingFormat", 2}, {"Settings/ConvertingFormat", 2}}, 4, 1, 1, 50},
        {"formats 0", {{"Settings/RecordingFormat", 0}, {"Settings/ConvertingFormat", 0}}, 4, 0, 0, 50},
        {"formats -3", {{"Settings/RecordingFormat", -3}, {"Settings/ConvertingFormat", "x"}}, 4, 1, 0, 50},
        {"offset 250", {{"Settings/DisplayOffset", 250}}, 4, 1, 1, 100},
        {"offset -7", {{"Settings/DisplayOffset", -7}}, 4, 1, 1, 0},
    };
    for (const Case& c : cases) {
        // Without the clearing, a row would inherit the keys of the rows before it: the zoom
        // "wide" would still be stored for the format rows, which expect the default 4.
        QSettings().clear();
        Seed(c.stored);
        MakeDocument(false);
        EXPECT_EQ(controller->hZoom(), c.hZoom) << c.name;
        EXPECT_EQ(controller->recordingFormat(), c.recordingFormat) << c.name;
        EXPECT_EQ(controller->convertingFormat(), c.convertingFormat) << c.name;
        EXPECT_EQ(controller->displayOffset(), c.displayOffset) << c.name;
        DestroyDocument();
    }
}

TEST_F(ControllerOptionsTest, SettersSignalChangesWithTheirExtraSignals)
{
    MakeDocument(false);
    SignalRecorder recorded(controller);
    controller->setIconSizeAdjust(3);
    // The order is checked too: the option's own signal comes first, then the one that makes the
    // views recalculate.
    EXPECT_EQ(recorded.Names(), (QStringList{"iconSizeAdjustChanged", "calcViews"}));
    // The argument is a bool and not the size: true on going from 0 to 3, and false further down
    // on returning to 0.
    EXPECT_EQ(recorded.Args("iconSizeAdjustChanged")[0], QVariantList{true});
    recorded.Clear();
    // Neither call changes anything, as the icon size is 3 already and the font size still has its
    // default 0.
    controller->setIconSizeAdjust(3);
    controller->setFontSizeAdjust(0);
    EXPECT_TRUE(recorded.Names().isEmpty());
    controller->setIconSizeAdjust(0);
    EXPECT_EQ(recorded.Args("iconSizeAdjustChanged")[0], QVariantList{false});

    recorded.Clear();
    controller->setTrackNameFormat("%T");
    controller->setUseAutoTrackNum(false);
    EXPECT_EQ(recorded.Names(),
              (QStringList{"trackNameFormatChanged", "updateWidget", "useAutoTrackNumChanged", "updateWidget"}));

    recorded.Clear();
    // Setting a path signals both its plain and its URL form. The URL setter below gets the same
    // folder, so it must add nothing to those two signals.
    controller->setLastOpenPath("/music/x");
    controller->setLastOpenPathUrl(QUrl::fromLocalFile("/music/x"));
    EXPECT_EQ(recorded.Names(), (QStringList{"lastOpenPathChanged", "lastOpenPathUrlChanged"}));
    recorded.Clear();
    // A new folder given as a URL updates the plain path as well, and the URL signal arrives
    // twice, so a listener to it runs two times for one change.
    controller->setLastSavePathUrl(QUrl::fromLocalFile("/saved"));
    EXPECT_EQ(controller->lastSavePath(), "/saved");
    EXPECT_EQ(recorded.Names(),
              (QStringList{"lastSavePathChanged", "lastSavePathUrlChanged", "lastSavePathUrlChanged"}));

    recorded.Clear();
    // Only the first of the two equal calls may signal; progress and its text are separate
    // properties with a signal each.
    controller->setConvertProgress(40);
    controller->setConvertProgress(40);
    controller->setConvertProgressText("x");
    EXPECT_EQ(recorded.Names(), (QStringList{"convertProgressChanged", "convertProgressTextChanged"}));
}

TEST_F(ControllerOptionsTest, ResetWarningsForgetsTheWholeGroupOnly)
{
    // Two keys with unlike names in the Warnings group show that the group is removed as a whole
    // and not by a list of known names; the zoom key shows that the neighbouring group is left
    // alone.
    Seed({{"Warnings/ShowA", false}, {"Warnings/ShowRateAppDlg2022-01-12", false}, {"Settings/HZoom", 7}});
    MakeDocument(false);
    controller->resetUIWarnings();
    QSettings settings;
    EXPECT_TRUE(settings.childGroups().contains("Settings"));
    // childGroups names a group only while it holds keys, so its absence means that no warning key
    // is left.
    EXPECT_FALSE(settings.childGroups().contains("Warnings"));
}

TEST_F(ControllerOptionsTest, DecibelTexts)
{
    MakeDocument(false);
    // One step is 1.5 dB and the text has one decimal even for whole numbers: 3 steps give 4.5,
    // and -4 give -6.0 with its sign.
    EXPECT_EQ(controller->getdBTextString(0), "0.0 dB");
    EXPECT_EQ(controller->getdBTextString(1), "1.5 dB");
    EXPECT_EQ(controller->getdBTextString(4), "6.0 dB");
    EXPECT_EQ(controller->getdBTextString(-4), "-6.0 dB");
    EXPECT_EQ(controller->getdBTextString(3), "4.5 dB");
}

TEST_F(ControllerOptionsTest, ScreenDensityArithmetic)
{
    // The first two numbers are dpi values, the next two the screen's size in millimetres, and the
    // last is the expected result.
    struct Case
    {
        double physical, logical, width, height, density;
    };
    // In the first row the width is 103.2 above 100, so the root is about 1.750 and the factor
    // about 1.313, giving about 131.3. The same formula would give about 0.58 at 80 mm and 2.49 at
    // 600 mm, hence the limits 0.75 and 1.5. The larger dpi counts, 100 over 96 and 120 over 110.
    // A dpi of 0 or infinity falls back to 160, while an unusable size skips the factor.
    const std::vector<Case> cases = {
        {100, 100, 203.2, 152.4, 100 * 0.75 * std::sqrt(1 + 0.02 * 103.2)},
        {100, 96, 80, 50, 75},             // small screens: factor 0.75
        {100, 100, 600, 300, 150},         // large ones: factor 1.5
        {0, 0, 300, 200, 160},             // no dpi
        {INFINITY, 90, 300, 200, 160},     // infinite dpi
        {110, 120, 0, 200, 120},           // no size: the dpi unchanged
        {110, 120, 300, INFINITY, 120},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(OxQmlController::PixelDensity(c.physical, c.logical, c.width, c.height), c.density)
            << c.physical << " " << c.width;

    // The offscreen screen: 100 dpi, 203.2 mm wide.
    EXPECT_DOUBLE_EQ(OxQmlController::GetScreenPixelDensity(), cases[0].density);
    MakeDocument(false);
    // The value the controller holds must agree with the static function, which was called before
    // any controller existed in this test.
    EXPECT_DOUBLE_EQ(controller->screenPixelDensity(), cases[0].density);

    // Measuring again signals the views even when nothing changed.
    SignalRecorder recorded(controller);
    controller->recalcScreenPixelDensity();
    controller->recalcScreenPixelDensity2(QGuiApplication::primaryScreen());
    EXPECT_EQ(recorded.Names(), (QStringList{"calcViews", "calcViews"}));
}

TEST_F(ControllerOptionsTest, DensityIndependentSizes)
{
    // At a density equal to the base a size stays as it is; each 5 of
    // adjustment add a tenth to it, or take a twentieth off below 0.
    EXPECT_EQ(OxQmlController::ScaledSize(160, 0, 160, 10), 10);
    // The arguments are density, adjustment, base and size. An adjustment of -50 is ten steps of a
    // twentieth, so the factor is 0.5 and 10 becomes 5; 50 is ten steps of a tenth, so the factor
    // is 2 and 10 becomes 20.
    EXPECT_EQ(OxQmlController::ScaledSize(160, -50, 160, 10), 5);
    EXPECT_EQ(OxQmlController::ScaledSize(160, 50, 160, 10), 20);
    // Here the density alone scales: 160 over a base of 100 is 1.6, so 10 becomes 16.
    EXPECT_EQ(OxQmlController::ScaledSize(160, 0, 100, 10), 16);
    EXPECT_EQ(OxQmlController::ScaledSize(160, 5, 160, 10), 11);

    // Without a controller the adjustments count as 0; with one, its own.
    const double density = OxQmlController::GetScreenPixelDensity();
    // Has to run before MakeDocument to see the case without a controller. Code_Dp divides by 160
    // and Code_Fp by 100, and both cut the fraction off: a density of about 131.3 turns 10 into 8
    // and 13.
    EXPECT_EQ(OxQmlController::Code_Dp(10), int(density / 160 * 10));
    EXPECT_EQ(OxQmlController::Code_Fp(10), int(density / 100 * 10));
    MakeDocument(false);
    controller->setIconSizeAdjust(50);
    controller->setFontSizeAdjust(-50);
    // The icon adjustment acts on Code_Dp only and the font adjustment on Code_Fp only. Doubling
    // gives about 16.4, cut to 16, and halving about 6.6, cut to 6.
    EXPECT_EQ(OxQmlController::Code_Dp(10), int(density * 2 / 160 * 10));
    EXPECT_EQ(OxQmlController::Code_Fp(10), int(density * 0.5 / 100 * 10));
    EXPECT_TRUE(OxQmlController::GetDialogStyleString().startsWith(
        QString("QCheckBox {font-size: %1px; border: 0px;spacing: %2px;}")
            .arg(OxQmlController::Code_Dp(20))
            .arg(OxQmlController::Code_Dp(14))));
}

TEST_F(ControllerOptionsTest, DarkModeFollowsThePaletteAndTheOption)
{
    // Kept for the last line of the test. The checks in between are EXPECT, which carry on after a
    // failure, so the palette is put back even when one of them fails.
    const QPalette original = QApplication::palette();
    QPalette light;
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    light.setColor(QPalette::WindowText, Qt::black);
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));

    // Set before the controller is made, so that its first look at the palette already finds the
    // light one.
    QApplication::setPalette(light);
    MakeDocument();
    EXPECT_FALSE(controller->isDarkMode());
    EXPECT_EQ(controller->uiWindowColor(), QColor(240, 240, 240));
    EXPECT_EQ(controller->uiTextColor(), QColor(Qt::black));
    EXPECT_EQ(controller->dmDir(), "");

    // A light theme with the option: swapped colours, dark mode on.
    controller->setIsDarkModeOption(true);
    SignalRecorder recorded(controller);
    QApplication::setPalette(light);
    controller->CheckIsDarkMode(QApplication::palette());
    EXPECT_TRUE(controller->isDarkMode());
    // The palette's black text has become the window colour and its light grey window the text
    // colour, so the contrast stays while the roles change.
    EXPECT_EQ(controller->uiWindowColor(), QColor(Qt::black));
    EXPECT_EQ(controller->uiTextColor(), QColor(240, 240, 240));
    EXPECT_EQ(controller->dmDir(), "+dm/");
    // Setting the palette and running the check may together signal the change just once, although
    // both come after the recorder was made.
    EXPECT_EQ(recorded.Count("isDarkModeChanged"), 1);
    EXPECT_EQ(recorded.Args("dmDirChanged"), std::vector<QVariantList>{{"+dm/"}});
    EXPECT_EQ(recorded.Count("calcViews"), 1);

    // A dark theme: dark with or without the option, colours as given.
    for (bool option : {true, false}) {
        controller->setIsDarkModeOption(option);
        QApplication::setPalette(dark); // reaches the controller by itself
        EXPECT_TRUE(controller->isDarkMode()) << option;
        // A dark palette must not be swapped even with the option on, since that would turn the
        // window light.
        EXPECT_EQ(controller->uiWindowColor(), QColor(30, 30, 30)) << option;
        EXPECT_EQ(controller->uiTextColor(), QColor(230, 230, 230)) << option;
    }

    // This relies on the loop having left dark mode on. Lightness is mirrored, so white at 1
    // becomes black at 0 and the red below goes from 0.3 to 0.7 with its saturation kept. The
    // tolerance allows for rounding in the colour conversions.
    EXPECT_EQ(controller->darkModeColor(QColor(Qt::white)), QColor(Qt::black));
    const QColor red = controller->darkModeColor(QColor::fromHslF(0, 1, 0.3, 0.5));
    EXPECT_NEAR(red.lightnessF(), 0.7, 0.01);
    EXPECT_NEAR(red.hslSaturationF(), 1.0, 0.01);
    // The red went in with an alpha of 0.5, so a colour converted for dark mode comes out opaque.
    EXPECT_EQ(red.alphaF(), 1.0);

    // Light palette and option off are both needed to leave dark mode, since either a dark palette
    // or the option is enough to keep it on.
    QApplication::setPalette(light);
    controller->setIsDarkModeOption(false);
    controller->CheckIsDarkMode(QApplication::palette());
    EXPECT_FALSE(controller->isDarkMode());
    const QColor halfWhite = QColor::fromRgbF(1, 1, 1, 0.5);
    // Outside dark mode a colour is handed back as it is, including the alpha that dark mode would
    // have dropped.
    EXPECT_EQ(controller->darkModeColor(halfWhite), halfWhite);
    QApplication::setPalette(original);
}

TEST_F(ControllerOptionsTest, PixelRatiosKeepTheLargestAndTheDesktopScreenRatioIsOne)
{
    MakeDocument();
    SignalRecorder recorded(controller);
    // Without a painter the call returns the largest ratio met so far, which is 1 at the start and
    // 2 after the doubled pixmap below.
    EXPECT_EQ(controller->OxDevicePixelRatio(nullptr), 1);
    QPixmap doubled(8, 8);
    doubled.setDevicePixelRatio(2);
    {
        QPainter painter(&doubled);
        EXPECT_EQ(controller->OxDevicePixelRatio(&painter), 2);
    }
    QPixmap single(8, 8);
    {
        QPainter painter(&single);
        // A painter with ratio 1 does not bring the value down again, so going back to a plain
        // surface causes no new recalculation.
        EXPECT_EQ(controller->OxDevicePixelRatio(&painter), 2);
    }
    EXPECT_EQ(controller->OxDevicePixelRatio(nullptr), 2);
    // Five calls were made, but only the step from 1 to 2 makes the views recalculate.
    EXPECT_EQ(recorded.Count("calcViews"), 1);
    // The effective zoom shrinks as the ratio grows: the default zoom of 4 counts as 2 here.
    EXPECT_DOUBLE_EQ(controller->effectiveHZoom(), controller->hZoom() / 2.0);

    // The desktop controller has a widget parent: 1.0, signalled once.
    EXPECT_EQ(OxQmlController::OxScreenDevicePixelRatio(controller), 1.0);
    EXPECT_EQ(OxQmlController::OxScreenDevicePixelRatio(controller), 1.0);
    EXPECT_EQ(recorded.Args("screenDevicePixelRatioChanged"), std::vector<QVariantList>{{1.0}});
    // A null controller is accepted and gives 1.0, like one with a widget parent.
    EXPECT_EQ(OxQmlController::OxScreenDevicePixelRatio(nullptr), 1.0);
    // Without a widget parent: the screen's ratio.
    OxQmlController unparented;
    EXPECT_EQ(OxQmlController::OxScreenDevicePixelRatio(&unparented),
              QGuiApplication::primaryScreen()->devicePixelRatio());
}
