// OxStartup: what the program does before it creates its application
// object.
//
// Every default-constructed QSettings of the program reads and writes where
// the organisation and application names point, and Qt takes the high-DPI
// attributes only before the application object exists, so Prepare() runs
// first of all. It also installs the desktop host of the edit-list archive
// (wait cursor, relative-path question). The tests run it the same way
// before their application object.
#pragma once

#include <QString>

class OxStartup
{
public:
    OxStartup() = delete;

    // Sets the organisation name and domain, the application name and
    // version and the two high-DPI attributes, then installs the archive
    // host. Call once, before the QApplication is created.
    static void Prepare();

    static const QString organizationName;
    static const QString organizationDomain;
};
