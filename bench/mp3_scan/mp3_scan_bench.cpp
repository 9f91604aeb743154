// Times opening an MP3 source: the mpg123 frame index alone, and the whole
// scan (index plus the parse of every frame). Prints the best of a few runs
// in milliseconds as "index_ms N" and "open_ms N". With a third argument,
// "open", it only opens the file, for timing the whole process.
#include "OxMP3FrameRepacker.h"

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.mp3 [RUNS [open]]\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    const bool openOnly = argc > 3 && QString::fromLocal8Bit(argv[3]) == "open";
    qint64 bestIndex = std::numeric_limits<qint64>::max();
    qint64 bestOpen = std::numeric_limits<qint64>::max();
    qint64 frames = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!openOnly) {
            std::unique_ptr<int32_t[]> index(find_all_offsets(path));
            bestIndex = std::min(bestIndex, timer.nsecsElapsed());
        }

        timer.restart();
        OxMP3FrameRepacker table;
        QString error;
        frames = table.FindGainsOffsets(path, error);
        bestOpen = std::min(bestOpen, timer.nsecsElapsed());
        if (frames <= 0) {
            std::fprintf(stderr, "scan failed: %lld %s\n", static_cast<long long>(frames), qPrintable(error));
            return 1;
        }
    }
    std::printf("frames %lld\nindex_ms %.1f\nopen_ms %.1f\n", static_cast<long long>(frames), bestIndex / 1e6,
                bestOpen / 1e6);
    return 0;
}
