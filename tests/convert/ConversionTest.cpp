// The conversion worker: each encoder's output judged by ffmpeg, the output
// formats, tempo and pitch, the overall progress, saving one file, saving
// tracks, saving again, and saving what is there after an error or a pause.
#include "ConvertTestTools.h"

#include "ArchiveTestTools.h"
#include "AudioTestTools.h"
#include "FileDialogAnswerer.h"
#include "OxAssert.h"
#include "OxConvert.h"
#include "OxConvertWorker.h"
#include "OxDecodeThread.h"
#include "OxFileProperties.h"
#include "OxPitchTempo.h"
#include "OxQmlController.h"
#include "OxRepackInfoPtrList.h"
#include "OxTagInfo.h"
#include "OxTagProperty.h"
#include "audio_cmdlib.h"
#include "audio_dlllib.h"
#include "audio_wavlib.h"

#include <QDir>
#include <QFileDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSettings>
#include <QSemaphore>
#include <QSignalSpy>

#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <tuple>

namespace {

using Step = ModalScript::Step;
const auto Press = ModalScript::Press;

// The tone's frequency between the first and the last second (the
// decoder's start adds crossings of its own).
double MiddleFrequency(const QString& path)
{
    // The probe supplies the rate and channel count, and ffmpegDecode the samples. Both are needed
    // because the decoded vector is bare interleaved audio.
    const ProbedFile probed = Probe(path);
    const std::vector<qint16> pcm = ffmpegDecode(path);
    // One second counted in interleaved samples, not in frames: 44100 Hz stereo gives 88200.
    // Cutting a multiple of the channel count keeps left and right aligned in the slice.
    const size_t second = size_t(probed.sampleRate * probed.channels);
    // After a second is cut from each end, at least one must remain to measure. Shorter audio
    // yields 0, which fails the frequency comparisons of the callers.
    if (pcm.size() < 3 * second)
        return 0;
    return toneFrequency(std::vector<qint16>(pcm.begin() + second, pcm.end() - second), probed.channels,
                         probed.sampleRate);
}

struct Output
{
    const char* type; // the encoder's file type
    // The description by which FormatOf picks the encoder's format, so it must match the encoder's
    // own wording.
    const char* format;
    // Without the dot; the test appends it to "converted.".
    const char* suffix;
};

// Fixture with a freshly opened 20 s, 440 Hz tone for each test. A test usually calls Convert to
// run a worker to its end and then Save, or convertTracks, on that same worker, since the finished
// audio is fetched from the worker and not from a file.
class ConversionTest : public ConvertTest
{
protected:
    void SetUp() override
    {
        ConvertTest::SetUp();
        m_document = Open(fixturePath("convert", "tone20.mp3"));
        ASSERT_TRUE(m_document);
        // Decoding the source with the same tool as the outputs gives a reference level, so that a
        // comparison shows what the conversion changed.
        m_sourcePcm = ffmpegDecode(fixturePath("convert", "tone20.mp3"));
    }

    // A worker over the lists, started with the encoder and format; waits
    // for its end (answering the boxes with steps). ok: what it reported.
    std::unique_ptr<OxConvertWorker> Convert(QList<OxRepackInfoPtrListPtr> lists, audio_lib::Ptr encoder,
                                             supported_format format, double tempo = 1.0, double pitch = 0.0,
                                             QList<OxTagPropertyPtr> listTracks = {}, bool* ok = nullptr,
                                             std::vector<Step> steps = {})
    {
        // Held by pointer because it is handed to the caller, who must keep it alive for as long
        // as its audio is to be saved.
        std::unique_ptr<OxConvertWorker> worker(new OxConvertWorker(controller, lists, window, listTracks));
        // The spy is connected before the thread starts, so even a conversion that ends at once is
        // counted.
        QSignalSpy finished(worker.get(), &OxConvertWorker::raiseConvertFinished);
        // In place before initializeAudio, because a box can already come up while the lists are
        // being prepared. It has to stay until the finish signal has been seen.
        ModalScript script(std::move(steps));
        EXPECT_TRUE(worker->initializeAudio(encoder, &format, tempo, pitch));
        worker->m_pDecodeThread->start(QThread::InheritPriority);
        // Two minutes at most. A timeout does not leave the function: it is recorded as a failure
        // and the lines below still run.
        EXPECT_TRUE(WaitFor([&] { return finished.count() > 0; }, 120000));
        EXPECT_EQ(finished.count(), 1);
        // Reading with value() instead of an index makes a conversion that never reported its end
        // come out as false rather than read past the end of the spy.
        if (ok)
            *ok = finished.value(0).value(0).toBool();
        // Copied out because the script ends with this function. It holds the boxes of the
        // conversion; those of a later save are returned by Save.
        m_seen = script.seen;
        return worker;
    }

