// The AAC family of the frame engine through its public API (the factories,
// fragments, edit lists and iterators), with the real helper library, on
// media made by ffmpeg's AAC encoder. ffprobe and ffmpeg are the judges:
// frame counts, the MD5 of each raw frame, decoding without errors, decoded
// levels and durations.
#include "OxAACFrameSizeInfo.h"
#include "OxAACRepackInfoPtrList.h"
#include "OxAacTestTools.h"
#include "OxAudioFile.h"
#include "OxAudioFragmentList.h"
#include "OxFile.h"
#include "OxFileTypeFactory.h"
#include "OxFrameListIterator.h"
#include "OxFrameRepacker.h"
#include "OxLibavLoad.h"
#include "OxRepackInfo.h"
#include "OxRepackInfoPtrList.h"
#include "SmallFileSystem.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QSemaphore>
#include <QThread>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

using T = OxAacTestTools;

// GoogleTest finds PrintTo by argument-dependent lookup, which for QString searches the global
// namespace. It therefore has to stay outside the unnamed namespace below, or failed comparisons
// would not print the text in quotes.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The two default sources, one raw ADTS and one MP4. Both are 44100 Hz stereo, and the tests rely
// on that to join their fragments in one list and to expect 10-byte silent frames.
const char* const kAdts = "lc_stereo_44100_128.aac";
const char* const kM4a = "lc_stereo_44100_64.m4a";

QString fixture(const std::string& name)
{
    return QString::fromStdString(T::Fixture(name));
}

// Opens a fixture that must be plain AAC. The expectations are not fatal, so after a failed open
// the caller still gets whatever pointer the factory returned.
OxAudioFilePtr openAac(const std::string& name)
{
    // Starts with the opposite of the expected answer, so the check below proves that the factory
    // writes the flag.
    bool heaac = true;
    QString error;
    OxAudioFilePtr file = OxOpenAudioFile_Factory(fixture(name), heaac, error);
    EXPECT_TRUE(error.isEmpty()) << name << ": " << error.toStdString();
    EXPECT_FALSE(heaac) << name;
    return file;
}

// An AAC LC configuration to vary field by field. The rate and its index in the MPEG-4 table must
// be changed together: 4 goes with 44100 and 3 with 48000. Fields not set here, such as
// ext_object_type, stay 0.
OxMPEG4AudioConfig lcConfig(int rate = 44100, int samplingIndex = 4, int channels = 2)
{
    OxMPEG4AudioConfig c = {};
    c.object_type = 2;
    c.sampling_index = samplingIndex;
    c.sample_rate = rate;
    c.chan_config = channels;
    // -1 means not known, which differs from 0, a stated absence. The compatibility and HE-AAC
    // tests depend on the difference.
    c.sbr = -1;
    c.ps = -1;
    c.channels = channels;
    c.frame_length = 1024;
    return c;
}

// Makes a format from a configuration. The first factory argument is the object type plus 10, so
// LC (2) asks for 12, the value that GetFormatType reports for opened LC files. The result is null
// for a configuration the factory refuses.
OxFrameSizeInfoPtr aacFormat(OxMPEG4AudioConfig config)
{
    return OxFrameSizeInfo_Factory(static_cast<qint16>(config.object_type + 10), static_cast<qint16>(config.sample_rate),
                                   static_cast<qint16>(config.channels), config);
}

// Makes a silent source of count frames and takes a fragment over its whole length. The local
// source pointer goes away on return, and callers work with the fragment alone.
OxRepackInfoPtr silence(OxFrameSizeInfoPtr format, qint64 count)
{
    OxAudioFilePtr source = OxSetTotalSilentFrames_Factory(format, count);
    return source->GetSilentFragment(count);
}

// Makes an empty list by way of a temporary view. The view is gone after this statement, so the
// tests use the list without one.
OxRepackInfoPtrListPtr newAacList()
{
    return OxAudioFragmentList_Factory(QString("aac"))->GetRepackInfoPtrList();
}

// Runs f on every frame of the list in [from, to).
void forFrames(OxRepackInfoPtrListPtr list, qint64 from, qint64 to, const std::function<void(OxFrameListIterator&)>& f)
{
    // The iterator starts before the first frame, so MoveNext has to succeed once before frame 0
    // can be read. The range is half open: 40 to 41 visits frame 40 alone. The walk goes on to the
    // end of the list even after the range is done.
    OxFrameListIteratorPtr it = OxFrameListIterator_Factory(list);
    for (qint64 i = 0; it->MoveNext(); ++i)
        if (i >= from && i < to)
            f(*it);
}

// Asks ffprobe for one entry of the first audio stream. The path stands in single quotes for the
// shell, so it must not contain one itself.
std::string probe(const std::string& entry, const std::string& path)
{
    std::string out = T::Run("ffprobe -v error -select_streams a:0 -show_entries " + entry + " -of csv=p=0 '" + path + "'");
    // The csv writer ends with a newline and may leave a trailing comma. Both are cut so that the
    // answer is the bare value.
    while (!out.empty() && (out.back() == '\n' || out.back() == ','))
        out.pop_back();
    return out;
}

