#include "OxStartup.h"

#include "MainWindow.h"
#include "OxArchive.h"
#include "OxDesktopArchiveHost.h"
#include "OxFileNameCodec.h"
#include "OxGlobals.h"
#include "OxLicenceDlg.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSettings>
#include <QUrl>

#include <csignal>

const QString OxStartup::organizationName = QStringLiteral("Ox Software Ltd");
// The host of the maker's web origin, set when the program is configured.
const QString OxStartup::organizationDomain = QUrl(QStringLiteral(FRAMELACE_WEB_ORIGIN)).host();

namespace {

// Both keys carry a date in their names. The warning lies in the
// "Warnings/" group, so resetting the warnings asks again.
const QString kDefaultShowLicense = QStringLiteral("Settings/DefaultShowLicenseDlg2020-04-24");
const QString kShowLicense = QStringLiteral("Warnings/ShowLicenseDlg2017-11-25");

} // namespace

void OxStartup::Prepare()
{
    // First: the command line and every file name pass through it.
    OxFileNameCodec::Install();
    QCoreApplication::setOrganizationName(organizationName);
    QCoreApplication::setOrganizationDomain(organizationDomain);
    QCoreApplication::setApplicationName(g_appDomainName);
    QCoreApplication::setApplicationVersion(g_thisVersion);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);

    // A write past the file-size limit then fails with its error, which the
    // saves report and clean up as for a full disk, instead of ending the
    // program.
    std::signal(SIGXFSZ, SIG_IGN);

    // Lives for the whole process; the archive keeps a plain pointer.
    static OxDesktopArchiveHost host;
    OxArchive::SetHost(&host);
}

OxStartup::CommandLine OxStartup::ParseCommandLine(const QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Framelace"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("file"), QCoreApplication::translate("main", "file or project."));
    const QCommandLineOption edit({QStringLiteral("e"), QStringLiteral("edit")},
                                  QCoreApplication::translate("main", "Edit only (do not play initially)."));
    // Accepted for the callers that pass them; the desktop window is the
    // only one.
    const QCommandLineOption desktop({QStringLiteral("d"), QStringLiteral("desktop")},
                                     QCoreApplication::translate("main", "Run with Desktop UI."));
    const QCommandLineOption touch({QStringLiteral("t"), QStringLiteral("touch")},
                                   QCoreApplication::translate("main", "Run with Touch UI."));
    parser.addOption(edit);
    parser.addOption(desktop);
    parser.addOption(touch);
    parser.process(app);

    CommandLine result;
    result.editOnly = parser.isSet(edit);
    result.file = parser.positionalArguments().value(0);
    return result;
}

bool OxStartup::AgreementNeeded()
{
    QSettings settings;
    const bool byDefault = settings.value(kDefaultShowLicense, true).toBool();
    return settings.value(kShowLicense, byDefault).toBool();
}

void OxStartup::RecordAgreement()
{
    QSettings settings;
    settings.setValue(kShowLicense, false);
    settings.setValue(kDefaultShowLicense, true);
}

bool OxStartup::RunAgreement()
{
    if (AgreementNeeded()) {
        OxLicenceDlg dialog(nullptr);
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    RecordAgreement();
    return true;
}

void OxStartup::OpenCommandLineFile(MainWindow& window, const CommandLine& commandLine)
{
    if (commandLine.file.isEmpty())
        return;
    if (commandLine.file.endsWith(QStringLiteral(".flxproj"), Qt::CaseInsensitive)) {
        window.loadProject(commandLine.file);
    } else {
        window.loadFiles({commandLine.file});
        if (!commandLine.editOnly)
            window.playFiles();
    }
}