    // Saves the single list's audio at path; what the boxes said.
    std::vector<ModalScript::Seen> Save(OxConvertWorker& worker, const QString& path, bool* saved = nullptr)
    {
        // One step only: the success report of a single file is answered with Close, unlike the
        // report of convertTracks, which takes Ok.
        ModalScript script({Press(QMessageBox::Close)});
        const bool result = worker.convertProjectOrSelction(path);
        if (saved)
            *saved = result;
        return script.seen;
    }

    // The track lists of the Convert Tracks command.
    QList<OxRepackInfoPtrListPtr> TrackLists(QList<OxTagPropertyPtr>& tracks)
    {
        // tracks is filled by the call. Pass it on to Convert together with the lists, so that the
        // worker can name files and report on tracks that gave no file.
        return OxConvert::ListsToConvert(controller, OxConvert::Tracks, tracks);
    }

    // Finds the WAV format by its description, for example "WAV format: 48000Hz", and then sets
    // the channels, which the description does not carry.
    static supported_format Wav(int rate, int channels = 2)
    {
        supported_format format = FormatOf(EncoderOf("wav"), QString("WAV format: %1Hz").arg(rate));
        format.channels = channels;
        return format;
    }

    OxRepackInfoPtrListPtr m_document;
    // The source's decoded samples, used only for comparing levels.
    std::vector<qint16> m_sourcePcm;
    std::vector<ModalScript::Seen> m_seen;
};

TEST_F(ConversionTest, EachEncoderKeepsLengthAndLevel)
{
    const Output outputs[] = {{"aac", "Core Audio AAC encoder: 44100Hz, 160 kbps (CBR)", "m4a"},
                              {"wav", "WAV format: 44100Hz", "wav"},
                              {"mp3", "LAME encoder: VBR quality 4 (default)", "mp3"}};
    int converted = 0;
    for (const Output& o : outputs) {
        SCOPED_TRACE(o.type);
        // An encoder that is not available comes back null and is passed over. The count at the
        // end lets at most one of the three be missing.
        audio_lib::Ptr encoder = EncoderOf(o.type);
        if (!encoder)
            continue;
        supported_format format = FormatOf(encoder, o.format);
        // A rate of 0 means that the format leaves the rate open. It is fixed here because the
        // length check below divides by 44100.
        if (format.sampleRate == 0)
            format.sampleRate = 44100;
        format.channels = 2;
        bool ok = false;
        // The end of -1 selects through to the last frame, so the output has to be as long as the
        // whole 20 s source.
        auto worker = Convert({m_document->Select(0, -1)}, encoder, format, 1.0, 0.0, {}, &ok);
        EXPECT_TRUE(ok);
        const QString out = Out(QString("converted.") + o.suffix);
        bool saved = false;
        const auto seen = Save(*worker, out, &saved);
        EXPECT_TRUE(saved);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text, "The project was successfully converted.");
        // The folder is remembered, not the path of the file.
        EXPECT_EQ(controller->lastConvertPath(), m_dir.path());

        EXPECT_EQ(DecodeErrors(out), "");
        const ProbedFile probed = Probe(out);
        EXPECT_EQ(probed.sampleRate, 44100);
        EXPECT_EQ(probed.channels, 2);
        // The decoded length: LAME's VBR output has no Info frame, so the
        // container's duration is only an estimate from the first frame.
        const std::vector<qint16> decoded = ffmpegDecode(out);
        // The samples are interleaved stereo, so they are halved before dividing by the rate: 20 s
        // is 1,764,000 values. The tolerance of 0.1 s leaves room for encoder padding.
        EXPECT_NEAR(decoded.size() / 2 / 44100.0, 20.0, 0.1);
        // The level may move by 1 dB at most, which catches silent, clipped or wrongly mixed
        // output that still has the right length.
        EXPECT_NEAR(RmsdB(decoded), RmsdB(m_sourcePcm), 1.0);
        ++converted;
    }
    EXPECT_GE(converted, 2);
}

