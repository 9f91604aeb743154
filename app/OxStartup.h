// OxStartup: the steps of the program's start around its window.
//
// Every default-constructed QSettings of the program reads and writes where
// the organisation and application names point, and Qt takes the high-DPI
// attributes only before the application object exists, so Prepare() runs
// first of all. It also installs the desktop host of the edit-list archive
// (wait cursor, relative-path question). The tests run it the same way
// before their application object.
//
// The later steps (command line, agreement, the file named on the command
// line) are small functions of their own so that the tests can run each
// one in-process.
#pragma once

#include <QString>

class MainWindow;
class QCoreApplication;

class OxStartup
{
public:
    OxStartup() = delete;

    // Installs the codec in which every file name round-trips, sets the
    // organisation name and domain, the application name and
    // version and the two high-DPI attributes, ignores the signal of the
    // file-size limit, then installs the archive host. Call once, before
    // the QApplication is created.
    static void Prepare();

    // What the command line asks for.
    struct CommandLine
    {
        // The first positional argument; empty for none (later ones are
        // ignored).
        QString file;
        // Open the file without playing it.
        bool editOnly = false;
    };
    // Parses the application's arguments; help, version and unknown
    // options are answered by the parser, which then ends the process.
    static CommandLine ParseCommandLine(const QCoreApplication& app);

    // Whether the agreement must be shown at this start.
    static bool AgreementNeeded();
    // Records that the start got past the agreement.
    static void RecordAgreement();
    // Shows the agreement when it is needed; false when the user did not
    // accept it (nothing is recorded then). Records it otherwise.
    static bool RunAgreement();

    // Opens the file named on the command line: a project as a project,
    // anything else as audio that then plays unless editOnly is set.
    static void OpenCommandLineFile(MainWindow& window, const CommandLine& commandLine);

    static const QString organizationName;
    static const QString organizationDomain;
};
