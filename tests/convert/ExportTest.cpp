// The lossless export of the document or the selection (exportFileUrl):
// frames copied exactly, tags inside, failures reported and harmless.
#include "ConvertTestTools.h"

#include "ArchiveTestTools.h"
#include "FileDialogAnswerer.h"
#include "AudioTestTools.h"
#include "OxAssert.h"
#include "OxFileTypeFactory.h"
#include "OxFrameSizeInfo.h"
#include "OxPlayThread.h"
#include "OxPlayer.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxRepackInfoPtrList.h"
#include "OxTagInfo.h"
#include "OxTagLibGlue.h"
#include "TestPlayer.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>
#include <QUndoStack>
#include <QUrl>

#include <atomic>
#include <csignal>
#include <functional>
#include <limits>
#include <sys/resource.h>

namespace {

struct Medium
{
    const char* family;
    const char* file;
    const char* suffix;
    bool tagged; // the container holds tags (ADTS does not)
};

const Medium kMedia[] = {{"mp3", "cbr128_joint.mp3", "mp3", true},
                         {"aac", "lc_stereo_44100_128.aac", "aac", false},
                         {"aac", "lc_stereo_44100_64.m4a", "m4a", true}};

class ExportTest : public ConvertTest
{
protected:
    // Exports and answers the boxes; what they said.
    std::vector<ModalScript::Seen> Export(const QString& path, bool selection,
                                          std::vector<ModalScript::Step> answers, bool* written = nullptr)
    {
        ModalScript script(std::move(answers));
        const bool result = controller->exportFileUrl(QUrl::fromLocalFile(path), selection, true);
        if (written)
            *written = result;
        EXPECT_EQ(script.unexpected, 0);
        return script.seen;
    }

    // Export All into out, the box answered: written, the success told,
    // and a file ffmpeg decodes without a complaint.
    void ExportAllCleanly(const QString& out)
    {
        bool written = false;
        const auto seen = Export(out, false, {ModalScript::Press(QMessageBox::Close)}, &written);
        EXPECT_TRUE(written);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text, "The project was successfully exported.");
        EXPECT_EQ(DecodeErrors(out), "");
    }

    // Export All cleanly into out, and ffmpeg reads every frame of the
    // document (its demuxer drops a first frame whose header differs from
    // the second's in more than the bit rate) and decodes them to its length.
    void ExportAllForFfmpeg(const QString& out)
    {
        ExportAllCleanly(out);
        const qint64 total = Document()->GetTotalFrames();
        EXPECT_EQ(Probe(out).packets, total);
        const OxFrameSizeInfoPtr format = Document()->GetFirstFramesSizeInfo();
        EXPECT_EQ(qint64(ffmpegDecode(ffmpegReferenceCopy(out, m_dir.path())).size()),
                  total * format->GetSamplesPerFrame() * format->GetChannels());
    }

    // Insert Silence of that length through its dialog at the position.
    void InsertSilence(qint64 position, const QString& seconds)
    {
        controller->setScrollFrame(double(position));
        ModalScript insert({[seconds](QWidget* dialog) {
            auto* field = dialog->findChild<QLineEdit*>("lineEditInsSilentSecs");
            if (!field)
                return false;
            field->setText(seconds);
            qobject_cast<QDialog*>(dialog)->accept();
            return true;
        }});
        controller->actionInsertSilence();
        EXPECT_EQ(insert.unexpected, 0);
    }

    // Insert Silence of that length at the position, export it all for
    // ffmpeg, undo.
    void InsertSilenceAndExport(qint64 position, const QString& seconds, qint64 silentFrames)
    {
        const qint64 before = Document()->GetTotalFrames();
        InsertSilence(position, seconds);
        EXPECT_EQ(Document()->GetTotalFrames(), before + silentFrames);
        ExportAllForFfmpeg(Out("inserted.mp3"));
        controller->actionUndo();
        ASSERT_EQ(Document()->GetTotalFrames(), before);
    }

    // Samples per channel of one frame.
    static qint64 FrameSamples(const Medium& m) { return QString(m.family) == "mp3" ? 1152 : 1024; }