TEST_F(ConversionTest, RatesAndChannels)
{
    struct Case
    {
        audio_lib::Ptr encoder;
        supported_format format;
    };
    supported_format aac48 = FormatOf(EncoderOf("aac"), "Core Audio AAC encoder: 48000Hz, 160 kbps (CBR)");
    aac48.channels = 2;
    supported_format aacMono = FormatOf(EncoderOf("aac"), "Core Audio AAC encoder: 44100Hz, 64 kbps (CBR)");
    aacMono.channels = 1;
    // WAV and AAC each get one case with a changed rate and one with a changed channel count, so a
    // failure points to either resampling or mixing.
    const Case cases[] = {{EncoderOf("wav"), Wav(48000)}, {EncoderOf("aac"), aac48},
                          {EncoderOf("wav"), Wav(44100, 1)}, {EncoderOf("aac"), aacMono}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.description.toStdString() + " " + std::to_string(c.format.channels));
        auto worker = Convert({m_document->Select(0, -1)}, c.encoder, c.format);
        const QString out = Out(c.encoder->GetFileType() == "wav" ? "out.wav" : "out.m4a");
        Save(*worker, out);
        const ProbedFile probed = Probe(out);
        EXPECT_EQ(probed.sampleRate, c.format.sampleRate);
        EXPECT_EQ(probed.channels, c.format.channels);
        EXPECT_NEAR(probed.seconds, 20.0, 0.1);
        // Proves that the audio was resampled and not just relabelled: 44100 Hz samples marked as
        // 48000 Hz would sound at about 479 Hz and last about 18.4 s.
        EXPECT_NEAR(MiddleFrequency(out), 440.0, 1.0);
    }
}

TEST_F(ConversionTest, TempoAndPitch)
{
    struct Case
    {
        int tempoSlider;
        int pitch;
        double seconds;
        double frequency;
    };
    // The slider runs from half speed at 0 (20 s become 40) through normal at 50 to triple speed
    // at 100 (20 s become 6.67). Pitch counts semitones, so 12 doubles 440 Hz to 880. Tempo must
    // leave the frequency alone, and pitch the length.
    const Case cases[] = {{0, 0, 40.0, 440.0}, {100, 0, 20.0 / 3, 440.0}, {50, 12, 20.0, 880.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tempoSlider);
        auto worker = Convert({m_document->Select(0, -1)}, EncoderOf("wav"), Wav(44100),
                              OxPitchTempo::TempoFactor(OxPitchTempo::TempoPercent(c.tempoSlider)), c.pitch);
        const QString out = Out("tempo.wav");
        Save(*worker, out);
        EXPECT_NEAR(Probe(out).seconds, c.seconds, 0.1);
        // The tolerance scales with the tone: 2.2 Hz at 440 and 4.4 Hz at 880.
        EXPECT_NEAR(MiddleFrequency(out), c.frequency, c.frequency * 0.005);
    }
}

TEST_F(ConversionTest, OverallProgressCountsTheFramesOfEveryList)
{
    // The last percentage reported while the given number of lists was finished, or -1 when there
    // was none.
    const auto lastOf = [](const std::vector<std::pair<int, int>>& reports, int lists) {
        int last = -1;
        for (const auto& r : reports)
            if (r.first == lists)
                last = r.second;
        return last;
    };
    supported_format format = Wav(44100);
    {
        // The lists hold 1000 frames together, so each ten frames are one percent of the whole.
        OxConvertWorker worker(controller, {SilentList(100), SilentList(300), SilentList(600)}, window);
        std::vector<std::pair<int, int>> reports; // (lists finished, percent)
        // With no context object the lambda runs directly in the emitting thread, so each
        // percentage is paired with the count of finished lists at the moment it was reported.
        QObject::connect(&worker, &OxConvertWorker::raiseDecodeProgress,
                         [&](int percent) { reports.emplace_back(worker.ConvertedCount(), percent); });
        QSignalSpy finished(&worker, &OxConvertWorker::raiseConvertFinished);
        ASSERT_TRUE(worker.initializeAudio(EncoderOf("wav"), &format, 1.0, 0.0));
        worker.m_pDecodeThread->start();
        ASSERT_TRUE(WaitFor([&] { return finished.count() > 0; }));
        EXPECT_TRUE(finished.value(0).value(0).toBool());
        // Rising, each value once; the lists' shares are 10, 30 and 60.
        for (size_t i = 1; i < reports.size(); ++i)
            EXPECT_GT(reports[i].second, reports[i - 1].second) << i;
        // The first list's last report still comes with a count of 0: its 100 of 1000 frames are
        // in, but the list is not yet counted as finished.
        EXPECT_EQ(lastOf(reports, 0), 10);
        // The first two lists together: (100 + 300) / 1000.
        EXPECT_EQ(lastOf(reports, 1), 40);
        EXPECT_EQ(reports.back().second, 100);
    }
    // Half of the second list is a quarter of all.
    auto* gate = new GateEncoder;
    OxConvertWorker worker(controller, {SilentList(100), SilentList(300), SilentList(600)}, window);
    std::vector<std::pair<int, int>> reports;
    QObject::connect(&worker, &OxConvertWorker::raiseDecodeProgress,
                     [&](int percent) { reports.emplace_back(worker.ConvertedCount(), percent); });
    // The shared pointer takes over the gate. The raw pointer is kept only to steer it and is
    // valid as long as the encoder lives.
    ASSERT_TRUE(worker.initializeAudio(audio_lib::Ptr(gate), &format, 1.0, 0.0));
    worker.m_pDecodeThread->start();
    // Waits until the first list is finished and the thread is held in the second. With the thread
    // standing still, the calls below are the only source of progress.
    ASSERT_TRUE(WaitFor([&] { return gate->Waiting() && worker.ConvertedCount() == 1; }));
    EXPECT_EQ(reports.back(), std::make_pair(0, 10));
    // The argument is the percentage of the current list: 100 finished frames plus half of 300
    // make 250 of 1000, reported as 25.
    worker.decodeProgress(50);
    EXPECT_EQ(reports.back(), std::make_pair(1, 25));
    // Only a change is reported.
    const size_t count = reports.size();
    worker.decodeProgress(50);
    EXPECT_EQ(reports.size(), count);
    // Releases the decode thread before the worker goes out of scope.
    gate->Open();
}

