// Playback start: from OxPlayThread::start() to the first PlayFrameQueued
// (the first position heard), at frame 0 and in the middle of the file,
// against a plain output's start to the first audio it has played in the
// same run; the scrub response (ScrubPlayAudio to the first position at or
// past the new frame); and the peak memory. Medians of several runs.
// usage: playback_start_bench FILE [RUNS]
#include "BenchTools.h"
#include "OxAudioOutput.h"
#include "OxLibavLoad.h"
#include "OxPlayThread.h"

#include <QApplication>
#include <QAudioDeviceInfo>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Runs the event loop until done() holds or ten seconds passed.
bool spin(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return done();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

double plainOutputStartMs()
{
    QAudioFormat format;
    format.setSampleRate(44100);
    format.setChannelCount(2);
    format.setSampleSize(16);
    format.setCodec("audio/pcm");
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::SignedInt);
    QByteArray silence(44100 * 4 * 5, '\0');
    QBuffer source(&silence);
    source.open(QIODevice::ReadOnly);
    OxAudioOutput output(QAudioDeviceInfo::defaultOutputDevice(), format);
    output.setBufferSize(format.bytesForDuration(200000));
    QElapsedTimer clock;
    clock.start();
    output.start(&source);
    const bool started = spin([&] { return output.playedUSecs() > 0; });
    const double ms = clock.nsecsElapsed() / 1e6;
    output.stop();
    return started ? ms : -1;
}

// From start() to the first position; with scrubTo >= 0, also from a scrub
// to the first position at or past it.
double playStartMs(OxRepackInfoPtrListPtr list, qint64 start, qint64 scrubTo, double* scrubMs)
{
    OxPlayThread thread(list, start, -1, 1.0, 0.0, 0.0);
    QElapsedTimer clock;
    double first = -1;
    double scrubbedAt = -1;
    double scrubSeen = -1;
    QObject::connect(&thread, &OxPlayThread::PlayFrameQueued, [&](double frame, short, short) {
        const double now = clock.nsecsElapsed() / 1e6;
        if (first < 0)
            first = now;
        if (scrubbedAt >= 0 && scrubSeen < 0 && frame >= scrubTo)
            scrubSeen = now;
    });
    clock.start();
    thread.start(QThread::HighPriority);
    spin([&] { return first >= 0; });
    if (scrubTo >= 0 && first >= 0) {
        spin([&] { return clock.elapsed() > first + 500; });
        scrubbedAt = clock.nsecsElapsed() / 1e6;
        thread.ScrubPlayAudio(scrubTo, -1);
        spin([&] { return scrubSeen >= 0; });
        *scrubMs = scrubSeen >= 0 ? scrubSeen - scrubbedAt : -1;
    }
    thread.StopPlay();
    thread.wait();
    return first;
}


} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: playback_start_bench FILE [RUNS]\n");
        return 2;
    }
    gp_OxLibavLoad = new OxLibavLoad();
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 7;
    OxRepackInfoPtrListPtr list = openWholeSource(argv[1]);
    if (!list)
        return 1;
    const qint64 middle = list->GetTotalFrames() / 2;

    std::vector<double> plain, atStart, atMiddle, scrub;
    for (int i = 0; i < runs; ++i) {
        plain.push_back(plainOutputStartMs());
        double scrubMs = -1;
        atStart.push_back(playStartMs(list, 0, middle + 1000, &scrubMs));
        scrub.push_back(scrubMs);
        atMiddle.push_back(playStartMs(list, middle, -1, nullptr));
    }
    std::printf("plain output first heard:                   %7.1f ms\n", median(plain));
    std::printf("play thread start at frame 0:               %7.1f ms\n", median(atStart));
    std::printf("play thread start at frame %-8lld          %7.1f ms\n", middle, median(atMiddle));
    std::printf("scrub to the first position past it:        %7.1f ms\n", median(scrub));
    std::printf("goal: start at most plain + 50 ms = %.1f ms\n", median(plain) + 50);
    std::printf("peak memory: %ld MB\n", peakKilobytes() / 1024);
    return 0;
}