// Root mean square of a range of interleaved samples. Positions count samples and not frames, so
// frames 10 to 50 of stereo are 10 * 1024 * 2 = 20480 to 102400.
double rms(const std::vector<float>& samples, size_t from, size_t to)
{
    double sum = 0;
    // A range past the end is shortened to the samples there are. If nothing remains, the return
    // below gives 0 instead of dividing by zero.
    to = std::min(to, samples.size());
    for (size_t i = from; i < to; ++i)
        sum += double(samples[i]) * samples[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

// The frames' MD5s of a fixture, computed once per program.
const std::vector<std::string>& fixtureHashes(const std::string& name)
{
    // A std::map keeps its elements in place when others are added, so callers may hold references
    // to the hashes of two fixtures at once. A vector or a rehashing container of values would not
    // promise that as plainly.
    static std::map<std::string, std::vector<std::string>> cache;
    auto it = cache.find(name);
    if (it == cache.end())
        it = cache.emplace(name, T::FrameHashes(T::Fixture(name))).first;
    return it->second;
}

// Cuts entries of the form size:md5 down to the size, so "10:ab" gives "10". The sizes stay text
// and are compared as text.
std::vector<std::string> sizesOf(const std::vector<std::string>& hashes)
{
    std::vector<std::string> sizes;
    for (const std::string& h : hashes)
        sizes.push_back(h.substr(0, h.find(':')));
    return sizes;
}

// Gives each test an empty temporary folder of its own, removed with its contents when the fixture
// object is destroyed. A fatal failure in SetUp keeps the test body from running without that
// folder.
class OxAACEngineTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    std::string out(const std::string& name) const { return m_dir.filePath(QString::fromStdString(name)).toStdString(); }
    // Hidden files are listed too, so a temporary file that a save leaves behind under a dot name
    // would show up in the comparisons.
    QStringList entries() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir m_dir;
};

// ------------------------------------------------------------------ opening

TEST_F(OxAACEngineTest, OpenCountsTheFramesFfprobeShows)
{
    const struct {
        const char* name;
        int rate;
        int channels;
    } cases[] = {
        {"lc_stereo_44100_128.aac", 44100, 2}, {"lc_stereo_44100_64.m4a", 44100, 2},
        {"lc_stereo_48000_192.m4a", 48000, 2}, {"lc_stereo_96000_256.aac", 96000, 2},
        {"lc_mono_22050_48.aac", 22050, 1},    {"lc_mono_8000_16.m4a", 8000, 1},
        {"long_stereo_44100.aac", 44100, 2},   {"cover.m4a", 44100, 2},
        {"id3.aac", 44100, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OxAudioFilePtr file = openAac(c.name);
        ASSERT_TRUE(file);
        // ffprobe counts the packets on its own, so a frame that the engine's scan skips or counts
        // twice makes the totals differ.
        EXPECT_EQ(file->GetTotalFrames(), static_cast<qint64>(T::ProbePackets(T::Fixture(c.name)).size()));
        OxFrameSizeInfoPtr format = file->GetFrameRepacker()->GetFramesSizeInfo();
        EXPECT_EQ(format->GetSampleRate(), c.rate);
        EXPECT_EQ(format->GetChannels(), c.channels);
        EXPECT_EQ(format->GetSamplesPerFrame(), 1024);
        // The object type of AAC LC, 2, plus 10.
        EXPECT_EQ(format->GetFormatType(), 12);
        // The repacker keeps the canonical path, with symbolic links resolved, so the fixture's
        // path has to be made canonical before the two can match.
        EXPECT_EQ(file->GetFrameRepacker()->fileName(), QFileInfo(fixture(c.name)).canonicalFilePath());

        OxRepackInfoPtrListPtr list = newAacList();
        // A count of -1 takes the frames from the start position to the end of the file, as the
        // equal totals on the next line confirm.
        list->Append(file->GetAudioFragment(0, -1, OxFragmentNormal));
        EXPECT_EQ(list->GetTotalFrames(), file->GetTotalFrames());
        // The type follows the audio and not the container: the .m4a fixtures in the table expect
        // "aac" as well.
        EXPECT_EQ(OxAudioType_Factory(list), "aac");
    }
}

TEST_F(OxAACEngineTest, FilesThatCannotBeOpened)
{
    // The first three inputs have an accepted extension but unusable content: text, six channels
    // and a codec other than AAC. They share this message. A missing file gives the system's
    // reason, and an extension outside the family gives an internal error.
    const QString notRecognized = "The file is not recognized as a supported AAC file format";
    const struct {
        QString path;
        QString error;
    } cases[] = {
        {fixture("text.aac"), notRecognized},
        {fixture("six_channels.aac"), notRecognized},
        {fixture("alac.m4a"), notRecognized},
        {fixture("missing.m4a"), "Failed to open AAC audio file: No such file or directory"},
        {fixture("material.wav"), "Internal error: unsupported file extension"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Starts as true so that the check after the call shows that a failed open clears the
        // flag.
        bool heaac = true;
        QString error;
        OxAudioFilePtr file = OxOpenAudioFile_Factory(c.path, heaac, error);
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(heaac);
        // A failed open has no frames (never the library's error code).
        if (file)
            EXPECT_EQ(file->GetTotalFrames(), 0);
    }
    // A failed open leaves nothing locked.
    EXPECT_TRUE(OxFile::openFiles().isEmpty());
}

TEST_F(OxAACEngineTest, ExtensionsInCapitalsOpen)
{
    // Just the file name is put in capitals, since the temporary folder's own path is
    // case-sensitive. The frame count is compared with that of the original, so that a file which
    // opens but yields no frames would fail.
    for (const char* name : {kAdts, kM4a}) {
        const QString upper = m_dir.filePath(QString(name).toUpper());
        ASSERT_TRUE(QFile::copy(fixture(name), upper));
        bool heaac = true;
        QString error;
        OxAudioFilePtr file = OxOpenAudioFile_Factory(upper, heaac, error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(file->GetTotalFrames(), openAac(name)->GetTotalFrames());
    }
}

TEST_F(OxAACEngineTest, StatusLine)
{
    OxAudioFragmentListPtr view = OxAudioFragmentList_Factory(QString("aac"));
    // A view without fragments has no status text.
    EXPECT_EQ(OxGetFileStatusMessage_Factory(view), QString());
    OxAudioFilePtr file = openAac(kAdts);
    // The fragment goes in through the list that the view hands out, and the view's status then
    // reflects it: both work on the same list.
    view->GetRepackInfoPtrList()->Append(file->GetAudioFragment(0, -1, OxFragmentNormal));
    // The file's own bit rate: its bytes over its duration.
    const qint64 frames = file->GetTotalFrames();
    // The size of the whole file, so the ADTS header in front of each frame counts towards the bit
    // rate.
    const qint64 bytes = QFileInfo(fixture(kAdts)).size();
    // Bits per frame divided by seconds per frame, in thousands and with the fraction cut off. By
    // the same sum a 10-byte frame gives 80 / (1024 / 44100) = 3445 bits per second, hence the 3
    // kbps expected of the silent list below.
    const int kbps = int(bytes * 8.0 / frames / (1024.0 / 44100) / 1000);
    const QString text = OxGetFileStatusMessage_Factory(view);
    // The prefix stops inside the seconds. It pins a duration below ten seconds but leaves the
    // remaining digits open.
    EXPECT_TRUE(text.startsWith(QString("AAC LC - %1 kbps - 44100 Hz - Stereo - 0:00:0").arg(kbps))) << text.toStdString();

    // 1000 silent frames of AAC LC stereo at 44100 Hz: 10 bytes each.
    OxAudioFragmentListPtr silent = OxAudioFragmentList_Factory(QString("aac"));
    silent->GetRepackInfoPtrList()->Append(silence(aacFormat(lcConfig()), 1000));
    // The duration is 1000 * 1024 / 44100 = 23.2199 seconds, shown rounded to two places.
    EXPECT_EQ(OxGetFileStatusMessage_Factory(silent), "AAC LC - 3 kbps - 44100 Hz - Stereo - 0:00:23.22");
}

// ----------------------------------------------- audio type and HE-AAC flag

TEST_F(OxAACEngineTest, AudioTypeAndHeAacFollowSbrAndPs)
{
    // By these rows, object types 2 and 5 are HE-AAC when sbr or ps is 1, while 0 and -1 both
    // count as not present. Types 1 and 4 are not HE-AAC even with such a flag set, yet they too
    // need the "m4a" type. Type 5 with neither flag stays "aac".
    const struct {
        int objectType;
        int sbr;
        int ps;
        bool heaac;
        const char* audioType;
    } cases[] = {
        {2, -1, -1, false, "aac"}, {2, 0, 0, false, "aac"}, {2, 1, 0, true, "m4a"}, {2, 0, 1, true, "m4a"},
        {2, -1, 1, true, "m4a"},   {5, 1, 1, true, "m4a"},  {5, 0, 0, false, "aac"}, {5, -1, -1, false, "aac"},
        {1, 1, 0, false, "m4a"},   {4, 0, 1, false, "m4a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "object type " << c.objectType << " sbr " << c.sbr << " ps " << c.ps);
        OxMPEG4AudioConfig config = lcConfig();
        config.object_type = c.objectType;
        config.sbr = c.sbr;
        config.ps = c.ps;
        OxFrameSizeInfoPtr format = aacFormat(config);
        ASSERT_TRUE(format);
        EXPECT_EQ(GetAACType_Factory(format)->object_type, c.objectType);
        // The cast to a reference throws if the factory made a format of another family, which
        // fails the test at this point.
        EXPECT_EQ(dynamic_cast<OxAACFrameSizeInfo&>(*format).IsHEAAC(), c.heaac);

        // The document's type: a plain LC fragment first, this one last.
        OxRepackInfoPtrListPtr list = newAacList();
        list->Append(silence(aacFormat(lcConfig()), 5));
        list->Append(openAac(kAdts)->GetAudioFragment(0, 10, OxFragmentNormal));
        list->Append(silence(format, 5));
        // Looking at the first fragment alone would answer "aac" in each row, so the rows that
        // expect "m4a" prove that later fragments count.
        EXPECT_EQ(OxAudioType_Factory(list), c.audioType);
    }
    // An empty list has no format to judge by and falls back to "aac".
    EXPECT_EQ(OxAudioType_Factory(newAacList()), "aac");
}

TEST_F(OxAACEngineTest, FactoriesChooseTheAacFamily)
{
    OxMPEG4AudioConfig config = lcConfig();
    // The first argument chooses the family. With 10 an AAC format comes back even though the rate
    // and channel arguments are 0.
    EXPECT_TRUE(dynamic_cast<OxAACFrameSizeInfo*>(OxFrameSizeInfo_Factory(10, 0, 0, config).get()));
    OxAudioFragmentListPtr view = OxAudioFragmentList_Factory(QString("m4a"));
    ASSERT_TRUE(view);
    EXPECT_EQ(OxAudioType_Factory(view->GetRepackInfoPtrList()), "aac");
    // The type name is matched by case, unlike a file's extension, which opens in capitals as
    // well.
    EXPECT_FALSE(OxAudioFragmentList_Factory(QString("AAC")));

    OxRepackInfoPtr fragment = openAac(kM4a)->GetAudioFragment(0, 10, OxFragmentNormal);
    // The next three lines reach the same type by different ways: a list made from one fragment,
    // the list taken from a view, and a view made from a fragment.
    EXPECT_EQ(OxAudioType_Factory(OxRepackInfoPtrListPtr_Factory(fragment)), "aac");
    EXPECT_EQ(OxAudioType_Factory(OxRepackInfoPtrListPtr_Factory(view)), "aac");
    EXPECT_EQ(OxAudioType_Factory(OxAudioFragmentList_Factory(fragment)->GetRepackInfoPtrList()), "aac");
    EXPECT_EQ(CalcNewFrameSizes_Factory(view->GetRepackInfoPtrList(), false), 0);

    // Formats read from damaged projects give no format.
    OxMPEG4AudioConfig broken = lcConfig();
    broken.channels = 6;
    EXPECT_FALSE(aacFormat(broken));
    // Starts again from a good configuration, so that the frame length is the one thing wrong in
    // the second refusal.
    broken = lcConfig();
    broken.frame_length = 0;
    EXPECT_FALSE(aacFormat(broken));
}

// ------------------------------------------------------- fragments and lists

TEST_F(OxAACEngineTest, CompatibilityOfSources)
{
    // Each change starts from the list's own format and alters one property, with related fields
    // kept in step: the rate with its index, and the channel count with its layout. An unknown SBR
    // state (-1) passes, but an extension object type of 5 announces SBR and so conflicts with a
    // list that says it has none.
    const struct {
        const char* what;
        std::function<void(OxMPEG4AudioConfig&)> change;
        bool compatible;
    } cases[] = {
        {"the same", [](OxMPEG4AudioConfig&) {}, true},
        {"48000 Hz", [](OxMPEG4AudioConfig& c) { c.sample_rate = 48000, c.sampling_index = 3; }, false},
        {"mono", [](OxMPEG4AudioConfig& c) { c.channels = c.chan_config = 1; }, false},
        {"PS where the list has none", [](OxMPEG4AudioConfig& c) { c.ps = 1; }, false},
        {"SBR not known", [](OxMPEG4AudioConfig& c) { c.sbr = -1; }, true},
        {"SBR announced, the list says none", [](OxMPEG4AudioConfig& c) { c.ext_object_type = 5, c.sbr = -1; }, false},
        {"another object type", [](OxMPEG4AudioConfig& c) { c.object_type = 5; }, false},
    };
    OxMPEG4AudioConfig own = lcConfig();
    // The list states outright that it has no SBR and no PS. With the default of -1 the rows that
    // add them would have no stated absence to conflict with.
    own.sbr = 0;
    own.ps = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OxRepackInfoPtrListPtr list = newAacList();
        list->Append(silence(aacFormat(own), 3));
        // A fresh copy for each row, so that one row's change does not carry over to the next.
        OxMPEG4AudioConfig other = own;
        c.change(other);
        EXPECT_EQ(list->IsCompatibleFragment(aacFormat(other)), c.compatible);
    }
    OxMPEG4AudioConfig none = {};
    // An empty list has nothing to match, so it accepts an AAC format of another rate and layout.
    // The next line shows that this does not extend to a request with format type 0.
    EXPECT_TRUE(newAacList()->IsCompatibleFragment(aacFormat(lcConfig(48000, 3, 1))));
    EXPECT_FALSE(newAacList()->IsCompatibleFragment(OxFrameSizeInfo_Factory(0, 0, 3, none)));
    // Both containers of one rate and layout join.
    OxRepackInfoPtrListPtr list = newAacList();
    list->Append(openAac(kAdts)->GetAudioFragment(0, 10, OxFragmentNormal));
    EXPECT_TRUE(list->IsCompatibleFragment(openAac(kM4a)->GetFrameRepacker()->GetFramesSizeInfo()));
}

TEST_F(OxAACEngineTest, ChangeRecordsFollowEdits)
{
    OxAudioFilePtr file = openAac(kAdts);
    // Frame numbers on a fragment count from its own start: index 0 here is frame 100 of the file.
    OxRepackInfoPtr fragment = file->GetAudioFragment(100, 10, OxFragmentNormal);
    // The level is kept for comparison, because a gain change moves the reported level by the same
    // number of steps. It has to be above 0 so that it cannot be mistaken for the negative values
    // that mark silence below.
    const qint16 level = fragment->GetPowerLevel(0);
    EXPECT_GT(level, 0);
    fragment->SetGainChange(0, -3);
    EXPECT_EQ(fragment->GetPowerLevel(0), level - 3);
    fragment->SetMakeSilent(1, true);
    // A source frame that was made silent reports -1, while a frame of a silent source reports -3
    // further down. The level thus tells the two kinds of silence apart.
    EXPECT_EQ(fragment->GetPowerLevel(1), -1);
    EXPECT_EQ(fragment->GetPreFrames(), 0);

    OxRepackInfoPtr quiet = silence(file->GetFrameRepacker()->GetFramesSizeInfo(), 5);
    // A silent source has no file behind it, so its name is empty.
    EXPECT_EQ(quiet->GetAudioFilename(), QString());
    EXPECT_EQ(quiet->GetPowerLevel(4), -3);
    EXPECT_TRUE(quiet->GetMakeSilent(4));

    OxRepackInfoPtrListPtr list = newAacList();
    list->Append(file->GetAudioFragment(0, 100, OxFragmentNormal));
    list->Append(quiet);
    // Iterator and fragment see the same records.
    forFrames(list, 40, 41, [](OxFrameListIterator& it) {
        // A frame from a file can still be made silent. The frames of the silent fragment, checked
        // below, already carry the flag and answer false here.
        EXPECT_TRUE(it.GetCurrentCanMakeSilent());
        it.IncCurrentGainChange(-3);
    });
    // SetGainChange takes the position within the fragment. The iterator's position 60 serves for
    // it because this fragment is the first in the list.
    forFrames(list, 60, 61, [](OxFrameListIterator& it) { it.GetRepackInfo()->SetGainChange(60, 5); });
    forFrames(list, 60, 61, [](OxFrameListIterator& it) { EXPECT_EQ(it.GetCurrentGainChange(), 5); });
    forFrames(list, 100, 105, [](OxFrameListIterator& it) {
        EXPECT_FALSE(it.GetCurrentCanMakeSilent());
        EXPECT_TRUE(it.GetCurrentMakeSilentFlag());
    });
    EXPECT_EQ(list->GetStdList()->front()->GetGainChange(40), -3);

    // Splitting and joining again keeps the records of both halves.
    list->Insert(50, silence(file->GetFrameRepacker()->GetFramesSizeInfo(), 7));
    // Inserting at 50 splits the fragment of 100 frames, which gives 50, 7 and 50 frames and then
    // the 5 silent ones at the end.
    ASSERT_EQ(list->GetStdList()->size(), 4u);
    list->Delete(50, 7);
    // With the inserted frames gone, the two halves are neighbours in the same source again and
    // become one fragment of 100, followed by the 5 silent frames. The changes at 40 and 60 lie on
    // either side of the split, so both halves are covered.
    ASSERT_EQ(list->GetStdList()->size(), 2u);
    OxRepackInfoPtr joined = list->GetStdList()->front();
    EXPECT_EQ(joined->GetNumFrames(), 100);
    EXPECT_EQ(joined->GetGainChange(40), -3);
    EXPECT_EQ(joined->GetGainChange(60), 5);
    // A fragment of the same source found again shares its table.
    OxRepackInfoPtr again = list->FindAudioFileFragment(joined->GetAudioFilename(), 200, 10);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetFrameRepacker(), joined->GetFrameRepacker());
    // The request starts 5 frames before the end and asks for 10. A range that runs past the
    // source gives no fragment, not a shortened one.
    EXPECT_FALSE(list->FindAudioFileFragment(joined->GetAudioFilename(), file->GetTotalFrames() - 5, 10));
}

// --------------------------------------------------------------- exporting

// What one output frame must be: a copy of a source frame, a copy with its
// gain changed, or the silent frame.
struct Expected {
    // Copy demands the same bytes as the source frame, Gained demands different ones, and Silent
    // demands the size of a silent frame.
    enum Kind { Copy, Gained, Silent } kind;
    // The index into the opened sources. It is -1 for silence, which must therefore be handled
    // before the index is used.
    int source;
    // The frame's number in its source file, not its position in the export, which is the position
    // in the layout.
    qint64 frame;
};

using Layout = std::vector<Expected>;

// Appends count expected frames with rising source positions: a run from 150 describes frames 150,
// 151 and so on. For silence the start has no effect.
void addRun(Layout& layout, Expected::Kind kind, int source, qint64 start, qint64 count)
{
    for (qint64 i = 0; i < count; ++i)
        layout.push_back({kind, source, start + i});
}

// A named edit together with its expected result. The build function appends to the layout, so it
// has to be given an empty one, and it makes a new list at each call.
struct ExportCase {
    const char* name;
    // Builds the list from the sources (0 and 1) and the expected frames.
    std::function<OxRepackInfoPtrListPtr(std::vector<OxAudioFilePtr>&, Layout&)> build;
};

// The functions capture nothing and receive the opened sources as an argument. The table can thus
// be built before main runs, while no file is opened until a test asks for it.
const ExportCase kExportCases[] = {
    {"cut",
     [](std::vector<OxAudioFilePtr>& s, Layout& layout) {
         OxRepackInfoPtrListPtr list = newAacList();
         list->Append(s[0]->GetAudioFragment(0, -1, OxFragmentNormal));
         // The arguments are start and count: frames 100 to 149 go, so what follows frame 99 is
         // frame 150 of the source.
         list->Delete(100, 50);
         addRun(layout, Expected::Copy, 0, 0, 100);
         addRun(layout, Expected::Copy, 0, 150, s[0]->GetTotalFrames() - 150);
         return list;
     }},
    {"join",
     [](std::vector<OxAudioFilePtr>& s, Layout& layout) {
         OxRepackInfoPtrListPtr list = newAacList();
         list->Append(s[0]->GetAudioFragment(0, 100, OxFragmentNormal));
         list->Append(s[1]->GetAudioFragment(50, 100, OxFragmentNormal));
         // This goes back to the first source after frames of the second, so the export has to
         // switch between two open files and return.
         list->Append(s[0]->GetAudioFragment(200, -1, OxFragmentNormal));
         addRun(layout, Expected::Copy, 0, 0, 100);
         addRun(layout, Expected::Copy, 1, 50, 100);
         addRun(layout, Expected::Copy, 0, 200, s[0]->GetTotalFrames() - 200);
         return list;
     }},
    {"insert silence",
     [](std::vector<OxAudioFilePtr>& s, Layout& layout) {
         OxRepackInfoPtrListPtr list = newAacList();
         list->Append(s[0]->GetAudioFragment(0, -1, OxFragmentNormal));
         // Longer than the first source, so that no source could stand in for it.
         const qint64 n = s[0]->GetTotalFrames() + 20;
         list->Insert(100, silence(s[0]->GetFrameRepacker()->GetFramesSizeInfo(), n));
         addRun(layout, Expected::Copy, 0, 0, 100);
         addRun(layout, Expected::Silent, -1, 0, n);
         addRun(layout, Expected::Copy, 0, 100, s[0]->GetTotalFrames() - 100);
         return list;
     }},
    {"silence first",
     [](std::vector<OxAudioFilePtr>& s, Layout& layout) {
         OxRepackInfoPtrListPtr list = newAacList();
         // The first fragment has no file behind it, so whatever the container needs at its start
         // has to come from the format or from a later fragment.
         list->Append(silence(s[0]->GetFrameRepacker()->GetFramesSizeInfo(), 30));
         list->Append(s[1]->GetAudioFragment(10, 50, OxFragmentNormal));
         addRun(layout, Expected::Silent, -1, 0, 30);
         addRun(layout, Expected::Copy, 1, 10, 50);
         return list;
     }},
    {"gain",
     [](std::vector<OxAudioFilePtr>& s, Layout& layout) {
         OxRepackInfoPtrListPtr list = newAacList();
         list->Append(s[0]->GetAudioFragment(0, -1, OxFragmentNormal));
         // Four steps double the amplitude. The layout asks only that the bytes change, and the
         // level itself is measured in GainScalesTheDecodedLevel.
         forFrames(list, 100, 200, [](OxFrameListIterator& it) { it.IncCurrentGainChange(4); });
         addRun(layout, Expected::Copy, 0, 0, 100);
         addRun(layout, Expected::Gained, 0, 100, 100);
         addRun(layout, Expected::Copy, 0, 200, s[0]->GetTotalFrames() - 200);
         return list;
     }},
    {"make silent",
     [](std::vector<OxAudioFilePtr>& s, Layout& layout) {
         OxRepackInfoPtrListPtr list = newAacList();
         list->Append(s[0]->GetAudioFragment(0, -1, OxFragmentNormal));
         // Frames 100 to 149 still belong to the source fragment but are written as silent frames,
         // so the total stays the same.
         forFrames(list, 100, 150, [](OxFrameListIterator& it) { it.SetCurrentMakeSilentFlag(true); });
         addRun(layout, Expected::Copy, 0, 0, 100);
         addRun(layout, Expected::Silent, -1, 0, 50);
         addRun(layout, Expected::Copy, 0, 150, s[0]->GetTotalFrames() - 150);
         return list;
     }},
    {"selection",
     [](std::vector<OxAudioFilePtr>& s, Layout& layout) {
         OxRepackInfoPtrListPtr list = newAacList();
         list->Append(s[0]->GetAudioFragment(0, -1, OxFragmentNormal));
         list->Append(s[1]->GetAudioFragment(0, -1, OxFragmentNormal));
         addRun(layout, Expected::Copy, 0, 200, s[0]->GetTotalFrames() - 200);
         addRun(layout, Expected::Copy, 1, 0, 40);
         // The selection crosses the join. With N frames in the first source it takes N - 200 from
         // there and the first 40 of the second. The result is a list of its own, which is
         // exported in place of the full one.
         return list->Select(200, s[0]->GetTotalFrames() - 200 + 40);
     }},
};

// Each case with the first source in either container, written as ADTS and
// as m4a.
TEST_F(OxAACEngineTest, ExportsDecodeAndKeepUnchangedFramesBitExact)
{
    // Both orders of the same two files, so that each edit is tried with an ADTS source first and
    // with an MP4 source first.
    const std::vector<std::vector<const char*>> sourceSets = {{kAdts, kM4a}, {kM4a, kAdts}};
    for (const ExportCase& c : kExportCases) {
        for (const auto& names : sourceSets) {
            for (const char* extension : {".aac", ".m4a"}) {
                SCOPED_TRACE(testing::Message() << c.name << " from " << names[0] << " to " << extension);
                // The sources are opened anew in each pass, so no changes from an earlier case
                // remain on their frames.
                std::vector<OxAudioFilePtr> sources = {openAac(names[0]), openAac(names[1])};
                Layout layout;
                OxRepackInfoPtrListPtr list = c.build(sources, layout);
                const std::string path = out(std::string("export") + extension);
                // An empty string means success. The extension of the path decides the container.
                ASSERT_EQ(OxWriteHeaderAndFrames_Factory(list, QString::fromStdString(path)), QString());

                std::string errors;
                int channels = 0;
                const std::vector<float> pcm = T::Decode(path, &channels, &errors);
                EXPECT_EQ(errors, "");
                EXPECT_EQ(channels, 2);
                EXPECT_FALSE(pcm.empty());

                const std::vector<std::string> written = T::FrameHashes(path);
                // This must hold before the loop below, which reads the written frames by their
                // index in the layout.
                ASSERT_EQ(written.size(), layout.size());
                EXPECT_EQ(T::ProbePackets(path).size(), layout.size());
                const std::vector<std::string>* source[2] = {&fixtureHashes(names[0]), &fixtureHashes(names[1])};
                for (size_t i = 0; i < layout.size(); ++i) {
                    const Expected& e = layout[i];
                    if (e.kind == Expected::Silent) {
                        // The size of a silent stereo frame. Both source files are stereo, so this
                        // holds for each case.
                        EXPECT_EQ(sizesOf({written[i]})[0], "10") << "frame " << i;
                        continue;
                    }
                    const std::string& original = (*source[e.source])[e.frame];
                    if (e.kind == Expected::Copy)
                        EXPECT_EQ(written[i], original) << "frame " << i;
                    else
                        EXPECT_NE(written[i], original) << "frame " << i;
                }
                if (std::string(extension) == ".m4a")
                    EXPECT_NEAR(std::stod(probe("stream=duration", path)), layout.size() * 1024.0 / 44100, 1e-5);
                // Nothing is left beside the export, and only the sources stay open.
                EXPECT_EQ(entries(), QStringList{QString("export") + extension});
                // The same name is used again in later passes, and the check of the folder's
                // contents expects one file at a time.
                QFile::remove(QString::fromStdString(path));
                EXPECT_EQ(OxFile::openFiles().size(), 2);
            }
        }
    }
}

TEST_F(OxAACEngineTest, GainScalesTheDecodedLevel)
{
    const struct {
        int steps;
    } cases[] = {{4}, {-4}, {2}, {-6}};
    for (const char* name : {kAdts, kM4a}) {
        OxAudioFilePtr file = openAac(name);
        for (const char* extension : {".aac", ".m4a"}) {
            // The reference is an unchanged export to the same container, not the source itself.
            // Both decodes then have the same start and length, and samples can be compared by
            // position.
            OxRepackInfoPtrListPtr plain = newAacList();
            plain->Append(file->GetAudioFragment(0, -1, OxFragmentNormal));
            const std::string plainPath = out(std::string("plain") + extension);
            ASSERT_EQ(OxWriteHeaderAndFrames_Factory(plain, QString::fromStdString(plainPath)), QString());
            int channels = 0;
            const std::vector<float> reference = T::Decode(plainPath, &channels);
            for (const auto& c : cases) {
                SCOPED_TRACE(testing::Message() << name << " to " << extension << ", " << c.steps << " steps");
                OxRepackInfoPtrListPtr list = newAacList();
                list->Append(file->GetAudioFragment(0, -1, OxFragmentNormal));
                forFrames(list, 100, 200, [&](OxFrameListIterator& it) { it.IncCurrentGainChange(c.steps); });
                const std::string path = out(std::string("gained") + extension);
                ASSERT_EQ(OxWriteHeaderAndFrames_Factory(list, QString::fromStdString(path)), QString());
                const std::vector<float> gained = T::Decode(path, &channels);
                // The levels below are taken at the same positions of both decodes, which makes
                // sense only if they are equally long.
                ASSERT_EQ(gained.size(), reference.size());
                // Away from the edges, where the frames overlap their neighbours.
                const size_t from = 110 * 1024 * channels, to = 190 * 1024 * channels;
                // One step is a factor of 2^(1/4), about 1.19. The expected ratios are therefore
                // 2.0 for 4 steps, 0.5 for -4, 1.41 for 2 and 0.354 for -6.
                EXPECT_NEAR(rms(gained, from, to) / rms(reference, from, to), std::pow(2.0, c.steps / 4.0), 0.02);
                // The first 90 frames lie before the changed range and must decode as in the
                // reference.
                EXPECT_NEAR(rms(gained, 0, 90 * 1024 * channels), rms(reference, 0, 90 * 1024 * channels), 1e-6);
            }
        }
    }
}

// Silence inserted and frames made silent, in the channel count of the
// document: 4-byte frames for mono, 10-byte ones for stereo.
TEST_F(OxAACEngineTest, SilenceDecodesToSilence)
{
    const struct {
        const char* name;
        const char* silentSize;
    } cases[] = {{kAdts, "10"}, {"lc_mono_22050_48.aac", "4"}, {"lc_mono_24000_40.m4a", "4"}};
    for (const auto& c : cases) {
        for (const char* extension : {".aac", ".m4a"}) {
            SCOPED_TRACE(testing::Message() << c.name << " to " << extension);
            OxAudioFilePtr file = openAac(c.name);
            OxRepackInfoPtrListPtr list = newAacList();
            list->Append(file->GetAudioFragment(0, 60, OxFragmentNormal));
            list->Append(silence(file->GetFrameRepacker()->GetFramesSizeInfo(), 30));
            // The rest of the source resumes at its frame 60, which is now frame 90 of the list,
            // behind the 30 inserted frames.
            list->Append(file->GetAudioFragment(60, -1, OxFragmentNormal));
            // Positions are those of the list, so frames 110 to 129 are frames 80 to 99 of the
            // source.
            forFrames(list, 110, 130, [](OxFrameListIterator& it) { it.SetCurrentMakeSilentFlag(true); });
            const std::string path = out(std::string("silenced") + extension);
            ASSERT_EQ(OxWriteHeaderAndFrames_Factory(list, QString::fromStdString(path)), QString());

            const std::vector<std::string> sizes = sizesOf(T::FrameHashes(path));
            ASSERT_EQ(sizes.size(), static_cast<size_t>(list->GetTotalFrames()));
            // The first and last frame of each silent run: 60 to 89 were inserted and 110 to 129
            // were made silent.
            for (size_t i : {60, 89, 110, 129})
                EXPECT_EQ(sizes[i], c.silentSize) << "frame " << i;
            std::string errors;
            int channels = 0;
            const std::vector<float> pcm = T::Decode(path, &channels, &errors);
            EXPECT_EQ(errors, "");
            const size_t frame = 1024 * channels;
            // Three frames are left out at either end of the run, because neighbouring AAC frames
            // overlap and sound from next to the silence reaches into it.
            EXPECT_LT(rms(pcm, 63 * frame, 87 * frame), 1e-4);
            EXPECT_LT(rms(pcm, 113 * frame, 127 * frame), 1e-4);
            // The audio before the silence must be heard, or an export that is silent throughout
            // would pass.
            EXPECT_GT(rms(pcm, 10 * frame, 50 * frame), 0.01);
        }
    }
}

TEST_F(OxAACEngineTest, InterruptedScanDoesNotOpen)
{
    // One semaphore tells that the thread is running, since QThread ignores an interruption
    // request made before that. The other holds the thread back until the request is in place, so
    // the scan meets it from the start and the outcome does not depend on timing.
    QSemaphore started, interrupted;
    QString error;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        started.release();
        interrupted.acquire();
        bool heaac = false;
        OxOpenAudioFile_Factory(fixture(kAdts), heaac, error);
    }));
    thread->start();
    started.acquire();
    thread->requestInterruption();
    interrupted.release();
    // The thread writes the error string, so it must have ended before the string is read here.
    thread->wait();
    // An interrupted scan gives the same message as unrecognized content.
    EXPECT_EQ(error, "The file is not recognized as a supported AAC file format");
}

