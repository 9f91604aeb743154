// The MP3 edited stream and file writer: chunked streaming, the Info/Xing
// frame in its edge cases, the status text, output sizing decisions and
// every way a write can fail without leaving anything behind.
#include "EngineTestMedia.h"
#include "Mp3TestTools.h"

#include "OxAudioFragmentList.h"
#include "OxAudioListFileIO.h"
#include "OxMP3FrameListIterator.h"
#include "OxMP3FrameRepacker.h"
#include "OxMP3FrameSizeInfo.h"
#include "OxMP3GainChangeInfo.h"
#include "OxMP3RepackInfo.h"
#include "OxMP3RepackInfoPtrList.h"
#include "OxMP3AudioListFileIO.h"
#include "OxMP3Factory.h"
#include "OxMP3_Repacker.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace {

OxRepackInfoPtrListPtr listOf(const std::vector<std::tuple<OxAudioFilePtr, qint64, qint64>>& pieces)
{
    OxRepackInfoPtrListPtr list =
        OxRepackInfoPtrListPtr_Factory(std::get<0>(pieces.front())->GetAudioFragment(0, 1, OxFragmentNormal));
    for (const auto& p : pieces)
        list->Append(std::get<0>(p)->GetAudioFragment(std::get<1>(p), std::get<2>(p), OxFragmentNormal));
    return list;
}

std::vector<OxMP3GainChangeInfo*> records(OxRepackInfoPtrListPtr list)
{
    std::vector<OxMP3GainChangeInfo*> out;
    OxMP3FrameListIterator it(list, false);
    while (it.MoveNext())
        out.push_back(it.Current.m_pGainChangeInfo);
    return out;
}

class MP3WriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        joint = openMp3("cbr128_joint.mp3");
        stereo = openMp3("stereo128.mp3");
    }
    QString path(const char* name) const { return m_dir.filePath(name); }
    QStringList entries() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }
    // A copy of a medium, last written a month ago (so that a write now
    // changes its time whatever the clock's resolution); its path.
    QString oldCopy(const char* medium, const char* name) const
    {
        const QString copy = path(name);
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(mp3Fixture(medium), copy));
        QFile file(copy);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-30), QFileDevice::FileModificationTime));
        return copy;
    }
    // Writes bytes over the start of a file, keeping its length.
    static void writeOver(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QByteArray head = bytes.left(int(f.size()));
        ASSERT_EQ(f.write(head), head.size());
    }

    QTemporaryDir m_dir;
    OxAudioFilePtr joint, stereo;
};

TEST_F(MP3WriterTest, ChunkedStreamCarriesTheSameFrames)
{
    const qint64 n = joint->GetTotalFrames();
    OxRepackInfoPtrListPtr list = listOf({{joint, 0, n}, {joint, 10, n - 10}, {stereo, 0, 60}});
    const qint64 total = list->GetTotalFrames();
    ASSERT_GT(total, 250);

    OxRepackInfoPtrListPtr sized = list->Select(0, -1);
    OxRepackInfoPtrList::CalcNewFrameSizes2(sized);
    const QByteArray whole = readStream(sized, 0);
    const QByteArray chunked = readStream(list, 100);

    // Chunks are sized apart: each starts without reservoir, so frame
    // headers and reservoir offsets may differ at chunk starts, but every
    // frame's side information and main data must be the same.
    QFile a(path("whole.mp3")), b(path("chunked.mp3"));
    ASSERT_TRUE(a.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly));
    a.write(whole);
    b.write(chunked);
    a.close();
    b.close();
    const std::vector<ParsedMp3Frame> fa = parseMp3Frames(whole), fb = parseMp3Frames(chunked);
    ASSERT_EQ(qint64(fa.size()), total);
    ASSERT_EQ(qint64(fb.size()), total);
    const std::vector<QByteArray> da = mp3MainData(fa), db = mp3MainData(fb);
    for (qint64 k = 0; k < total; ++k) {
        EXPECT_EQ(fa[k].sideMasked, fb[k].sideMasked) << k;
        EXPECT_FALSE(da[k].isNull() && fa[k].dataBits) << k;
        EXPECT_EQ(da[k], db[k]) << k;
    }
    EXPECT_EQ(decoderComplaints(path("chunked.mp3")), QStringList());
    EXPECT_EQ(decodeMpg123(path("chunked.mp3")).size(), decodeMpg123(path("whole.mp3")).size());
}