// A save must not use up or alter the converted audio, so a second one from the same worker has to
// give the same result.
TEST_F(ConversionTest, SavingAgainWritesTheSameAudio)
{
    for (const char* type : {"aac", "wav"}) {
        SCOPED_TRACE(type);
        const bool wav = QString(type) == "wav";
        supported_format format =
            wav ? Wav(44100) : FormatOf(EncoderOf("aac"), "Core Audio AAC encoder: 44100Hz, 160 kbps (CBR)");
        format.channels = 2;
        auto worker = Convert({m_document->Select(0, 200)}, EncoderOf(type), format);
        const QString first = Out(wav ? "first.wav" : "first.m4a");
        const QString second = Out(wav ? "second.wav" : "second.m4a");
        bool saved = false;
        Save(*worker, first, &saved);
        ASSERT_TRUE(saved);
        Save(*worker, second, &saved);
        ASSERT_TRUE(saved);
        // The decoded samples are compared and not the files' bytes, so differences in the
        // container do not matter.
        EXPECT_EQ(ffmpegDecode(first), ffmpegDecode(second));
        // Guards the comparison above, which two empty decodes would pass.
        EXPECT_FALSE(ffmpegDecode(second).empty());
    }
}

TEST_F(ConversionTest, TracksAreSavedUnderTheTrackExportNames)
{
    AddTrack(0, 200, "Intro: Part 1");
    // Starts and ends at frame 200, so it holds no frames. It tests that an empty track is
    // reported and still keeps its number.
    AddTrack(200, 200, "Nothing");
    AddTrack(200, 400, "");
    // Runs to the end of the document, which is why its expected length below is the total less
    // 400 frames.
    AddTrack(400, OxTrackEndOfAudio, "Last");
    Tracks()->GetTrackList().front()->trackInfo()->artist = "Someone";
    for (const char* type : {"aac", "wav"}) {
        SCOPED_TRACE(type);
        const bool wav = QString(type) == "wav";
        supported_format format =
            wav ? Wav(44100) : FormatOf(EncoderOf("aac"), "Core Audio AAC encoder: 44100Hz, 160 kbps (CBR)");
        format.channels = 2;
        QList<OxTagPropertyPtr> tracks;
        const QList<OxRepackInfoPtrListPtr> lists = TrackLists(tracks);
        // Four tracks but three lists, as the empty one yields none.
        ASSERT_EQ(lists.size(), 3);
        auto worker = Convert(lists, EncoderOf(type), format, 1.0, 0.0, tracks);
        // A folder for each type, so the listing below sees only that type's files and no
        // overwrite question comes up.
        const QString folder = Out(type);
        QDir().mkpath(folder);
        ModalScript script({Press(QMessageBox::Ok)});
        EXPECT_TRUE(worker->convertTracks(folder));
        ASSERT_EQ(script.seen.size(), 1u) << "no tag warning";
        EXPECT_EQ(script.seen[0].text, "3 track(s) were successfully converted.\n\n"
                                       "Track '02 Nothing' holds no audio; no file was written for it.");
        const QString suffix = wav ? ".wav" : ".m4a";
        // The numbers follow the track list, so 02 is left out and not reused. The colon is
        // dropped from the file name, and an untitled track is called "(Track 3)".
        EXPECT_EQ(QDir(folder).entryList(QDir::Files),
                  (QStringList{"01 Intro Part 1" + suffix, "03 (Track 3)" + suffix, "04 Last" + suffix}));
        // An MP3 frame of 1152 samples lasts about 26.1 ms at 44100 Hz, so the first track's 200
        // frames make about 5.22 s.
        const double frameSeconds = 1152.0 / 44100;
        const ProbedFile first = Probe(folder + "/01 Intro Part 1" + suffix);
        EXPECT_NEAR(first.seconds, 200 * frameSeconds, 0.05);
        EXPECT_NEAR(Probe(folder + "/04 Last" + suffix).seconds, (m_document->GetTotalFrames() - 400) * frameSeconds,
                    0.05);
        // The tag keeps the colon that the file name loses. For WAV no title or artist is
        // expected.
        EXPECT_EQ(first.tags["title"].toString(), wav ? "" : "Intro: Part 1");
        EXPECT_EQ(first.tags["artist"].toString(), wav ? "" : "Someone");
        EXPECT_EQ(controller->lastConvertPath(), folder);
    }
}