    // The PCM of the source's frames [start, end) as ffmpeg decodes them on
    // their own from the start (the stream's frames cut out byte for byte),
    // from frame `from` on. An AAC decoder's noise substitution depends on
    // every frame decoded before, so AAC is compared with a decoder that
    // saw the same frames; MP3 with the whole source's decode.
    std::vector<qint16> SourcePcm(const Medium& m, qint64 start, qint64 end, qint64 from, int channels)
    {
        const QString reference = ffmpegReferenceCopy(fixturePath(m.family, m.file), m_dir.path());
        const std::vector<qint16> whole = ffmpegDecode(reference);
        if (QString(m.family) == "mp3")
            return std::vector<qint16>(whole.begin() + (start + from) * FrameSamples(m) * channels, whole.end());
        const QStringList packets = QString::fromUtf8(runTool("ffprobe", {"-v", "error", "-f", "aac",
                                                                          "-show_entries", "packet=pos,size", "-of",
                                                                          "csv=p=0", reference}))
                                        .split('\n', Qt::SkipEmptyParts);
        const QByteArray bytes = ReadFile(reference);
        const qint64 first = packets[int(start)].section(',', 1).toLongLong();
        const qint64 last = packets[int(end - 1)].section(',', 1).toLongLong() + packets[int(end - 1)].section(',', 0, 0).toLongLong();
        const QString cut = Out("cut.aac");
        QFile file(cut);
        file.open(QIODevice::WriteOnly);
        file.write(bytes.mid(int(first), int(last - first)));
        file.close();
        const std::vector<qint16> pcm = ffmpegDecode(cut);
        return std::vector<qint16>(pcm.begin() + from * FrameSamples(m) * channels, pcm.end());
    }
};

TEST_F(ExportTest, SelectionsCopyExactlyTheirFramesWithTheTags)
{
    for (const Medium& m : kMedia) {
        SCOPED_TRACE(m.file);
        const QString source = fixturePath(m.family, m.file);
        OxRepackInfoPtrListPtr document = Open(source);
        ASSERT_TRUE(document);
        FileTags() = RichTags();
        const qint64 start = 23;
        const qint64 end = 91;
        controller->setSelectionStart(start);
        controller->setSelectionEnd(end);
        const int undoCount = Stack()->count();
        const QString title = model->appTitle();
        const auto frames = framesOf(document);

        const QString out = Out(QString("selection.") + m.suffix);
        bool written = false;
        const auto seen = Export(out, true, {ModalScript::Press(QMessageBox::Close)}, &written);
        EXPECT_TRUE(written);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text, "The selection was successfully exported.");
        EXPECT_EQ(seen[0].icon, QMessageBox::Information);
        EXPECT_EQ(controller->lastExportPath(), m_dir.path());

        const ProbedFile probed = Probe(out);
        EXPECT_EQ(probed.packets, end - start);
        EXPECT_EQ(DecodeErrors(out), "");
        // From two frames after the cut on, the decoder has forgotten what
        // came before: the same samples as the source's.
        int channels = 0;
        const std::vector<qint16> exported = ffmpegDecode(ffmpegReferenceCopy(out, m_dir.path()), &channels);
        const size_t skip = size_t(2 * FrameSamples(m) * channels);
        ASSERT_EQ(exported.size(), size_t((end - start) * FrameSamples(m) * channels));
        const std::vector<qint16> tail(exported.begin() + skip, exported.end());
        const std::vector<qint16> original = SourcePcm(m, start, end, 2, channels);
        ASSERT_GE(original.size(), tail.size());
        EXPECT_EQ(maxDifference(tail, original), 0);

        if (m.tagged) {
            EXPECT_EQ(probed.tags["title"].toString(), RichTags().title);
            EXPECT_EQ(probed.tags["artist"].toString(), "Artist");
            EXPECT_EQ(probed.tags["album"].toString(), "Album");
            EXPECT_EQ(probed.tags["track"].toString().section('/', 0, 0), "5");
            EXPECT_EQ(probed.tags["date"].toString(), "2021");
            EXPECT_TRUE(probed.picture);
            OxTagInfo read;
            ASSERT_TRUE(LoadFileTagInfo(&read, out));
            EXPECT_EQ(read.title, RichTags().title);
            EXPECT_EQ(read.year, 2021);
            EXPECT_EQ(read.track, 5);
            ASSERT_TRUE(read.artwork);
            EXPECT_EQ(QByteArray(*read.artwork), fixtureBytes("tags", "cover.png"));
        }

        // The document is as it was.
        EXPECT_EQ(framesOf(document), frames);
        EXPECT_EQ(Stack()->count(), undoCount);
        EXPECT_TRUE(Stack()->isClean());
        EXPECT_EQ(View(), (std::vector<qint64>{start, end, 0}));
        EXPECT_EQ(model->appTitle(), title);
    }
}