TEST_F(MP3WriterTest, ChunksHaveTheSizeAskedFor)
{
    // A chunk starts without reservoir, so the first frame where a chunked
    // stream differs from the whole-list sizing is the second chunk's start.
    const qint64 n = joint->GetTotalFrames();
    OxRepackInfoPtrListPtr list = listOf({{joint, 0, n}, {joint, 5, n - 5}});
    const qint64 total = list->GetTotalFrames();
    ASSERT_LT(total, 1000);
    OxRepackInfoPtrListPtr sized = list->Select(0, -1);
    OxRepackInfoPtrList::CalcNewFrameSizes2(sized);
    const QByteArray whole = readStream(sized, 0);

    // A list shorter than the chunk is one chunk.
    EXPECT_EQ(readStream(list, 1000), whole);

    const std::vector<ParsedMp3Frame> a = parseMp3Frames(whole), b = parseMp3Frames(readStream(list, 20));
    ASSERT_EQ(qint64(b.size()), total);
    qint64 first = 0;
    while (first < total && a[first].mainDataBegin == b[first].mainDataBegin)
        ++first;
    EXPECT_GE(first, 20);
    EXPECT_LT(first, 100);
}

// Playback learns where a range ends in the decoder's input from the frames
// the stream delivered: the frames in its bytes so far, not the frames it
// has read (the reservoir's pre-frames, the repacker's queue).
TEST_F(MP3WriterTest, StreamCountsTheFramesItDelivered)
{
    OxRepackInfoPtrListPtr list = listOf({{joint, 30, 150}, {stereo, 10, 40}});
    for (int chunkFrames : {0, 20}) {
        SCOPED_TRACE(chunkFrames);
        OxRepackInfoPtrListPtr source = list->Select(0, -1);
        if (chunkFrames == 0)
            OxRepackInfoPtrList::CalcNewFrameSizes2(source);
        QIODevice* device = OxRepackInfoPtrList::fopen("rb", source, chunkFrames);
        auto* stream = dynamic_cast<OxAudioListFileIO*>(device);
        ASSERT_TRUE(stream);
        QByteArray bytes;
        qint64 counted = 0;
        std::vector<char> buffer(32768);
        while (!OxRepackInfoPtrList::oxfeof(device)) {
            const qint64 n = OxRepackInfoPtrList::fread(buffer.data(), 1, buffer.size(), device);
            ASSERT_GE(n, 0);
            bytes.append(buffer.data(), int(n));
            counted += stream->GetLastDecodedFrames();
            ASSERT_EQ(counted, qint64(parseMp3Frames(bytes).size())) << bytes.size();
        }
        EXPECT_EQ(counted, list->GetTotalFrames());
        OxRepackInfoPtrList::fclose(device);
    }
}

TEST_F(MP3WriterTest, TooSmallABufferLosesNothing)
{
    OxRepackInfoPtrListPtr list = listOf({{joint, 0, 50}, {stereo, 20, 30}});
    OxRepackInfoPtrList::CalcNewFrameSizes2(list);
    const QByteArray plain = readStream(list, 0);
    EXPECT_EQ(parseMp3Frames(plain).size(), 80u);
    EXPECT_EQ(readStream(list, 0, true), plain);
    // The writer fails loudly rather than skip frames when a read is refused.
    EXPECT_EQ(readStream(list, 100, true), readStream(list, 100));
}

TEST_F(MP3WriterTest, StereoFramesJoinJointStereoOnes)
{
    OxRepackInfoPtrListPtr list = listOf({{joint, 0, 40}, {stereo, 40, 40}});
    OxRepackInfoPtrList::CalcNewFrameSizes2(list);
    ASSERT_EQ(OxWriteHeaderAndFrames_Factory(list, path("mixed.mp3")), QString());
    EXPECT_EQ(decoderComplaints(path("mixed.mp3")), QStringList());
    const std::vector<ParsedMp3Frame> frames = mp3AudioFrames(path("mixed.mp3"));
    ASSERT_EQ(frames.size(), 80u);
    const std::vector<ParsedMp3Frame> source = mp3AudioFrames(mp3Fixture("stereo128.mp3"));
    for (int k = 40; k < 80; ++k) {
        ASSERT_EQ(source[k].mode, 0);
        EXPECT_EQ(frames[k].mode, 1) << k; // joint stereo without mode extension decodes alike
    }
}

