// Times opening an MP3 into the main window, offscreen: the window's
// loadFiles alone ("open_ms"), and from its call until the frame view has
// painted the loaded document ("painted_ms"). Prints the best of a few runs
// in milliseconds; before the views draw the document it stops at the
// frame view's first paint after the load. Runs with its own settings folder, so the user's
// settings are not touched. usage: window_open_bench SOURCE [RUNS]
#include "MainWindow.h"
#include "OxQmlController.h"
#include "OxStartup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Notes the first paint of a widget after it was armed.
class PaintWatch : public QObject
{
public:
    bool painted = false;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SOURCE [RUNS]\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    OxStartup::Prepare();
    QApplication app(argc, argv);
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    const QString source = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    MainWindow window;
    window.show();
    window.showWindowProcessed();
    QApplication::processEvents();
    QWidget* frames = window.findChild<QWidget*>(QStringLiteral("widgetMP3Frames"));
    PaintWatch watch;
    frames->installEventFilter(&watch);

    double openMs = 1e300;
    double paintedMs = 1e300;
    for (int run = 0; run < runs; ++run) {
        // An open document would lend the new one its scanned source.
        window.ClearLoadedProjectInformation();
        QApplication::processEvents();
        watch.painted = false;
        QElapsedTimer timer;
        timer.start();
        window.loadFiles({source});
        openMs = std::min(openMs, timer.nsecsElapsed() / 1e6);
        while (!watch.painted)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        paintedMs = std::min(paintedMs, timer.nsecsElapsed() / 1e6);
    }
    std::printf("frames %lld\nopen_ms %.3f\npainted_ms %.3f\n",
                static_cast<long long>(window.controller()->totalFrames()), openMs, paintedMs);
    return 0;
}