TEST_F(ExportTest, WithoutAValidSelectionTheWholeDocument)
{
    OxRepackInfoPtrListPtr document = Open(fixturePath("mp3", "cbr128_joint.mp3"));
    const qint64 total = document->GetTotalFrames();
    const std::pair<qint64, qint64> selections[] = {{-1, -1}, {10, -1}, {-1, 10}, {30, 30}};
    for (const auto& s : selections) {
        controller->setSelectionStart(double(s.first));
        controller->setSelectionEnd(double(s.second));
        const QString out = Out("whole.mp3");
        const auto seen = Export(out, true, {ModalScript::Press(QMessageBox::Close)});
        ASSERT_EQ(seen.size(), 1u);
        // The wording follows the command, not what was written.
        EXPECT_EQ(seen[0].text, "The selection was successfully exported.");
        EXPECT_EQ(Probe(out).packets, total) << s.first << " " << s.second;
    }
    const auto seen = Export(Out("all.mp3"), false, {ModalScript::Press(QMessageBox::Close)});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "The project was successfully exported.");
}

TEST_F(ExportTest, NothingToExport)
{
    // No document at all, and an edit list without fragments.
    for (bool empty : {false, true}) {
        if (empty)
            Install(listOf(openSource(fixturePath("mp3", "cbr128_joint.mp3")), {}));
        controller->setLastExportPath("/before");
        const QString out = Out("nothing.mp3");
        bool written = true;
        const auto seen = Export(out, false, {ModalScript::Press(QMessageBox::Ok)}, &written);
        EXPECT_FALSE(written);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text, "Failed to save the file: Unknown error");
        EXPECT_EQ(seen[0].icon, QMessageBox::Critical);
        EXPECT_FALSE(QFileInfo::exists(out));
        EXPECT_EQ(controller->lastExportPath(), "/before");
    }
}

// Insert Silence, then Export All, on files of other encoders (one without
// bit reservoir, one of shine): at every position the export is written and
// decodes with ffmpeg, without a complaint, to the document's length.
TEST_F(ExportTest, InsertSilenceThenExportOnFilesOfOtherEncoders)
{
    for (const char* name : {"nores160.mp3", "ffmpeg_libshine.mp3"}) {
        OxRepackInfoPtrListPtr document = Open(fixturePath("mp3", name));
        ASSERT_TRUE(document) << name;
        const qint64 frames = document->GetTotalFrames();
        ASSERT_GT(frames, 100) << name;
        for (qint64 position : {qint64(0), qint64(1), qint64(2), qint64(5), frames / 3, frames / 2, frames - 3,
                                frames - 1, frames}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(position));
            InsertSilenceAndExport(position, "0.5", 19); // 0.5 s in frames of 1152 samples at 44.1 kHz
        }
    }
}

// A spoken-word file at LAME's -V 9 (22.05 kHz, main data beginning up to
// 51 frames before its frame): a cut in the pause and one in the speech,
// then Export All writes it, and it decodes without a complaint to the
// document's length.
TEST_F(ExportTest, ALowRateFileCutIsExported)
{
    OxRepackInfoPtrListPtr document = Open(fixturePath("lowrate", "lame_v9.mp3"));
    ASSERT_TRUE(document);
    const qint64 frames = document->GetTotalFrames();
    ASSERT_GT(frames, 500);
    for (const auto& cut : {std::make_pair(frames / 2, frames / 2 + 40), std::make_pair(qint64(60), qint64(75))}) {
        controller->setSelectionStart(double(cut.first));
        controller->setSelectionEnd(double(cut.second));
        controller->actionDeleteFrames();
    }
    const qint64 total = Document()->GetTotalFrames();
    ASSERT_EQ(total, frames - 55);

    ExportAllForFfmpeg(Out("cut.mp3"));
}

