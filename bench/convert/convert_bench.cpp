// Times, on one source opened as the document: the conversion of the whole
// document by the conversion worker with each encoder there is (LAME at VBR
// quality 4, AAC at 160 kbit/s, WAV), the save of the converted WAV, the
// normalisation dialog's scan up to its proposal, the export of the whole
// document with tags and a 100 KB cover, and the export of 60 tracks.
// Boxes are closed as they come. Prints "NAME ms" lines; conversions with
// an encoder that is missing print nothing.
// usage: convert_bench SOURCE OUTDIR
#include "BenchDocument.h"
#include "OxConvertWorker.h"
#include "OxDecodeThread.h"
#include "OxFileProperties.h"
#include "OxNormalizeDlg.h"
#include "OxTagInfo.h"
#include "OxTagProperty.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <functional>

namespace {

// Processes events until done().
void WaitUntil(const std::function<bool()>& done)
{
    // Each pass handles pending events for at most 5 ms and then tests done() again. There is no
    // time limit, so the condition has to be one that comes true through an event handled here or
    // through another thread.
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Wall-clock time, so waiting inside the call counts too; 2,500,000 ns comes back as 2.5.
double TimeMs(const std::function<void()>& call)
{
    QElapsedTimer timer;
    timer.start();
    call();
    return timer.nsecsElapsed() / 1e6;
}

// The first encoder whose file type equals the given one, or a null pointer if there is none,
// which the caller has to test. The factory gets an empty reader because only the list of encoders
// is wanted.
audio_lib::Ptr EncoderOf(const QString& type)
{
    for (const audio_lib::Ptr& encoder : audio_lib::AudioLibFactory(boost::shared_ptr<OxAudioFrameReader>(), true, "wav"))
        if (encoder->GetFileType() == type)
            return encoder;
    return audio_lib::Ptr();
}

bool FormatOf(const audio_lib::Ptr& encoder, const QString& description, supported_format& found)
{
    // The formats have no count: the index runs up until the encoder returns null. Each returned
    // object is owned here and freed at the end of its pass, so a match is copied out first. If
    // nothing matches, found keeps its old value.
    for (int i = 0;; ++i) {
        std::unique_ptr<supported_format> format(encoder->getSupportedFormat(i));
        if (!format)
            return false;
        if (format->description == description) {
            found = *format;
            return true;
        }
    }
}

// A cover of about 100 KB: noise compresses badly.
OxTagInfo TagsWithCover()
{
    QImage image(360, 300, QImage::Format_RGB32);
    // The fixed seed gives the same noise, and so the same cover, in every run.
    QRandomGenerator random(1);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, random.generate() | 0xff000000u);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    OxTagInfo tags;
    tags.title = QStringLiteral("An hour");
    tags.artist = QStringLiteral("Bench");
    tags.artwork = OxTagInfo::FindExistingArtwork(new OxByteArray(jpeg));
    std::fprintf(stderr, "cover %d bytes\n", int(jpeg.size()));
    return tags;
}

} // namespace