TEST_F(ConversionTest, AnErrorInTheSecondListEndsTheConversion)
{
    AddTrack(0, 100, "A");
    AddTrack(100, 300, "B");
    AddTrack(300, 500, "C");
    QList<OxTagPropertyPtr> tracks;
    const QList<OxRepackInfoPtrListPtr> lists = TrackLists(tracks);
    // One block takes eight frames: the first list's 13 and a few more.
    audio_lib::Ptr failing(new FailingEncoder(16));
    // Starts as true so that the false expected below must have come from the conversion.
    bool ok = true;
    auto worker = Convert(lists, failing, Wav(44100), 1.0, 0.0, tracks, &ok, {Press(QMessageBox::Ok)});
    EXPECT_FALSE(ok);
    ASSERT_EQ(m_seen.size(), 1u);
    EXPECT_EQ(m_seen[0].icon, QMessageBox::Critical);
    // Only the start and the closing full stop are checked; what lies between them is left open.
    EXPECT_TRUE(m_seen[0].text.startsWith("Conversion Error: Error: Unable to use audio encoder! result=-1"))
        << m_seen[0].text.toStdString();
    EXPECT_TRUE(m_seen[0].text.endsWith("."));
    // Only the list that finished is there to save; the failed one's part
    // is never offered.
    EXPECT_EQ(worker->ConvertedCount(), 1);
    ModalScript script({Press(QMessageBox::Ok)});
    // Succeeds although two tracks are missing, because one file was written. The report names the
    // others: 02 failed part way and 03 was never begun.
    EXPECT_TRUE(worker->convertTracks(m_dir.path()));
    ASSERT_EQ(script.seen.size(), 1u);
    EXPECT_EQ(script.seen[0].text, "1 track(s) were successfully converted.\n\n"
                                   "Track '02 B' was not converted; no file was written for it.\n"
                                   "Track '03 C' was not converted; no file was written for it.");
    EXPECT_EQ(QDir(m_dir.path()).entryList({"*.wav"}, QDir::Files), QStringList{"01 A.wav"});
    EXPECT_NEAR(Probe(m_dir.filePath("01 A.wav")).seconds, 100 * 1152.0 / 44100, 0.05);
}