// Generated silence carries the copyright, original and emphasis bits of the
// source's frames, whichever LAME wrote: next to the first frame (one silent
// frame in front of it, or any silence behind it) ffmpeg still reads every
// frame, also in frames of 576 samples.
TEST_F(ExportTest, InsertedSilenceTakesTheSourcesHeaderBits)
{
    struct Insertion
    {
        qint64 position; // -1: at the end
        const char* seconds;
        qint64 frames;
    };
    const Insertion insertions[] = {{0, "0.026", 1}, {0, "0.5", 19}, {1, "0.026", 1},
                                    {1, "0.5", 19},  {2, "0.5", 19}, {-1, "0.5", 19}};
    for (const char* name : {"default.mp3", "copyright.mp3", "emphasis.mp3", "copy.mp3", "default22k.mp3"}) {
        OxRepackInfoPtrListPtr document = Open(fixtureFile("mp3flags", name));
        ASSERT_TRUE(document) << name;
        const qint64 frames = document->GetTotalFrames();
        ASSERT_GT(frames, 100) << name;
        for (const Insertion& i : insertions) {
            const qint64 position = i.position < 0 ? frames : i.position;
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(position) + ", " + i.seconds + " s");
            InsertSilenceAndExport(position, i.seconds, i.frames);
        }
    }
}

// A project keeps generated silence as its format's codes alone: opened
// again, the silence still carries the source's header bits, in front of the
// first frame and behind it, and the export is the one made before saving.
TEST_F(ExportTest, SilenceOfAReopenedProjectTakesTheSourcesHeaderBits)
{
    const QString project = Out("silence.flxproj");
    for (const char* name : {"default.mp3", "copyright.mp3", "emphasis.mp3", "copy.mp3"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(Open(fixtureFile("mp3flags", name)));
        InsertSilence(1, "0.5");
        InsertSilence(0, "0.026");
        const qint64 frames = Document()->GetTotalFrames();
        ExportAllForFfmpeg(Out("before.mp3"));
        int button = 0;
        ASSERT_TRUE(controller->saveProjectFileInternal(project, button));
        controller->closeProject(true, false);
        ASSERT_FALSE(controller->loadProjectUrl(QUrl::fromLocalFile(project)));
        ASSERT_EQ(Document()->GetTotalFrames(), frames);
        ExportAllForFfmpeg(Out("after.mp3"));
        EXPECT_EQ(ReadFile(Out("after.mp3")), ReadFile(Out("before.mp3")));
    }
}

// Makes a folder refuse new files, also for the root user; false when that
// cannot be done here.
bool MakeUnwritable(const QString& folder, bool unwritable)
{
    const QString flag = unwritable ? "+i" : "-i";
    int status = -1;
    runTool("chattr", {flag, folder}, &status);
    QFile::setPermissions(folder, unwritable ? QFile::ReadOwner | QFile::ExeOwner
                                             : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!unwritable)
        return true;
    QFile probe(folder + "/probe");
    if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        return false;
    }
    return true;
}

TEST_F(ExportTest, FailedWritesKeepTheOldTarget)
{
    const QString source = fixturePath("mp3", "cbr128_joint.mp3");
    Open(source);
    controller->setLastExportPath("/before");
    const QByteArray sourceBytes = ReadFile(source);

    // The document's own source: still read, never written over.
    bool written = true;
    auto seen = Export(source, false, {ModalScript::Press(QMessageBox::Ok)}, &written);
    EXPECT_FALSE(written);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, QString("Failed to save the file: %1\nError: %2")
                                .arg(QDir::toNativeSeparators(source),
                                     "The file is already in use and cannot be overwritten."));
    EXPECT_EQ(ReadFile(source), sourceBytes);

    // A folder that takes no new file.
    const QString folder = Out("locked");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString old = folder + "/old.mp3";
    QFile::copy(fixturePath("mp3", "vbr_joint.mp3"), old);
    const QByteArray oldBytes = ReadFile(old);
    if (!MakeUnwritable(folder, true))
        GTEST_SKIP() << "no way to make a folder unwritable here";
    seen = Export(old, false, {ModalScript::Press(QMessageBox::Ok)}, &written);
    MakeUnwritable(folder, false);
    EXPECT_FALSE(written);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].text.startsWith("Failed to save the file: " + QDir::toNativeSeparators(old) + "\nError: "))
        << seen[0].text.toStdString();
    EXPECT_EQ(ReadFile(old), oldBytes);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"old.mp3"});
    EXPECT_EQ(controller->lastExportPath(), "/before");
}