int main(int argc, char** argv)
{
    BenchDocument bench(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: convert_bench SOURCE OUTDIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    OxQmlController* controller = bench.controller;
    const QString error = bench.Open(bench.source);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(error));
        return 1;
    }
    // Every box is answered at once.
    QTimer closer;
    // The timer also fires inside the event loop that a modal dialog runs, so a box opened during
    // a timed call is rejected there instead of blocking it.
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    closer.start(1);
    const OxRepackInfoPtrListPtr document = bench.model->GetAudioFragmentList()->GetRepackInfoPtrList();

    struct Conversion
    {
        const char* name;
        const char* type;
        const char* format;
        const char* file;
    };
    // The descriptions are compared as whole strings; one that differs by a single character makes
    // its case be skipped without a message.
    const Conversion conversions[] = {{"convert_mp3_ms", "mp3", "LAME encoder: VBR quality 4 (default)", "ours.mp3"},
                                      {"convert_aac_ms", "aac", "Core Audio AAC encoder: 44100Hz, 160 kbps (CBR)",
                                       "ours.m4a"},
                                      {"convert_wav_ms", "wav", "WAV format: 44100Hz", "ours.wav"}};
    for (const Conversion& c : conversions) {
        const audio_lib::Ptr encoder = EncoderOf(c.type);
        supported_format format;
        if (!encoder || !FormatOf(encoder, c.format, format))
            continue;
        format.sampleRate = 44100;
        format.channels = 2;
        OxConvertWorker worker(controller, {document->Select(0, -1)}, nullptr);
        // Three states: -1 while the conversion runs, 0 when it failed, 1 when it succeeded. The
        // wait below ends on either of the last two.
        int finished = -1;
        QObject::connect(&worker, &OxConvertWorker::raiseConvertFinished, [&](bool ok) { finished = ok; });
        const double ms = TimeMs([&] {
            worker.initializeAudio(encoder, &format, 1.0, 0.0);
            worker.m_pDecodeThread->start();
            WaitUntil([&] { return finished >= 0; });
        });
        if (finished != 1) {
            std::fprintf(stderr, "%s failed\n", c.name);
            return 1;
        }
        std::printf("%s %.0f\n", c.name, ms);
        // The save has to run while this worker still exists, since it is the worker that did the
        // conversion which writes the target.
        if (QString(c.type) == "wav") {
            const QString target = out.filePath(c.file);
            const double saveMs = TimeMs([&] { worker.convertProjectOrSelction(target); });
            std::printf("save_wav_ms %.0f\n", saveMs);
        }
    }

    {
        OxRepackInfoPtrListPtr copy = document->Select(0, -1);
        OxRepackInfoPtrList::CalcNewFrameSizes(copy, false);
        // Declared outside the timed call, so that destroying the dialog does not count towards
        // the scan.
        std::unique_ptr<OxNormalizeDlg> dialog;
        const double ms = TimeMs([&] {
            dialog.reset(new OxNormalizeDlg(copy, nullptr));
            QLabel* label = dialog->findChild<QLabel*>("labelDecoding");
            // The label's text is the only sign used that the scan is over, so this string must
            // match the dialog's wording exactly.
            WaitUntil([&] { return label->text() == QLatin1String("Peak volume found."); });
        });
        std::printf("scan_ms %.0f\n", ms);
    }

    *bench.model->GetFileTrackProperties()->trackInfo() = TagsWithCover();
    const double exportMs = TimeMs(
        [&] { controller->exportFileUrl(QUrl::fromLocalFile(out.filePath("export.mp3")), false, false); });
    std::printf("export_ms %.0f\n", exportMs);

    const qint64 frames = document->GetTotalFrames();
    OxFileProperties* tracks = bench.model->GetFileProperties().get();
    for (int i = 0; i < 60; ++i) {
        auto track = boost::make_shared<OxTagProperty>();
        // Multiplying before dividing keeps rounding from adding up: with 1,000 frames the tracks
        // start at 0, 16, 33, 50. Each end equals the next start, and the last track's end is the
        // largest qint64, so no remainder is cut off.
        track->setStartFrame(frames * i / 60);
        track->setEndFrame(i == 59 ? std::numeric_limits<qint64>::max() : frames * (i + 1) / 60);
        track->setTrackTitle(QStringLiteral("Minute %1").arg(i + 1));
        tracks->AppendTrack(track);
    }
    // Files left by an earlier run are removed before the clock starts, so each run exports into
    // an empty folder.
    QDir(out.filePath("tracks")).removeRecursively();
    out.mkpath("tracks");
    const double tracksMs = TimeMs([&] { controller->exportTracksUrl(QUrl::fromLocalFile(out.filePath("tracks"))); });
    std::printf("tracks_ms %.0f\n", tracksMs);
    return 0;
}
