// Times exporting an edited MP3 list: the source cut into 101 pieces joined
// again with gaps between them (100 joins), a gain change on every fourth
// frame, sized and written as a new file; and exporting the whole source
// unedited. Prints the best of a few runs in milliseconds as "export_ms N"
// and "whole_export_ms N". With a fourth argument, "edited" or "whole", it
// opens the source and makes that one export only, for timing the whole
// process.
#include "OxAudioFile.h"
#include "OxFileTypeFactory.h"
#include "OxFrameListIterator.h"
#include "OxRepackInfoPtrList.h"

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SOURCE.mp3 OUTPUT.mp3 [RUNS [edited|whole]]\n", argv[0]);
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[2]);
    const int runs = argc > 3 ? std::max(1, atoi(argv[3])) : 3;
    const QString only = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();

    bool heaac = false;
    QString error;
    OxAudioFilePtr file = OxOpenAudioFile_Factory(source, heaac, error);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(error));
        return 1;
    }
    const qint64 total = file->GetTotalFrames();
    const qint64 piece = total / 101;

    // The nanoseconds of sizing and writing the list; exits on failure.
    auto timedExport = [&](OxRepackInfoPtrListPtr list) {
        QElapsedTimer timer;
        timer.start();
        OxRepackInfoPtrList::CalcNewFrameSizes2(list);
        error = OxWriteHeaderAndFrames_Factory(list, output);
        const qint64 elapsed = timer.nsecsElapsed();
        if (!error.isEmpty()) {
            std::fprintf(stderr, "export failed: %s\n", qPrintable(error));
            std::exit(1);
        }
        return elapsed;
    };

    qint64 best = std::numeric_limits<qint64>::max();
    qint64 bestWhole = best;
    qint64 frames = 0;
    for (int run = 0; run < runs; ++run) {
        if (only.isEmpty() || only == "edited") {
            OxRepackInfoPtrListPtr list =
                OxRepackInfoPtrListPtr_Factory(file->GetAudioFragment(0, 1, OxFragmentNormal));
            for (qint64 i = 0; i < 101; ++i)
                list->Append(file->GetAudioFragment(i * piece, piece - 5, OxFragmentNormal));
            OxFrameListIteratorPtr it = OxFrameListIterator_Factory(list);
            for (qint64 n = 0; it->MoveNext(); ++n)
                if (n % 4 == 0)
                    it->IncCurrentGainChange(2);
            frames = list->GetTotalFrames();
            best = std::min(best, timedExport(list));
        }
        if (only.isEmpty() || only == "whole") {
            OxRepackInfoPtrListPtr whole =
                OxRepackInfoPtrListPtr_Factory(file->GetAudioFragment(0, 1, OxFragmentNormal));
            whole->Append(file->GetAudioFragment(0, -1, OxFragmentNormal));
            bestWhole = std::min(bestWhole, timedExport(whole));
        }
    }
    std::printf("frames %lld\nexport_ms %.1f\nwhole_export_ms %.1f\n", static_cast<long long>(frames), best / 1e6,
                bestWhole / 1e6);
    return 0;
}
