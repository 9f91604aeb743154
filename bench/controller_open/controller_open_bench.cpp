// Times opening an MP3 into a bound document model and controller the way
// the file flows do (scan, install, RaiseCalcViews, the vertical range from
// the levels), then a recalculation of the level range and one horizontal
// zoom step on that document. Prints the best of a few runs in milliseconds
// as "open_ms N", "range_ms N" and "zoom_ms N". Runs offscreen with its own
// settings folder, so the user's settings are not touched.
#include "BenchDocument.h"
#include "BestTime.h"
#include "OxQmlController.h"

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
    BenchDocument bench(argc, argv);
    const QString source = bench.source;
    const int runs = bench.runs;
    OxQmlController* controller = bench.controller;

    QString error;
    qint64 frames = 0;
    const double openMs = BestMs(runs, [&] {
        error = bench.Open(source);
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