TEST_F(OxAACEngineTest, RewritingAnEncodedFile)
{
    for (const char* extension : {".m4a", ".aac"}) {
        SCOPED_TRACE(extension);
        const std::string path = out(std::string("rewritten") + extension);
        EXPECT_EQ(OxAACRepackInfoPtrList::CopyAACtoM4AFileHeaderAndFrames(fixture(kAdts), QString::fromStdString(path)),
                  QString());
        // Compares the raw frames, which must come through bit for bit whichever extension the
        // target has.
        EXPECT_EQ(T::FrameHashes(path), fixtureHashes(kAdts));
    }
    const QString notAac = fixture("text.aac");
    // The message names the source and adds the reason from the failed open. No target may appear,
    // as the check that follows shows.
    EXPECT_EQ(OxAACRepackInfoPtrList::CopyAACtoM4AFileHeaderAndFrames(notAac, m_dir.filePath("x.m4a")),
              "Failed to open source AAC file: " + notAac
                  + ", Error: The file is not recognized as a supported AAC file format");
    EXPECT_FALSE(QFile::exists(m_dir.filePath("x.m4a")));
}

// ---------------------------------------------------------------- failures

// A file-size limit, lifted before anything else runs, since child
// processes would inherit it.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        // A copy of the old limits with just the soft one lowered. The hard limit stays, so an
        // ordinary process can raise the soft one again in the destructor.
        struct rlimit limit = m_old;
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        // By default this signal ends the process. When it is ignored, a write past the limit
        // fails with "File too large", the reason the tests expect, so this has to come before the
        // limit is set.
        signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_old); }