// A check that fails while the copy to export is sized (a frame with a
// reservoir offset no frame can have) refuses the export: the previous file
// stays and nothing is left beside it. The file opened afresh exports.
TEST_F(ExportTest, ACheckFailingWhileSizingRefusesTheExport)
{
    if (kOxAssertAborts)
        GTEST_SKIP() << "failed checks end the program in this build";
    const OxRepackInfoPtrListPtr document = Open(fixturePath("mp3", "cbr128_joint.mp3"));
    ASSERT_TRUE(document);
    ASSERT_GT(document->GetTotalFrames(), 100);
    const QString out = Out("previous.mp3");
    const QByteArray previous = fixtureBytes("mp3", "vbr_joint.mp3");
    QFile::copy(fixturePath("mp3", "vbr_joint.mp3"), out);
    BreakReservoirOffset(document, 50);

    ::testing::internal::CaptureStderr();
    bool written = true;
    const auto seen = Export(out, false, {ModalScript::Press(QMessageBox::Ok)}, &written);
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("ASSERT failure"), std::string::npos) << logged;
    EXPECT_FALSE(written);
    ASSERT_EQ(seen.size(), 1u);
    const QString shown = QDir::toNativeSeparators(out);
    EXPECT_EQ(seen[0].text, QString("Failed to save the file: %1\nError: An internal check failed while writing the "
                                    "file %1.")
                                .arg(shown));
    EXPECT_EQ(seen[0].icon, QMessageBox::Critical);
    EXPECT_EQ(ReadFile(out), previous);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"previous.mp3"});

    Open(fixturePath("mp3", "cbr128_joint.mp3"));
    EXPECT_TRUE(controller->exportFileUrl(QUrl::fromLocalFile(out), false, false));
    EXPECT_EQ(Probe(out).packets, document->GetTotalFrames());
}

// A check that keeps failing on the play thread, as while a damaged file
// plays, is only logged: an export made meanwhile is the one made without.
TEST_F(ExportTest, ACheckFailingWhilePlayingLeavesTheExport)
{
    if (kOxAssertAborts)
        GTEST_SKIP() << "failed checks end the program in this build";
    std::atomic<int> failed{0};
    // The test player, failing a check at every position it reports.
    OxPlayThread::SetPlayerFactory([&failed](OxRepackInfoPtrListPtr list) -> std::unique_ptr<OxPlayer> {
        TestPlayer::Options options;
        options.tickMs = 1;
        options.framesPerTick = 0.001;
        std::unique_ptr<OxPlayer> player(new TestPlayer(list, options));
        QObject::connect(
            player.get(), &OxPlayer::PlayPositionChanged, player.get(),
            [&failed] {
                OX_ASSERT(!"a check of the play thread");
                ++failed;
            },
            Qt::DirectConnection);
        return player;
    });
    for (const Medium& m : kMedia) {
        SCOPED_TRACE(m.file);
        const OxRepackInfoPtrListPtr document = Open(fixturePath(m.family, m.file));
        ASSERT_TRUE(document);
        const QString quiet = Out(QString("quiet.") + m.suffix);
        ASSERT_TRUE(controller->exportFileUrl(QUrl::fromLocalFile(quiet), false, false));

        ::testing::internal::CaptureStderr();
        const int before = failed;
        const bool failing = controller->actionPlay(false) && WaitFor([&] { return failed > before; });
        const QString out = Out(QString("playing.") + m.suffix);
        bool written = false;
        const auto seen = Export(out, false, {ModalScript::Press(QMessageBox::Close)}, &written);
        const bool stillPlaying = controller->isPlaying();
        controller->stop();
        const std::string logged = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(failing);
        EXPECT_TRUE(stillPlaying);
        EXPECT_NE(logged.find("ASSERT failure: \"!\"a check of the play thread\"\""), std::string::npos) << logged;

        EXPECT_TRUE(written);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text, "The project was successfully exported.");
        EXPECT_EQ(ReadFile(out), ReadFile(quiet));
        EXPECT_EQ(Probe(out).packets, document->GetTotalFrames());
    }
}

