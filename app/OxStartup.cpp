#include "OxStartup.h"

#include "OxArchive.h"
#include "OxDesktopArchiveHost.h"
#include "OxGlobals.h"

#include <QCoreApplication>

const QString OxStartup::organizationName = QStringLiteral("Ox Software Ltd");
const QString OxStartup::organizationDomain = QStringLiteral("oxsoftware.example");

void OxStartup::Prepare()
{
    QCoreApplication::setOrganizationName(organizationName);
    QCoreApplication::setOrganizationDomain(organizationDomain);
    QCoreApplication::setApplicationName(g_appDomainName);
    QCoreApplication::setApplicationVersion(g_thisVersion);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);

    // Lives for the whole process; the archive keeps a plain pointer.
    static OxDesktopArchiveHost host;
    OxArchive::SetHost(&host);
}