private:
    struct rlimit m_old;
};

TEST_F(OxAACEngineTest, FailedSavesReportAndKeepTheTarget)
{
    OxAudioFilePtr source = openAac("long_stereo_44100.aac");
    const auto wholeSource = [&] {
        OxRepackInfoPtrListPtr list = newAacList();
        list->Append(source->GetAudioFragment(0, -1, OxFragmentNormal));
        return list;
    };
    // The full size of each container's export, to fail just before its end.
    qint64 fullSize[2] = {};
    // Index 0 is ADTS and 1 is MP4, and the table below uses them in that order. The files are
    // removed because the checks later expect the target to be alone in the folder.
    for (int i = 0; i < 2; ++i) {
        const QString path = m_dir.filePath(i ? "full.m4a" : "full.aac");
        ASSERT_EQ(OxWriteHeaderAndFrames_Factory(wholeSource(), path), QString());
        fullSize[i] = QFileInfo(path).size();
        QFile::remove(path);
    }

    // A disk the exports do not fit on.
    SmallFileSystem disk(64);
    // Without root the mount fails and is reported once here. The two rows for the full disk are
    // then skipped and the others still run.
    EXPECT_TRUE(disk.isMounted()) << "a full disk needs root: " << disk.errorString().toStdString();
    // The ends of these messages are the system's own texts. The %1 is replaced by the target's
    // path when the result is compared.
    const QString tooLarge = "Failed to write the file %1: File too large";
    const QString diskFull = "Failed to write the file %1: No space left on device";

    // A loader pointed at a path where no library exists. It stands in for the real one during a
    // single row.
    OxLibavLoad missing(m_dir.filePath("none/liboxlibavlib.so"));
    // A size limit of 0 means none. A limit of 65536 bytes stops the save while frames are being
    // written, and one of 100 bytes below the full size lets nearly everything through, so the
    // failure comes at the very end of the save.
    const struct {
        const char* what;
        const char* target;
        std::function<OxRepackInfoPtrListPtr()> list;
        qint64 sizeLimit;
        bool withoutLibrary;
        QString error; // %1: the target
        bool onFullDisk = false;
    } cases[] = {
        {"library unavailable", "out.m4a",
         [] {
             OxRepackInfoPtrListPtr list = newAacList();
             list->Append(silence(aacFormat(lcConfig()), 10));
             return list;
         },
         0, true, "The AAC library is not available."},
        {"empty list", "out.m4a", [] { return newAacList(); }, 0, false, "There is no audio to write."},
        {"no AAC container for the extension", "out.mp3", wholeSource, 0, false,
         "AAC audio can only be saved as an .aac, .m4a, .m4b, .m4r or .mp4 file."},
        {"file-size limit while writing ADTS frames", "out.aac", wholeSource, 65536, false, tooLarge},
        {"file-size limit while writing m4a frames", "out.m4a", wholeSource, 65536, false, tooLarge},
        {"file-size limit at the end of ADTS", "out.aac", wholeSource, fullSize[0] - 100, false, tooLarge},
        {"file-size limit at the end of m4a", "out.m4a", wholeSource, fullSize[1] - 100, false, tooLarge},
        {"full disk while writing ADTS frames", "out.aac", wholeSource, 0, false, diskFull, true},
        {"full disk while writing m4a frames", "out.m4a", wholeSource, 0, false, diskFull, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.onFullDisk && !disk.isMounted())
            continue;
        const QDir folder(c.onFullDisk ? disk.path() : m_dir.path());
        const QString target = folder.filePath(c.target);
        {
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            // The old content that a failed save must leave alone. The block closes the file
            // before the save begins, so the text is on disk by then.
            old.write("keep me");
        }
        OxRepackInfoPtrListPtr list = c.list();
        // The global loader is remembered and exchanged after the list has been built, so the save
        // itself is what meets the absent library.
        OxLibavLoad* const loader = gp_OxLibavLoad;
        if (c.withoutLibrary)
            gp_OxLibavLoad = &missing;
        QString error;
        {
            // The limit applies to the whole process, so it lives just as long as the save. A size
            // limit of 0 creates no object and changes nothing.
            std::unique_ptr<FileSizeLimit> limit(c.sizeLimit ? new FileSizeLimit(c.sizeLimit) : nullptr);
            error = OxWriteHeaderAndFrames_Factory(list, target);
        }
        // Put back before the checks: a fatal assertion below leaves the test at once, and later
        // tests would go on with the wrong loader.
        gp_OxLibavLoad = loader;
        EXPECT_EQ(error, QString(c.error).replace("%1", target));
        QFile kept(target);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("keep me"));
        // Nothing but the old target may remain, so a partly written temporary file has to be
        // gone, even a hidden one.
        EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden), QStringList{c.target});
        QFile::remove(target);
        // A failed save must let go of the target and keep the source open, since the remaining
        // rows still read from it.
        EXPECT_EQ(OxFile::openFiles(), QStringList{source->GetFrameRepacker()->fileName()});
    }
}

