#include "ControllerHarness.h"
#include "OxArchive.h"
#include "OxDesktopArchiveHost.h"
#include "OxGlobals.h"
#include "OxStartup.h"

#include <QApplication>
#include <QSettings>

class OxStartupTest : public HarnessTest {};

// The harness ran the start-up steps before its application object, as
// the program does.
TEST_F(OxStartupTest, IdentityAndArchiveHostAreInPlaceBeforeAnySettingsAreRead)
{
    EXPECT_EQ(QCoreApplication::organizationName(), "Ox Software Ltd");
    EXPECT_EQ(QCoreApplication::organizationDomain(), OxStartup::organizationDomain);
    EXPECT_FALSE(OxStartup::organizationDomain.isEmpty());
    EXPECT_EQ(QCoreApplication::applicationName(), "Framelace");
    EXPECT_EQ(QCoreApplication::applicationVersion(), "3.2.5.137");
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_UseHighDpiPixmaps));
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_EnableHighDpiScaling));
    EXPECT_NE(dynamic_cast<OxDesktopArchiveHost*>(OxArchive::Host()), nullptr);

    // A default-constructed settings object lands in the organisation's folder.
    QSettings().setValue("Settings/probe", 1);
    QSettings().sync();
    EXPECT_TRUE(QFile::exists(SettingsFile())) << SettingsFile().toStdString();
}

TEST_F(OxStartupTest, NameConstants)
{
    EXPECT_EQ(g_applicationName, "Framelace");
    EXPECT_EQ(g_appDomainName, "Framelace");
    EXPECT_EQ(g_optionsDialogName, "Preferences");
    EXPECT_EQ(g_thisVersion, "3.2.5.137");
    EXPECT_STREQ(Framelace_proj_check_ver_string, "Framelace.ver.flxproj");
    EXPECT_STREQ(Framelace_proj_check_mp3_string, "Framelace.flxproj");
    EXPECT_STREQ(Framelace_proj_check_aac_string, "Cutlace.flxproj");
}

// Whether the agreement is shown, from the two keys as a start finds them.
TEST_F(OxStartupTest, AgreementDecision)
{
    struct Case
    {
        QVariant defaultShow; // "Settings/DefaultShowLicenseDlg2020-04-24"
        QVariant show;        // "Warnings/ShowLicenseDlg2017-11-25"
        bool needed;
    };
    const Case cases[] = {
        {QVariant(), QVariant(), true},
        {QVariant(), false, false},
        {QVariant(), true, true},
        {false, QVariant(), false},
        {true, QVariant(), true},
        {false, true, true},
        {true, false, false},
    };
    for (const Case& c : cases) {
        QSettings settings;
        settings.clear();
        if (c.defaultShow.isValid())
            settings.setValue("Settings/DefaultShowLicenseDlg2020-04-24", c.defaultShow);
        if (c.show.isValid())
            settings.setValue("Warnings/ShowLicenseDlg2017-11-25", c.show);
        settings.sync();
        EXPECT_EQ(OxStartup::AgreementNeeded(), c.needed)
            << c.defaultShow.toString().toStdString() << " " << c.show.toString().toStdString();
    }
}

TEST_F(OxStartupTest, RecordingTheAgreementWritesBothKeysAndResettingWarningsAsksAgain)
{
    QSettings().setValue("Settings/DefaultShowLicenseDlg2020-04-24", false);
    OxStartup::RecordAgreement();
    QSettings settings;
    EXPECT_EQ(settings.value("Warnings/ShowLicenseDlg2017-11-25"), QVariant(false));
    EXPECT_EQ(settings.value("Settings/DefaultShowLicenseDlg2020-04-24"), QVariant(true));
    EXPECT_FALSE(OxStartup::AgreementNeeded());
    settings.remove("Warnings");
    EXPECT_TRUE(OxStartup::AgreementNeeded());
}
