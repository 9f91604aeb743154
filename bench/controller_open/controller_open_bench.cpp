// Times opening an MP3 into a bound document model and controller the way
// the file flows do (scan, install, RaiseCalcViews, the vertical range from
// the levels), then a recalculation of the level range and one horizontal
// zoom step on that document. Prints the best of a few runs in milliseconds
// as "open_ms N", "range_ms N" and "zoom_ms N". Runs offscreen with its own
// settings folder, so the user's settings are not touched.
#include "BestTime.h"
#include "OxAudioFile.h"
#include "OxAudioFragmentList.h"
#include "OxFileTypeFactory.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxRepackInfoPtrList.h"
#include "OxStartup.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// The best time of runs calls, in milliseconds.
double BestMs(int runs, const std::function<void()>& call)
{
    BestTime best;
    for (int run = 0; run < runs; ++run)
        best.Time(call);
    return best.Ms();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SOURCE.mp3 [RUNS]\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    OxStartup::Prepare();
    QApplication app(argc, argv);
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    const QString source = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 3;

    QWidget window;
    auto* model = new OxQmlModel(&window);
    auto* controller = new OxQmlController(&window);
    controller->setModel(model);

    QString error;
    qint64 frames = 0;
    const double openMs = BestMs(runs, [&] {
        controller->closeProject();
        bool heAac = false;
        OxAudioFilePtr file = OxOpenAudioFile_Factory(source, heAac, error);
        if (!error.isEmpty())
            return;
        OxRepackInfoPtr fragment = file->GetAudioFragment(0, -1, OxFragmentNormal);
        OxAudioFragmentListPtr view = OxAudioFragmentList_Factory(fragment);
        view->GetRepackInfoPtrList()->Append(fragment);
        model->SetAudioFragmentList(view);
        model->setProjectFile("");
        controller->RaiseCalcViews();
        controller->CalcInitialFramesViewPos();
        frames = qint64(controller->totalFrames());
    });
    if (!error.isEmpty()) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(error));
        return 1;
    }
    const double rangeMs = BestMs(runs, [&] { controller->CalcInitialFramesViewPos(); });
    bool zoomIn = true;
    const double zoomMs = BestMs(runs * 10, [&] {
        controller->actionHorizontalZoomInOut(zoomIn);
        zoomIn = !zoomIn;
    });
    std::printf("frames %lld\nopen_ms %.3f\nrange_ms %.3f\nzoom_ms %.4f\n", static_cast<long long>(frames), openMs,
                rangeMs, zoomMs);
    return 0;
}