// A save that fails with room on the disk (a source cut short after it was
// opened) names the source: no system reason is made up for it.
TEST_F(OxAACEngineTest, AFailureOfTheSourceIsNoReasonOfTheSystem)
{
    // Works on a copy, because the file is cut short below and the fixture is shared with other
    // tests.
    const QString copy = m_dir.filePath("source.aac");
    ASSERT_TRUE(QFile::copy(fixture("long_stereo_44100.aac"), copy));
    bool heaac = false;
    QString error;
    OxAudioFilePtr file = OxOpenAudioFile_Factory(copy, heaac, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_GT(file->GetTotalFrames(), 1000);
    OxRepackInfoPtrListPtr list = newAacList();
    list->Append(file->GetAudioFragment(0, -1, OxFragmentNormal));
    // The list was built from the full file, so it still refers to frames beyond the 100000 bytes
    // that remain. The save finds out when it reads them. The path is encoded for the system call,
    // which takes bytes.
    ASSERT_EQ(::truncate(QFile::encodeName(copy).constData(), 100000), 0);
    for (const char* name : {"out.aac", "out.m4a"}) {
        SCOPED_TRACE(name);
        // Both containers must report the same reason: the source that changed, by its path, and
        // nothing about the target.
        EXPECT_EQ(OxWriteHeaderAndFrames_Factory(list, m_dir.filePath(name)),
                  "Failed to read the source audio frames: " + QDir::toNativeSeparators(copy)
                      + " was changed after it was opened.");
        EXPECT_EQ(entries(), QStringList{"source.aac"});
    }
}

TEST_F(OxAACEngineTest, SavingOverASourceIsRefused)
{
    const QString copy = m_dir.filePath("source.m4a");
    ASSERT_TRUE(QFile::copy(fixture(kM4a), copy));
    bool heaac = false;
    QString error;
    OxAudioFilePtr file = OxOpenAudioFile_Factory(copy, heaac, error);
    ASSERT_TRUE(error.isEmpty());
    OxRepackInfoPtrListPtr list = newAacList();
    list->Append(file->GetAudioFragment(0, 50, OxFragmentNormal));
    // The target is the very file the fragment reads from and it is still open, so the save is
    // refused before it can replace its own input.
    EXPECT_EQ(OxWriteHeaderAndFrames_Factory(list, copy), "The file is already in use and cannot be overwritten.");
    // The refusal must leave the source's frames as they were.
    EXPECT_EQ(T::FrameHashes(copy.toStdString()), fixtureHashes(kM4a));
    EXPECT_EQ(entries(), QStringList{"source.m4a"});
}

// ---------------------------------------------------------------- streaming

// Wraps raw AAC frames into ADTS so that ffmpeg can decode them.
void writeAdts(const std::string& path, const std::vector<QByteArray>& frames, int samplingIndex, int channels)
{
    QByteArray bytes;
    for (const QByteArray& frame : frames) {
        // The length field of ADTS counts the 7 header bytes too and has 13 bits, so a frame may
        // have at most 8191 - 7 = 8184 bytes.
        const int length = frame.size() + 7;
        // The profile field holds the object type less one, so LC is 1. The channel count and the
        // length are split over byte borders. For a 10-byte frame at index 4 with 2 channels the
        // length is 17, and the header is FF F1 50 80 02 3F FC.
        const unsigned char header[7] = {
            0xFF, 0xF1, static_cast<unsigned char>((1 << 6) | (samplingIndex << 2) | (channels >> 2)),
            static_cast<unsigned char>(((channels & 3) << 6) | (length >> 11)),
            static_cast<unsigned char>((length >> 3) & 0xFF), static_cast<unsigned char>(((length & 7) << 5) | 0x1F),
            0xFC};
        bytes.append(reinterpret_cast<const char*>(header), 7);
        bytes.append(frame);
    }
    T::WriteFile(path, reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size());
}

// With a buffer too small for a frame the stream answers -1 and keeps the
// frame, which the next read with room delivers.
std::vector<QByteArray> readStream(OxRepackInfoPtrListPtr list, qint64 bufferSize, bool tooSmallFirst = false)
{
    std::vector<QByteArray> frames;
    QIODevice* stream = OxRepackInfoPtrList::fopen("rb", list, 0);
    // A function that returns a value cannot use a fatal assertion, so a stream that did not open
    // is reported here and answered with an empty result.
    EXPECT_TRUE(stream);
    if (!stream)
        return frames;
    QByteArray buffer(static_cast<int>(bufferSize), 0);
    while (!OxRepackInfoPtrList::oxfeof(stream)) {
        if (tooSmallFirst) {
            // Four bytes are fewer than the 10 of a silent stereo frame, so a frame must be
            // refused with -1. A 0 is accepted as well, for a read that finds no more frames.
            const qint64 refused = OxRepackInfoPtrList::fread(buffer.data(), 1, 4, stream);
            EXPECT_TRUE(refused == -1 || refused == 0) << refused;
        }
        const qint64 n = OxRepackInfoPtrList::fread(buffer.data(), 1, bufferSize, stream);
        // One successful read delivers one whole frame, so its return value is the frame's size. A
        // result of 0 or -1 adds nothing.
        if (n > 0)
            frames.push_back(buffer.left(static_cast<int>(n)));
    }
    // After the end a further read answers 0, not the -1 that stands for a buffer too small.
    EXPECT_EQ(OxRepackInfoPtrList::fread(buffer.data(), 1, bufferSize, stream), 0);
    OxRepackInfoPtrList::fclose(stream);
    return frames;
}

// Builds the same size:md5 text that the fixture hashes have, so frames from the stream can be
// compared with them directly.
std::string md5(const QByteArray& frame)
{
    return std::to_string(frame.size()) + ":"
        + QCryptographicHash::hash(frame, QCryptographicHash::Md5).toHex().toStdString();
}

TEST_F(OxAACEngineTest, StreamDeliversRawFramesThatDecode)
{
    std::vector<OxAudioFilePtr> sources = {openAac(kAdts), openAac(kM4a)};
    const std::vector<std::string>* hashes[2] = {&fixtureHashes(kAdts), &fixtureHashes(kM4a)};
    const struct {
        const char* what;
        std::function<OxRepackInfoPtrListPtr(Layout&)> build;
    } cases[] = {
        {"two sources, silence and gain",
         [&](Layout& layout) {
             OxRepackInfoPtrListPtr list = newAacList();
             list->Append(sources[0]->GetAudioFragment(0, 100, OxFragmentNormal));
             // A long run of silence between two files, so the stream has to pass from one source
             // to none and then on to another.
             list->Append(silence(sources[0]->GetFrameRepacker()->GetFramesSizeInfo(), 300));
             list->Append(sources[1]->GetAudioFragment(50, 100, OxFragmentNormal));
             // Frames 10 to 19 get the gain. The layout divides the first 100 frames into 10, 10
             // and 80 to match.
             forFrames(list, 10, 20, [](OxFrameListIterator& it) { it.IncCurrentGainChange(2); });
             addRun(layout, Expected::Copy, 0, 0, 10);
             addRun(layout, Expected::Gained, 0, 10, 10);
             addRun(layout, Expected::Copy, 0, 20, 80);
             addRun(layout, Expected::Silent, -1, 0, 300);
             addRun(layout, Expected::Copy, 1, 50, 100);
             return list;
         }},
        {"silence first",
         [&](Layout& layout) {
             OxRepackInfoPtrListPtr list = newAacList();
             list->Append(silence(sources[0]->GetFrameRepacker()->GetFramesSizeInfo(), 20));
             list->Append(sources[1]->GetAudioFragment(0, 30, OxFragmentNormal));
             addRun(layout, Expected::Silent, -1, 0, 20);
             addRun(layout, Expected::Copy, 1, 0, 30);
             return list;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Layout layout;
        // The build call fills the layout while the argument is evaluated, so the layout is
        // complete when the sizes are compared next. The buffer of 8192 bytes holds more than an
        // ADTS length field can express.
        const std::vector<QByteArray> frames = readStream(c.build(layout), 8192);
        ASSERT_EQ(frames.size(), layout.size());
        for (size_t i = 0; i < layout.size(); ++i) {
            const Expected& e = layout[i];
            if (e.kind == Expected::Silent)
                EXPECT_EQ(frames[i].size(), 10) << "frame " << i;
            else if (e.kind == Expected::Copy)
                EXPECT_EQ(md5(frames[i]), (*hashes[e.source])[e.frame]) << "frame " << i;
            else
                EXPECT_NE(md5(frames[i]), (*hashes[e.source])[e.frame]) << "frame " << i;
        }
        const std::string path = out("stream.aac");
        // Index 4 and 2 channels describe both sources, 44100 Hz stereo. The raw frames do not
        // carry this themselves, so it must be given here.
        writeAdts(path, frames, 4, 2);
        std::string errors;
        int channels = 0;
        const std::vector<float> pcm = T::Decode(path, &channels, &errors);
        EXPECT_EQ(errors, "");
        // Each frame has to decode to 1024 samples in each of the two channels, so a frame that
        // the decoder drops shows in the total.
        EXPECT_EQ(pcm.size(), layout.size() * 1024 * 2);
    }
}

TEST_F(OxAACEngineTest, TooSmallABufferLosesNothing)
{
    OxRepackInfoPtrListPtr list = newAacList();
    // The opened file is a temporary here. The fragment must keep what it needs of its source for
    // the reads below.
    list->Append(openAac(kAdts)->GetAudioFragment(0, 50, OxFragmentNormal));
    list->Append(openAac(kM4a)->GetAudioFragment(0, 50, OxFragmentNormal));
    // Gives the second fragment's frame 3, which is frame 53 of the list, a gain change. The
    // refused reads are thereby tried on a changed frame as well as on plain copies.
    list->GetStdList()->back()->SetGainChange(3, 4);
    const std::vector<QByteArray> plain = readStream(list, 8192);
    EXPECT_EQ(plain.size(), 100u);
    // The second pass asks with 4 bytes before each proper read. Equal results mean that a refusal
    // neither skips a frame nor applies the gain twice.
    EXPECT_EQ(readStream(list, 8192, true), plain);
}

} // namespace