TEST_F(MP3WriterTest, StatusText)
{
    OxAudioFragmentListPtr view = OxAudioFragmentList_Factory(QString("mp3"));
    const qint64 n = stereo->GetTotalFrames();
    view->GetRepackInfoPtrList()->Append(stereo->GetAudioFragment(0, n, OxFragmentNormal));
    view->GetRepackInfoPtrList()->Append(stereo->GetAudioFragment(0, 383 - n, OxFragmentNormal));
    EXPECT_EQ(OxGetFileStatusMessage_Factory(view), "MPEG 1/Layer 3 - 128 kbps - 44100 Hz - Stereo - 0:00:10.00");

    view->GetRepackInfoPtrList()->Append(joint->GetAudioFragment(0, 10, OxFragmentNormal));
    EXPECT_TRUE(OxGetFileStatusMessage_Factory(view).contains(" - Joint Stereo - "));

    OxAudioFragmentListPtr lsf = OxAudioFragmentList_Factory(QString("mp3"));
    lsf->GetRepackInfoPtrList()->Append(openMp3("mono64.mp3")->GetAudioFragment(0, 5, OxFragmentNormal));
    EXPECT_TRUE(OxGetFileStatusMessage_Factory(lsf).startsWith("MPEG 1/Layer 3 - 64 kbps - "));
    OxAudioFragmentListPtr mpeg2 = OxAudioFragmentList_Factory(QString("mp3"));
    mpeg2->GetRepackInfoPtrList()->Append(openMp3("mpeg2_22k.mp3")->GetAudioFragment(0, 5, OxFragmentNormal));
    EXPECT_TRUE(OxGetFileStatusMessage_Factory(mpeg2).startsWith("MPEG 2/Layer 3 LSF - 48 kbps - 22050 Hz - "));
}

// Sizing decisions, read from the records of sized lists.
TEST_F(MP3WriterTest, SizingDecisions)
{
    const qint64 n = joint->GetTotalFrames();

    // The first frame of any sized list takes nothing from before it.
    OxRepackInfoPtrListPtr middle = listOf({{joint, 50, 40}});
    OxRepackInfoPtrList::CalcNewFrameSizes2(middle);
    EXPECT_EQ(+records(middle)[0]->newMainDataBegin, 0);
    EXPECT_TRUE(records(middle)[0]->flags & OxMP3GainChangeInfo::NoReservoir);

    // Joining cuts of a constant-rate file keeps the source rate except
    // next to the joins.
    OxRepackInfoPtrListPtr joined = listOf({{joint, 0, 60}, {joint, 120, n - 120}, {joint, 30, 40}});
    OxRepackInfoPtrList::CalcNewFrameSizes2(joined);
    const std::vector<OxMP3GainChangeInfo*> r = records(joined);
    const int sourceIndex = records(listOf({{joint, 5, 1}}))[0]->bitrateIndex();
    const std::vector<qint64> joins = {0, 60, 60 + n - 120};
    for (size_t k = 0; k < r.size(); ++k) {
        bool nearJoin = false;
        for (qint64 j : joins)
            nearJoin |= qint64(k) >= j - 3 && qint64(k) <= j + 3;
        if (!nearJoin)
            EXPECT_EQ(r[k]->bitrateIndex(), sourceIndex) << k;
        EXPECT_GE(r[k]->bitrateIndex(), sourceIndex) << k;
    }

    // Silence alone is sized without raising anything.
    OxAudioFilePtr silence = OxSetTotalSilentFrames_Factory(joint->GetFrameRepacker()->GetFramesSizeInfo(), 0);
    OxRepackInfoPtrListPtr quiet = OxRepackInfoPtrListPtr_Factory(silence->GetSilentFragment(1));
    quiet->Append(silence->GetSilentFragment(30));
    OxRepackInfoPtrList::CalcNewFrameSizes2(quiet);
    for (OxMP3GainChangeInfo* record : records(quiet))
        EXPECT_EQ(record->bitrateIndex(), 1);

    // A trial over fewer than 101 frames finds no place to cut.
    EXPECT_EQ(OxRepackInfoPtrList::CalcNewFrameSizes(listOf({{joint, 0, 100}}), true), 0);
    EXPECT_GE(OxRepackInfoPtrList::CalcNewFrameSizes(listOf({{joint, 0, n}}), true), 100);
}