TEST_F(ExportTest, TagsThatDoNotFitLeaveAWholeUntaggedFile)
{
    for (const char* suffix : {"mp3", "m4a"}) {
        SCOPED_TRACE(suffix);
        const bool mp3 = QString(suffix) == "mp3";
        OxRepackInfoPtrListPtr document =
            Open(mp3 ? fixturePath("mp3", "cbr128_joint.mp3") : fixturePath("aac", "lc_stereo_44100_64.m4a"));
        FileTags() = OxTagInfo();
        const QString plain = Out(QString("plain.") + suffix);
        ASSERT_TRUE(controller->exportFileUrl(QUrl::fromLocalFile(plain), false, false));

        // A file-size limit stands in for a full disk: the audio fits, its
        // 100 KB cover does not.
        OxTagInfo tags = RichTags();
        tags.artwork = OxTagInfo::FindExistingArtwork(new OxByteArray(QByteArray(100000, 'c')));
        FileTags() = tags;
        const QString out = Out(QString("limited.") + suffix);
        struct rlimit old;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        struct rlimit small = old;
        small.rlim_cur = QFileInfo(plain).size() + 20000;
        signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        bool written = false;
        const auto seen = Export(
            out, false, {ModalScript::Press(QMessageBox::Ok), ModalScript::Press(QMessageBox::Close)}, &written);
        setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_TRUE(written);
        ASSERT_EQ(seen.size(), 2u);
        // The file and the system's reason.
        EXPECT_EQ(seen[0].text,
                  "Failed to write tag information to the file: " + QDir::toNativeSeparators(out) + "\nFile too large");
        EXPECT_EQ(seen[0].icon, QMessageBox::Warning);
        EXPECT_EQ(seen[1].text, "The project was successfully exported.");
        EXPECT_EQ(ReadFile(out), ReadFile(plain));
        EXPECT_EQ(Probe(out).packets, document->GetTotalFrames());
        EXPECT_EQ(DecodeErrors(out), "");
        EXPECT_EQ(QDir(m_dir.path()).entryList({".framelace-save-*"}, QDir::Files | QDir::Hidden), QStringList());
    }
}

} // namespace