// A check that fails in the conversion's own work, while its list is
// sized or while the decode thread decodes it, ends the conversion with an
// error: nothing is offered for saving. One that fails on another thread
// meanwhile is only logged, and the conversion is saved.
TEST_F(ConversionTest, ACheckFailingWhileConvertingEndsTheConversion)
{
    // Where a failed check aborts, the deliberate failures below would take the whole test program
    // down.
    if (kOxAssertAborts)
        GTEST_SKIP() << "failed checks end the program in this build";
    enum Where { WhileSized, WhileDecoded, OnAnotherThread };
    const struct
    {
        const char* name;
        Where where;
        bool converted;
    } cases[] = {{"while the list is sized", WhileSized, false},
                 {"while the decode thread decodes it", WhileDecoded, false},
                 {"on another thread meanwhile", OnAnotherThread, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Opened anew for each case, so that frames broken in one do not carry over to the next.
        const OxRepackInfoPtrListPtr list = Open(fixturePath("convert", "tone20.mp3"))->Select(0, 200);
        if (c.where == WhileSized)
            BreakReservoirOffset(list, 50);
        // Held at its first block until the other thread's check has failed.
        auto* gate = new GateEncoder(1, 1);
        OxConvertWorker worker(controller, {list}, window, {});
        QSignalSpy finished(&worker, &OxConvertWorker::raiseConvertFinished);
        supported_format format = Wav(44100);
        // A case that should convert gets no steps, so any box that appears counts as unexpected.
        ModalScript script(c.converted ? std::vector<Step>() : std::vector<Step>{Press(QMessageBox::Ok)});
        ::testing::internal::CaptureStderr();
        worker.initializeAudio(audio_lib::Ptr(gate), &format, 1.0, 0.0);
        // Sized. Mended and sized again, only the sizing met the broken
        // frame; broken now, only the decoding meets it.
        if (c.where == WhileSized) {
            // The offset 0 mends frame 50 again. The sizes are then recalculated, since those from
            // the first sizing were made with the broken frame.
            BreakReservoirOffset(list, 50, 0);
            OxRepackInfoPtrList::CalcNewFrameSizes2(list);
        }
        if (c.where == WhileDecoded)
            BreakReservoirOffset(list, 50);
        worker.m_pDecodeThread->start();
        // An error can end the conversion before the encoder gets its first block, so either event
        // ends the wait.
        EXPECT_TRUE(WaitFor([&] { return gate->Waiting() || finished.count() > 0; }));
        if (c.where == OnAnotherThread)
            std::thread([] { OX_ASSERT(!"a check of another thread"); }).join();
        // Opened only after the other thread was joined, which places its failed check in the
        // middle of the conversion.
        gate->Open();
        const bool ended = WaitFor([&] { return finished.count() > 0; });
        // Fetched before the next ASSERT, which may leave the test: the capture must be ended on
        // that path too.
        const std::string logged = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ended);
        EXPECT_NE(logged.find("ASSERT failure"), std::string::npos) << logged;
        EXPECT_EQ(finished.value(0).value(0).toBool(), c.converted);
        EXPECT_EQ(script.unexpected, 0);
        if (!c.converted) {
            ASSERT_EQ(script.seen.size(), 1u);
            EXPECT_EQ(script.seen[0].icon, QMessageBox::Critical);
            EXPECT_EQ(script.seen[0].text, "Conversion Error: An internal check failed while converting.");
            EXPECT_EQ(worker.ConvertedCount(), 0);
            continue;
        }
        EXPECT_TRUE(script.seen.empty());
        const QString out = Out("converted.wav");
        bool saved = false;
        Save(worker, out, &saved);
        EXPECT_TRUE(saved);
        EXPECT_NEAR(Probe(out).seconds, 200 * 1152.0 / 44100, 0.05);
    }
}

TEST_F(ConversionTest, APausedConversionSavesWhatIsFinished)
{
    AddTrack(0, 100, "A");
    AddTrack(100, OxTrackEndOfAudio, "B");
    QList<OxTagPropertyPtr> tracks;
    const QList<OxRepackInfoPtrListPtr> lists = TrackLists(tracks);
    auto* gate = new GateEncoder;
    OxConvertWorker worker(controller, lists, window, tracks);
    supported_format format = Wav(44100);
    ASSERT_TRUE(worker.initializeAudio(audio_lib::Ptr(gate), &format, 1.0, 0.0));
    worker.m_pDecodeThread->start();
    // Paused at the start of the second list.
    ASSERT_TRUE(WaitFor([&] { return gate->Waiting() && worker.ConvertedCount() == 1; }));
    // Set while the gate still holds the thread. In the other order the second list could run on,
    // or even finish, before the pause took effect.
    worker.m_pDecodeThread->setSuspendAudio(true);
    gate->Open();
    ModalScript script({Press(QMessageBox::Ok)});
    // Saves while the decode thread is still paused, so saving must not depend on the conversion
    // having ended.
    EXPECT_TRUE(worker.convertTracks(m_dir.path()));
    ASSERT_EQ(script.seen.size(), 1u);
    EXPECT_EQ(script.seen[0].text, "1 track(s) were successfully converted.\n\n"
                                   "Track '02 B' was not converted; no file was written for it.");
    EXPECT_EQ(QDir(m_dir.path()).entryList({"*.wav"}, QDir::Files), QStringList{"01 A.wav"});
    // Saving has not set the paused conversion going again.
    EXPECT_EQ(worker.ConvertedCount(), 1);
    // Going away stops and waits for the paused thread.
}

TEST_F(ConversionTest, ConvertAllConvertsACopy)
{
    QList<OxTagPropertyPtr> tracks;
    const QList<OxRepackInfoPtrListPtr> lists = OxConvert::ListsToConvert(controller, OxConvert::All, tracks);
    ASSERT_EQ(lists.size(), 1);
    // A different list object with equal frames: a copy, not the open document itself.
    EXPECT_NE(lists[0], m_document);
    EXPECT_EQ(framesOf(lists[0]), framesOf(m_document));
    EXPECT_TRUE(tracks.isEmpty());
    // The selection, and nothing without one.
    EXPECT_TRUE(OxConvert::ListsToConvert(controller, OxConvert::Selection, tracks).isEmpty());
    controller->setSelectionStart(10);
    controller->setSelectionEnd(30);
    const QList<OxRepackInfoPtrListPtr> selection = OxConvert::ListsToConvert(controller, OxConvert::Selection, tracks);
    ASSERT_EQ(selection.size(), 1);
    // The end of the selection is exclusive: 10 to 30 gives 20 frames.
    EXPECT_EQ(selection[0]->GetTotalFrames(), 20);
}