TEST_F(MP3WriterTest, FrameTooLargeForAnyRateIsSilenced)
{
    // A scanned table whose frame 30 claims more main data than a 320 kbit/s
    // frame and the whole reservoir can carry.
    OxAudioFilePtr file = openMp3("cbr128_joint.mp3");
    auto* table = static_cast<OxMP3FrameRepacker*>(file->GetFrameRepacker().get());
    table->m_pGainFrameInfo[30].dataLength = 2000;
    const int sourceIndex = table->m_pGainFrameInfo[30].bitrateIndex();

    OxRepackInfoPtrListPtr list = listOf({{file, 0, 60}});
    OxRepackInfoPtrList::CalcNewFrameSizes2(list);
    const std::vector<OxMP3GainChangeInfo*> r = records(list);
    EXPECT_TRUE(r[30]->flags & OxMP3GainChangeInfo::SilentLargeFrame);
    EXPECT_TRUE(r[30]->flags & OxMP3GainChangeInfo::MakeSilent);
    EXPECT_GE(r[30]->bitrateIndex(), sourceIndex);
    for (size_t k = 0; k < r.size(); ++k)
        if (k != 30)
            EXPECT_FALSE(r[k]->flags & OxMP3GainChangeInfo::SilentLargeFrame) << k;
}

TEST_F(MP3WriterTest, InfoFrameOfAllSilenceStaysValid)
{
    // At 8 kbit/s an MPEG-2 frame at 22050 Hz is shorter than the Info tag.
    const std::vector<std::tuple<int, int, int>> formats = {{1, 0, 1}, {1, 1, 0}, {1, 2, 0}, {2, 2, 3}, {0, 0, 0}};
    for (const auto& f : formats) {
        OxMPEG4AudioConfig config = {};
        OxFrameSizeInfoPtr format = OxFrameSizeInfo_Factory(std::get<0>(f), std::get<1>(f), std::get<2>(f), config);
        OxAudioFilePtr silence = OxSetTotalSilentFrames_Factory(format, 0);
        OxRepackInfoPtrListPtr list = OxRepackInfoPtrListPtr_Factory(silence->GetSilentFragment(1));
        list->Append(silence->GetSilentFragment(50));
        OxRepackInfoPtrList::CalcNewFrameSizes2(list);
        const QString out = path("silence.mp3");
        ASSERT_EQ(OxWriteHeaderAndFrames_Factory(list, out), QString());
        EXPECT_EQ(decoderComplaints(out), QStringList()) << std::get<0>(f) << std::get<1>(f);
        XingTag tag;
        const std::vector<ParsedMp3Frame> frames = mp3AudioFrames(out, &tag);
        EXPECT_EQ(tag.tag, QByteArray("Info"));
        EXPECT_EQ(tag.frames, 50u);
        EXPECT_EQ(qint64(tag.bytes), QFileInfo(out).size());
        EXPECT_EQ(frames.size(), 50u);
        for (float s : decodeFfmpeg(out))
            ASSERT_EQ(s, 0.0f);
    }
}

TEST_F(MP3WriterTest, RefusesToOverwriteASource)
{
    const QString source = path("source.mp3");
    ASSERT_TRUE(QFile::copy(mp3Fixture("cbr128_joint.mp3"), source));
    const QByteArray before = readFile(source);
    bool heaac = false;
    QString error;
    OxAudioFilePtr file = OxOpenAudioFile_Factory(source, heaac, error);
    ASSERT_TRUE(error.isEmpty());
    OxRepackInfoPtrListPtr list = listOf({{file, 10, 20}});
    OxRepackInfoPtrList::CalcNewFrameSizes2(list);
    EXPECT_EQ(OxWriteHeaderAndFrames_Factory(list, source), "The file is already in use and cannot be overwritten.");
    EXPECT_EQ(readFile(source), before);
    EXPECT_EQ(entries(), QStringList{"source.mp3"});
}