namespace {

// The File menu's export commands: the save or folder dialog, titled by the
// command and the document's type, then the export; cancelled, nothing.
TEST_F(ExportTest, TheCommandsAskWhereToWrite)
{
    const OxRepackInfoPtrListPtr document = Open(fixturePath("mp3", "cbr128_joint.mp3"));
    const qint64 total = document->GetTotalFrames();
    controller->setSelectionStart(10);
    controller->setSelectionEnd(70);
    struct Case
    {
        const char* title;
        std::function<void()> command;
        bool cancel;
        qint64 frames;
        const char* report;
    };
    const Case cases[] = {
        {"Export All As MP3", [&] { controller->actionExportAll(); }, false, total,
         "The project was successfully exported."},
        {"Export Selection As MP3", [&] { controller->actionExportSelection(); }, false, 60,
         "The selection was successfully exported."},
        {"Export Selection As MP3", [&] { controller->actionExportSelection(); }, true, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const QString out = Out(QString("command%1.mp3").arg(&c - cases));
        std::vector<ModalScript::Step> steps = {[&](QWidget* dialog) {
            FileDialogAnswerer::Choose(qobject_cast<QFileDialog*>(dialog),
                                       c.cancel ? QStringList() : QStringList{out});
            return true;
        }};
        if (!c.cancel)
            steps.push_back(ModalScript::Press(QMessageBox::Close));
        ModalScript script(steps);
        c.command();
        EXPECT_EQ(script.unexpected, 0);
        ASSERT_EQ(script.seen.size(), steps.size());
        EXPECT_EQ(script.seen[0].kind, "QFileDialog");
        EXPECT_EQ(script.seen[0].title, c.title);
        EXPECT_EQ(QFileInfo::exists(out), !c.cancel);
        if (c.cancel)
            continue;
        EXPECT_EQ(script.seen[1].text, c.report);
        EXPECT_EQ(Probe(out).packets, c.frames);
        EXPECT_EQ(controller->lastExportPath(), m_dir.path());
    }

    // Export Tracks: the folder dialog.
    AddTrack(0, 50, "One");
    AddTrack(50, std::numeric_limits<qint64>::max(), "Two");
    const QString folder = Out("tracks");
    QDir().mkpath(folder);
    ModalScript script({[&](QWidget* dialog) {
                            FileDialogAnswerer::Choose(qobject_cast<QFileDialog*>(dialog), {folder});
                            return true;
                        },
                        ModalScript::Press(QMessageBox::Ok)});
    controller->actionExportTracks();
    ASSERT_EQ(script.seen.size(), 2u);
    EXPECT_EQ(script.seen[0].title, "Track Export Directory");
    EXPECT_EQ(script.seen[1].text, "2 track(s) were successfully exported.");
    EXPECT_EQ(Probe(folder + "/01 One.mp3").packets, 50);
    EXPECT_EQ(Probe(folder + "/02 Two.mp3").packets, total - 50);
}

// An export that wrote its file closes with the rating prompt, when it is
// due, after the success report, and records "HelpUsage/ExportDone" (which
// readies the tour's conversion message); a failed or cancelled export
// does neither.
TEST_F(ExportTest, ASuccessClosesWithTheRatingPromptAndTheUsageFlag)
{
    const QString source = fixturePath("mp3", "cbr128_joint.mp3");
    Open(source);
    AddTrack(0, 50, "One");
    AddTrack(50, std::numeric_limits<qint64>::max(), "Two");
    const QString tracks = Out("tracks");
    QDir().mkpath(tracks);
    const ModalScript::Step cancelDialog = [](QWidget* dialog) {
        FileDialogAnswerer::Choose(qobject_cast<QFileDialog*>(dialog), {});
        return true;
    };
    struct Case
    {
        const char* name;
        std::function<void()> run;
        std::vector<ModalScript::Step> steps;
        bool done;
    };
    const Case cases[] = {
        {"all", [&] { controller->exportFileUrl(QUrl::fromLocalFile(Out("all.mp3")), false, true); },
         {ModalScript::Press(QMessageBox::Close), ModalScript::Reject()}, true},
        {"tracks", [&] { controller->exportTracksUrl(QUrl::fromLocalFile(tracks)); },
         {ModalScript::Press(QMessageBox::Ok), ModalScript::Reject()}, true},
        {"write failed", [&] { controller->exportFileUrl(QUrl::fromLocalFile(source), false, true); },
         {ModalScript::Press(QMessageBox::Ok)}, false},
        {"save dialog cancelled", [&] { controller->actionExportSelection(); }, {cancelDialog}, false},
        {"tracks cancelled at the overwrite question",
         [&] { controller->exportTracksUrl(QUrl::fromLocalFile(tracks)); }, {ModalScript::Press(QMessageBox::Cancel)},
         false},
        {"folder dialog cancelled", [&] { controller->actionExportTracks(); }, {cancelDialog}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArmRatingPrompt();
        ModalScript script(c.steps);
        c.run();
        EXPECT_EQ(script.unexpected, 0);
        ASSERT_EQ(script.seen.size(), c.steps.size());
        EXPECT_EQ(script.seen.back().kind == "OxRateAppDlg", c.done);
        EXPECT_EQ(UsageFlags(), c.done ? QStringList{"ExportDone"} : QStringList());
        EXPECT_EQ(controller->WasHelpActionDone(OxQmlController::szHelpPopupMenuConvert), c.done);
    }

    // The prompt comes at most every three counted days; the flag is
    // recorded every time.
    ArmRatingPrompt();
    ModalScript first({ModalScript::Press(QMessageBox::Close), ModalScript::Reject()});
    ASSERT_TRUE(controller->exportFileUrl(QUrl::fromLocalFile(Out("first.mp3")), false, true));
    QSettings().remove("HelpUsage");
    ModalScript second({ModalScript::Press(QMessageBox::Close)});
    ASSERT_TRUE(controller->exportFileUrl(QUrl::fromLocalFile(Out("second.mp3")), false, true));
    EXPECT_EQ(second.unexpected, 0);
    EXPECT_EQ(UsageFlags(), QStringList{"ExportDone"});
}

} // namespace