// A save that wrote the converted audio closes with the rating prompt, when
// it is due, after the success report: a single file records
// "HelpUsage/ExportDone", the tracks "HelpUsage/ConvertDone". A failed or
// cancelled save does neither.
TEST_F(ConversionTest, ASavedConversionClosesWithTheRatingPromptAndAUsageFlag)
{
    AddTrack(0, 100, "A");
    AddTrack(100, 200, "B");
    QList<OxTagPropertyPtr> tracks;
    const QList<OxRepackInfoPtrListPtr> trackLists = TrackLists(tracks);
    ASSERT_EQ(trackLists.size(), 2);
    // Both conversions are done once, and the cases below only save from them. This relies on a
    // worker being able to save repeatedly.
    auto single = Convert({m_document->Select(0, 100)}, EncoderOf("wav"), Wav(44100));
    auto perTrack = Convert(trackLists, EncoderOf("wav"), Wav(44100), 1.0, 0.0, tracks);
    const QString folder = Out("tracks");
    QDir().mkpath(folder);
    // Choosing nothing stands for cancelling the file or folder dialog.
    const Step cancelDialog = [](QWidget* dialog) {
        FileDialogAnswerer::Choose(qobject_cast<QFileDialog*>(dialog), {});
        return true;
    };
    struct Case
    {
        const char* name;
        std::function<bool()> save;
        std::vector<Step> steps;
        QStringList flags;
    };
    // The order matters: the overwrite question comes up only because the earlier "tracks" case
    // left its files in the folder. An empty path makes the save ask with a dialog, and "missing"
    // is a folder that was never created, so the write fails.
    const Case cases[] = {
        {"one file", [&] { return single->convertProjectOrSelction(Out("one.wav")); },
         {Press(QMessageBox::Close), ModalScript::Reject()}, {"ExportDone"}},
        {"tracks", [&] { return perTrack->convertTracks(folder); }, {Press(QMessageBox::Ok), ModalScript::Reject()},
         {"ConvertDone"}},
        {"one file not written", [&] { return single->convertProjectOrSelction(Out("missing/one.wav")); },
         {Press(QMessageBox::Ok)}, {}},
        {"save dialog cancelled", [&] { return single->convertProjectOrSelction(QString()); }, {cancelDialog}, {}},
        {"tracks cancelled at the overwrite question", [&] { return perTrack->convertTracks(folder); },
         {Press(QMessageBox::Cancel)}, {}},
        {"folder dialog cancelled", [&] { return perTrack->convertTracks(QString()); }, {cancelDialog}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Done for each case, so that the prompt is due again after an earlier one has shown it.
        // Without this a missing prompt would prove nothing about the save.
        ArmRatingPrompt();
        ModalScript script(c.steps);
        // The expected flags also tell the result: a case with a flag must return true, one
        // without must return false.
        EXPECT_EQ(c.save(), !c.flags.isEmpty());
        EXPECT_EQ(script.unexpected, 0);
        // Every step must have met its box, in particular the rating prompt that comes last after
        // a success.
        ASSERT_EQ(script.seen.size(), c.steps.size());
        EXPECT_EQ(script.seen.back().kind == "OxRateAppDlg", !c.flags.isEmpty());
        EXPECT_EQ(UsageFlags(), c.flags);
    }
}

// ---- MP3 files players can seek in -------------------------------------------

enum class Lame { Library, Program };

struct LameFormat
{
    // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* name;
    const char* description;
    // Kept apart from the description because both VBR entries share one and differ only in the
    // rate.
    int rate;
};

const LameFormat kLameFormats[] = {
    {"Vbr4_44100", "LAME encoder: VBR quality 4 (default)", 44100},
    {"Vbr4_48000", "LAME encoder: VBR quality 4 (default)", 48000},
    {"Cbr128", "LAME encoder: 44100Hz, 128 kbps (CBR)", 44100},
};

// The parameters are the kind of encoder, the format and the channel count: 2 x 3 x 2 makes twelve
// tests.
class LameConversion : public ConversionTest,
                       public ::testing::WithParamInterface<std::tuple<Lame, LameFormat, int>>
{
};

// Both LAME encoders write a Xing or Info frame with the LAME tag, so that
// players know the length and can seek.
TEST_P(LameConversion, WritesAFilePlayersCanSeekIn)
{
    const Lame lame = std::get<0>(GetParam());
    const LameFormat wanted = std::get<1>(GetParam());
    const int channels = std::get<2>(GetParam());
    QSettings().setValue("Settings/LameAppLocation", "");
    const boost::shared_ptr<OxAudioFrameReader> none;
    // The casts give both branches the same pointer type, which the conditional operator needs.
    const audio_lib::Ptr encoder(lame == Lame::Library ? static_cast<audio_lib*>(new audio_dlllib(none))
                                                       : static_cast<audio_lib*>(new audio_cmdlib(none)));
    ASSERT_TRUE(encoder->IsValid());
    const OxRepackInfoPtrListPtr sweep = Open(fixturePath("convert", "sweep6.mp3"));
    ASSERT_TRUE(sweep);
    supported_format format = FormatOf(encoder, wanted.description);
    // Overrides what the chosen format carries, so the shared VBR description can serve for both
    // 44100 and 48000 Hz.
    format.sampleRate = wanted.rate;
    format.channels = channels;
    bool ok = false;
    auto worker = Convert({sweep->Select(0, -1)}, encoder, format, 1.0, 0.0, {}, &ok);
    ASSERT_TRUE(ok);
    const QString out = Out("converted.mp3");
    bool saved = false;
    Save(*worker, out, &saved);
    ASSERT_TRUE(saved);
    const ProbedFile probed = Probe(out);
    EXPECT_EQ(probed.sampleRate, wanted.rate);
    EXPECT_EQ(probed.channels, channels);
    expectSeekableMp3(out);
}

// Builds names such as "Library_Vbr4_44100_Mono". They must differ for every combination, as
// GoogleTest rejects duplicates.
std::string lameConversionName(const ::testing::TestParamInfo<std::tuple<Lame, LameFormat, int>>& info)
{
    return std::string(std::get<0>(info.param) == Lame::Library ? "Library_" : "Program_")
         + std::get<1>(info.param).name + (std::get<2>(info.param) == 1 ? "_Mono" : "_Stereo");
}

INSTANTIATE_TEST_SUITE_P(EncodersFormatsChannels, LameConversion,
                         ::testing::Combine(::testing::Values(Lame::Library, Lame::Program),
                                            ::testing::ValuesIn(kLameFormats), ::testing::Values(1, 2)),
                         lameConversionName);

// ---- A lame program that hangs ---------------------------------------------------

// Cancelling does not wait for a lame that takes nothing and never ends,
// and leaves nothing of it running, whether the conversion waits for it to
// take audio or is about to drain it.
TEST_F(ConversionTest, CancelDoesNotWaitForAHungLame)
{
    for (const bool waitingToFeed : {true, false}) {
        SCOPED_TRACE(waitingToFeed ? "waiting to feed" : "before the end");
        // Declared before the encoder and the worker, so it is destroyed after both.
        FakeLame hung("sleep 1000");
        const audio_lib::Ptr encoder(new audio_cmdlib(boost::shared_ptr<OxAudioFrameReader>()));
        supported_format format = FormatOf(encoder, "LAME encoder: 44100Hz, 128 kbps (CBR)");
        format.channels = 2;
        // 20 s of audio fill the program's input beyond the codec's bound
        // (about 6 s); a tenth of a second does not.
        OxConvertWorker worker(controller, {waitingToFeed ? m_document->Select(0, -1) : m_document->Select(0, 4)},
                               window);
        ASSERT_TRUE(worker.initializeAudio(encoder, &format, 1.0, 0.0));
        // Suspended before the start, so the thread stops short of draining the program.
        if (!waitingToFeed)
            worker.m_pDecodeThread->setSuspendAudio(true);
        worker.m_pDecodeThread->start();
        // One MiB is about 5.9 s of 16-bit stereo at 44100 Hz. The wait settles for 200000 bytes
        // less, as the thread may block somewhat short of the bound.
        const qint64 bound = 1024 * 1024;
        ASSERT_TRUE(WaitFor([&] {
            // Cancelling before the program has started would not test the hang, so a process id
            // is required in both cases.
            return hung.pid() > 0
                && (!waitingToFeed || worker.m_pDecodeThread->getTotalBytesWritten() >= bound - 200000);
        }));
        // It is stuck in the program's input (or paused) now.
        QThread::msleep(300);
        QElapsedTimer clock;
        clock.start();
        worker.StopConversion();
        // Far below the 1000 s sleep, so passing means that the stop did not wait for the program
        // to end by itself.
        EXPECT_LT(clock.elapsed(), 3000);
        // Checked at once, without waiting: the program has to be gone by the time StopConversion
        // returns.
        EXPECT_TRUE(hung.gone());
    }
}

} // namespace