TEST_F(MP3WriterTest, FailedWritesLeaveTheTargetAlone)
{
    const QString target = path("target.mp3");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("previous export");
    }

    // A source that shrinks after its scan: reading its frames fails.
    const QString source = path("shrinking.mp3");
    ASSERT_TRUE(QFile::copy(mp3Fixture("cbr128_joint.mp3"), source));
    bool heaac = false;
    QString error;
    OxAudioFilePtr file = OxOpenAudioFile_Factory(source, heaac, error);
    ASSERT_TRUE(error.isEmpty());
    OxRepackInfoPtrListPtr list = listOf({{file, 0, file->GetTotalFrames()}});
    OxRepackInfoPtrList::CalcNewFrameSizes2(list);
    ASSERT_TRUE(QFile::resize(source, 20000));
    EXPECT_EQ(OxWriteHeaderAndFrames_Factory(list, target),
              "Failed to read the source audio frames: " + QDir::toNativeSeparators(source)
                  + " was changed after it was opened.");
    EXPECT_EQ(readFile(target), QByteArray("previous export"));

    // A full disk, stood in for by a file-size limit.
    OxRepackInfoPtrListPtr good = listOf({{joint, 0, joint->GetTotalFrames()}});
    OxRepackInfoPtrList::CalcNewFrameSizes2(good);
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = 20000;
    signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const QString result = OxWriteHeaderAndFrames_Factory(good, target);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_TRUE(result.startsWith("Failed to write the file")) << result.toStdString();
    EXPECT_EQ(readFile(target), QByteArray("previous export"));

    // An empty list.
    EXPECT_EQ(OxWriteHeaderAndFrames_Factory(OxRepackInfoPtrListPtr_Factory(joint->GetAudioFragment(0, 1, OxFragmentNormal)),
                                             target),
              "failed to open mp3 stream");
    EXPECT_EQ(readFile(target), QByteArray("previous export"));
    const QStringList left = entries();
    EXPECT_EQ((QSet<QString>(left.begin(), left.end())), (QSet<QString>{"target.mp3", "shrinking.mp3"}));
}

// A source written over in place (same length) after it was opened: every
// export of it is refused, copying runs of frames or repacking every frame,
// whole or edited, with a message naming the source; the old target stays
// and nothing else is left. A file renamed over the source's path is not
// what the document reads: the export is the one made before.
TEST_F(MP3WriterTest, SourceChangedAfterOpeningIsRefused)
{
    const QString target = path("target.mp3");
    const QByteArray other = readFile(mp3Fixture("vbr_joint.mp3"));
    ASSERT_FALSE(other.isEmpty());
    struct Case
    {
        const char* name;
        std::function<void(const QString& source)> change;
        bool refused;
    };
    const Case cases[] = {
        {"written over in place", [&](const QString& source) { writeOver(source, other); },
         true},
        {"a file renamed over its path",
         [&](const QString& source) {
             const QString replacement = path("replacement");
             ASSERT_TRUE(QFile::copy(mp3Fixture("vbr_joint.mp3"), replacement));
             ASSERT_EQ(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(source).constData()), 0);
         },
         false},
    };
    for (const Case& c : cases)
        for (bool edited : {false, true})
            for (bool runCopying : {true, false}) {
                SCOPED_TRACE(std::string(c.name) + (edited ? ", edited" : ", whole")
                             + (runCopying ? ", copying" : ", repacking"));
                QFile::remove(target);
                const QString source = oldCopy("cbr128_joint.mp3", "source.mp3");
                bool heaac = false;
                QString error;
                OxAudioFilePtr file = OxOpenAudioFile_Factory(source, heaac, error);
                ASSERT_TRUE(file && file->GetTotalFrames() > 100) << error.toStdString();
                auto exportOf = [&] {
                    OxRepackInfoPtrListPtr list = listOf({{file, 0, file->GetTotalFrames()}});
                    if (edited) {
                        list = listOf({{file, 40, 60}, {file, 5, 20}});
                        OxMP3FrameListIterator it(list, false);
                        for (int i = 0; it.MoveNext(); ++i)
                            if (i % 7 == 0)
                                it.IncCurrentGainChange(2);
                    }
                    OxRepackInfoPtrList::CalcNewFrameSizes2(list);
                    SetMP3RunCopying(runCopying);
                    const QString result = OxWriteHeaderAndFrames_Factory(list, target);
                    SetMP3RunCopying(true);
                    return result.toStdString();
                };
                ASSERT_EQ(exportOf(), "");
                const QByteArray before = readFile(target);

                c.change(source);
                EXPECT_EQ(exportOf(), c.refused ? "Failed to read the source audio frames: "
                                                      + QDir::toNativeSeparators(source).toStdString()
                                                      + " was changed after it was opened."
                                                : std::string());
                EXPECT_TRUE(readFile(target) == before) << "the target changed";
                EXPECT_EQ(entries(), (QStringList{"source.mp3", "target.mp3"}));
            }
}

