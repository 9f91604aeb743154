#include "ControllerHarness.h"
#include "OxArchive.h"
#include "OxDesktopArchiveHost.h"
#include "OxGlobals.h"
#include "OxSaveFile.h"
#include "OxStartup.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCodec>

#include <sys/resource.h>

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

// After the start-up steps a write past the file-size limit fails with its
// reason, and the save cleans up as for a full disk, instead of the signal
// of the limit ending the program.
TEST_F(OxStartupTest, FileSizeLimitFailsASaveWithoutEndingTheProgram)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath("big.mp3");
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit limited = old;
    limited.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    bool written = true;
    QString error;
    {
        OxSaveFile file;
        if (file.open(target)) {
            const QByteArray block(48 * 1024, 'x');
            // Writes are gathered into blocks: the limit may show only when
            // the last block goes out at the commit.
            for (int i = 0; i < 4 && written; ++i)
                written = file.write(block.constData(), block.size());
            written = written && file.commit();
            error = file.errorString();
        }
    }
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(written);
    EXPECT_EQ(error, "Failed to write the file " + QDir::toNativeSeparators(target) + ": File too large");
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// File names pass through a codec in which every name the file system holds
// round-trips; valid UTF-8 reads as before.
TEST_F(OxStartupTest, EveryFileNameRoundTrips)
{
    EXPECT_EQ(QTextCodec::codecForLocale()->name(), "Framelace-UTF-8");
    const QByteArray names[] = {"plain.mp3", "caf\xc3\xa9 \xf0\x9f\x8e\xb5.mp3", "caf\xe9.mp3", "\xff\xfe\x80",
                                "cut \xe2\x82", "overlong \xc0\xaf", "surrogate \xed\xa0\x80", "\xf4\x90\x80\x80"};
    for (const QByteArray& name : names) {
        const QString decoded = QFile::decodeName(name);
        EXPECT_EQ(QFile::encodeName(decoded), name) << name.toHex().toStdString();
        if (name == names[0] || name == names[1])
            EXPECT_EQ(decoded, QString::fromUtf8(name));
    }
    // A stream read in pieces keeps a sequence that a piece boundary cuts.
    QTextDecoder decoder(QTextCodec::codecForLocale());
    const QByteArray music("\xf0\x9f\x8e\xb5");
    QString pieces = decoder.toUnicode(music.left(2));
    pieces += decoder.toUnicode(music.mid(2));
    EXPECT_EQ(pieces, QString::fromUtf8(music));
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
