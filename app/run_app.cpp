/*
 * Runs the program from preparation to teardown, entering the event loop only once the agreement
 * is accepted.
 */
#include "run_app.h"

#include "MainWindow.h"
#include "MyApplication.h"
#include "OxStartup.h"

#include <QCoreApplication>

int run_app(int argc, char* argv[])
{
    OxStartup::Prepare();
    MyApplication* app = new MyApplication(argc, argv);
    const OxStartup::CommandLine commandLine = OxStartup::ParseCommandLine(*app);

    MainWindow* window = new MainWindow;
    app->SetMainWindow(window);
    g_pMyMainWin = window;
    QObject::connect(app, &MyApplication::showMainWinProcessed, window, &MainWindow::showWindowProcessed);
    window->show();
    QCoreApplication::processEvents();
    emit app->showMainWinProcessed();

    // Stays the exit code when the agreement is refused.
    int result = 1;
    if (OxStartup::RunAgreement()) {
        window->CheckForNewVersion();
        OxStartup::OpenCommandLineFile(*window, commandLine);
        result = app->exec();
    }
    // The window is deleted before the application, because Qt widgets must not outlive it.
    app->SetMainWindow(nullptr);
    delete window;
    delete app;
    return result;
}