// The stream hands out runs of unchanged frames as ranges of their source,
// which the writer copies without reading: a range of a source written over
// since its scan is not handed out, and the stream fails naming the source.
TEST_F(MP3WriterTest, ARangeOfAChangedSourceIsNotHandedOut)
{
    for (bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed" : "unchanged");
        const QString source = oldCopy("cbr128_joint.mp3", "source.mp3");
        bool heaac = false;
        QString error;
        OxAudioFilePtr file = OxOpenAudioFile_Factory(source, heaac, error);
        ASSERT_TRUE(file && file->GetTotalFrames() > 100) << error.toStdString();
        OxRepackInfoPtrListPtr list = listOf({{file, 0, file->GetTotalFrames()}});
        OxRepackInfoPtrList::CalcNewFrameSizes2(list);
        OxMP3RepackInfoPtrList::CalcXingToc(list);
        QIODevice* stream = OxRepackInfoPtrList::fopen("rb", list, 0);
        ASSERT_TRUE(stream);
        auto* device = static_cast<OxMP3AudioListFileIO*>(stream);
        device->EnableRunCopying();
        if (changed)
            writeOver(source, readFile(mp3Fixture("vbr_joint.mp3")));

        // The stream's first frames are a run of the source's.
        std::vector<char> buffer(32768);
        EXPECT_GE(OxRepackInfoPtrList::fread(buffer.data(), 1, buffer.size(), stream), 0);
        OxFile* range = nullptr;
        qint64 offset = 0;
        qint64 length = 0;
        EXPECT_EQ(device->TakeSourceRange(&range, &offset, &length), !changed);
        EXPECT_EQ(device->HasFailed(), changed);
        EXPECT_EQ(device->ChangedSource(), changed ? source : QString());
        OxRepackInfoPtrList::fclose(stream);
    }
}

// A sized list whose frame 100 was moved 200 bytes back into the reservoir
// after sizing: its data would overlap the frame before, which a check in
// the repacking finds in the middle of the write. The save is refused: the
// old file stays and no temporary file is left, also one named beside the
// target. Where failed checks end the program, the write ends it.
TEST_F(MP3WriterTest, ACheckFailingWhileWritingRefusesTheSave)
{
    const qint64 n = joint->GetTotalFrames();
    ASSERT_GT(n, 150);
    const QString target = path("target.mp3");
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named" : "unnamed");
        const QByteArray oldTmp = qgetenv("TMPDIR");
        if (named)
            qputenv("TMPDIR", "/nonexistent-framelace-temp");
        OxRepackInfoPtrListPtr list = listOf({{joint, 0, n}});
        OxRepackInfoPtrList::CalcNewFrameSizes2(list);
        records(list)[100]->newMainDataBegin += 200;
        {
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("previous export");
        }
        if (kOxAssertAborts) {
            EXPECT_DEATH(OxWriteHeaderAndFrames_Factory(list, target), "ASSERT failure");
        } else {
            ::testing::internal::CaptureStderr();
            const QString error = OxWriteHeaderAndFrames_Factory(list, target);
            const std::string logged = ::testing::internal::GetCapturedStderr();
            EXPECT_NE(logged.find("ASSERT failure"), std::string::npos) << logged;
            EXPECT_EQ(error, "An internal check failed while writing the file " + QDir::toNativeSeparators(target) + ".");
            EXPECT_EQ(readFile(target), QByteArray("previous export"));
            EXPECT_EQ(entries(), QStringList{"target.mp3"});
        }
        qputenv("TMPDIR", oldTmp);
    }
}

TEST(MP3SideInfoTest, GainsAreClampedAndEmptyFramesGetNone)
{
    // One MPEG-1 mono granule pair written without and with main data.
    mp3Header header = {};
    header.layer_description = 3;
    header.mode = 3;
    mp3SideInfo si = {};
    si.ch[0].gran[0].global_gain = 250 - 210;
    si.ch[0].gran[1].global_gain = 12 - 210;
    si.ch[0].gran[0].part2_3_length = 100;
    OxMP3GainFrameInfo frame = {};
    OxMP3GainChangeInfo change = {};
    OxMP3FramesItem item;
    item.m_pGainFrameInfo = &frame;
    item.m_pGainChangeInfo = &change;

    const std::vector<std::tuple<int, uint16_t, int, int>> cases = {
        // delta, frame flags, expected gains of granules 0 and 1
        {10, 0, 255, 22},
        {-20, 0, 230, 0},
        {0, OxMP3GainFrameInfo::NoMainData, 0, 0},
    };
    for (const auto& c : cases) {
        change.gainChange[0] = change.gainChange[1] = std::get<0>(c);
        frame.flags = std::get<1>(c);
        unsigned char buffer[40] = {};
        out3Bits writer = {buffer, 0, 0};
        oxmp3_set_side_info(&writer, &si, &header, &item, nullptr);
        ASSERT_EQ(writer.writtenBits, 17u * 8);
        ParsedMp3Frame parsed;
        QByteArray frameBytes("\xff\xfb\x10\xc0", 4); // MPEG-1, 32 kbit/s, 44.1 kHz, mono
        frameBytes.append(reinterpret_cast<char*>(buffer), 17);
        frameBytes.append(QByteArray(104 - 21, '\0'));
        const std::vector<ParsedMp3Frame> frames = parseMp3Frames(frameBytes);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].globalGains, (std::vector<int>{std::get<2>(c), std::get<3>(c)})) << std::get<0>(c);
    }
}

} // namespace

namespace {

// The seek table of a written VBR file against the real frame offsets:
// entry j is the end of the first frame n (the Xing frame being frame 0)
// with floor(100 n / F) >= j, in 256ths of the file.
TEST_F(MP3WriterTest, XingSeekTableMatchesTheFrameOffsets)
{
    OxAudioFilePtr vbr = openMp3("vbr_joint.mp3");
    const qint64 n = vbr->GetTotalFrames();
    OxRepackInfoPtrListPtr list = listOf({{vbr, 0, n}, {joint, 0, 77}, {vbr, 30, n - 30}});
    OxRepackInfoPtrList::CalcNewFrameSizes2(list);
    ASSERT_EQ(OxWriteHeaderAndFrames_Factory(list, path("vbr.mp3")), QString());
    const QByteArray file = readFile(path("vbr.mp3"));
    const std::vector<ParsedMp3Frame> frames = parseMp3Frames(file);
    const XingTag tag = readXingTag(frames[0]);
    ASSERT_EQ(tag.tag, QByteArray("Xing"));
    ASSERT_EQ(tag.toc.size(), 100);
    const qint64 F = qint64(frames.size());
    const qint64 T = file.size();
    EXPECT_EQ(qint64(tag.frames), F - 1);
    EXPECT_EQ(qint64(tag.bytes), T);
    EXPECT_EQ(uint8_t(tag.toc[0]), 0);
    for (int j = 1; j < 100; ++j) {
        qint64 end = T;
        for (qint64 k = 0; k <= F; ++k) {
            if (100 * k / F >= j) {
                end = k < F ? frames[k].offset + frames[k].length : T;
                break;
            }
        }
        EXPECT_EQ(int(uint8_t(tag.toc[j])), int(std::min<qint64>(255, 256 * end / T))) << "entry " << j;
    }
    // The table rises with the position, as players expect.
    for (int j = 1; j < 100; ++j)
        EXPECT_GE(uint8_t(tag.toc[j]), uint8_t(tag.toc[j - 1]));
}

} // namespace
