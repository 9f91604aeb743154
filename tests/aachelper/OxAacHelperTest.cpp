// The helper library through its C interface, checked against ffprobe and
// ffmpeg: scan results, bit-exact copies, windows, gain changes, silence,
// memory output, failures.
#include "OxAacTestTools.h"
#include "oxlibavlib.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/error.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

using T = OxAacTestTools;

namespace {

// Owns one scan. The destructor closes the handle whatever count came back, because a failed scan
// still returns a handle. Copying is deleted, since two copies would close the same handle twice.
// The records are read only while the Scan is alive.
struct Scan {
    explicit Scan(const std::string& path, int (*cancel)(void) = nullptr)
    {
        handle = find_aac_gains_offsets2(path.c_str(), &records, &config, &count, cancel);
    }
    ~Scan() { close_aac_handle(handle); }
    Scan(const Scan&) = delete;
    Scan& operator=(const Scan&) = delete;

    // end_offset is a running total, so a frame's size is the difference to the record before it,
    // and the first record counts from 0. End offsets 300 and 700 give sizes 300 and 400. A
    // negative count, as a failed scan gives, skips the loop and returns an empty list.
    std::vector<int> Sizes() const
    {
        std::vector<int> sizes;
        for (long long i = 0; i < count; ++i)
            sizes.push_back(records[i].end_offset - (i ? records[i - 1].end_offset : 0));
        return sizes;
    }

    void* handle = nullptr;
    OxFindAacGainsBitrate_s* records = nullptr;
    OxMPEG4AudioConfig config{};
    // Number of records. The tests below expect 0 for a cancelled scan or a six channel file, and
    // a negative value for a file that cannot be read as AAC.
    long long count = 0;
};

// One run of frames to write: start is a frame index in the source, and a count of -1 means up to
// the source's end. The gain is in steps of a factor 2^(1/4). It stays an aggregate, so tests can
// leave out gain and silent. The Scan behind source must outlive the window.
struct Window {
    Scan* source;
    long long start;
    long long count;
    int gain = 0;
    bool silent = false;
};

// Writes the windows one after the other through the first source's handle,
// as the program saves an edit list; true when every call succeeded.
bool WriteWindows(const std::string& path, const std::vector<Window>& windows)
{
    void* writer = nullptr;
    bool ok = true;
    for (const Window& w : windows) {
        // The first call passes the source's own handle as the writer, and later calls pass the
        // writer returned before, so all windows go into one output. The config is always the
        // first window's, so every source has to share its stream format.
        void* result = init_aac_write_next_file_frames(writer ? writer : w.source->handle, w.source->handle,
                                                        path.c_str(), w.start, w.count, 0, &windows[0].source->config);
        if (!result)
            return false;
        writer = result;
        // Turns -1 into the real number of frames: a source of 300 frames with start 200 needs 100
        // calls.
        const long long frames = w.count == -1 ? w.source->count - w.start : w.count;
        // The write stands before "&& ok", so it still runs after an earlier failure. One failed
        // frame makes the result false for good without ending the loop.
        for (long long i = 0; i < frames; ++i)
            ok = aac_write_next_frame(writer, w.gain, w.silent, nullptr, 0, nullptr) == 1 && ok;
    }
    // Closing comes first in the condition, so the output is finished even when a frame failed,
    // and errors that only show up on closing count too. The source handles stay open for their
    // Scan to close.
    return close_aac_write(writer) == 0 && ok;
}

// There is no range check: start + count must not exceed v.size(), or the iterators run past the
// end.
std::vector<std::string> Slice(const std::vector<std::string>& v, size_t start, size_t count)
{
    return std::vector<std::string>(v.begin() + start, v.begin() + start + count);
}

// Mono and stereo fixtures as ADTS and as MPEG-4. Names must stay distinct after each character
// that is not a letter or digit becomes an underscore, because they turn into test names.
const char* const kUsable[] = {
    "lc_stereo_44100_128.aac", "lc_stereo_44100_64.m4a", "lc_stereo_48000_192.m4a", "lc_stereo_32000_96.aac",
    "lc_stereo_96000_256.aac", "lc_stereo_64000_160.m4a", "lc_stereo_16000_32.aac",  "lc_stereo_22050_24.m4a",
    "lc_mono_22050_48.aac",    "lc_mono_24000_40.m4a",    "lc_mono_11025_16.aac",    "lc_mono_8000_16.m4a",
    "long_stereo_44100.aac",   "cover.m4a",               "chapters.m4a",            "id3.aac",
};

class AacHelper : public ::testing::Test {
protected:
    // Runs once before the first test of each suite. AacScan inherits it, so when both suites run
    // in one process the library is initialised twice and has to answer 1 both times.
    static void SetUpTestSuite() { ASSERT_EQ(init_aac_libav_library(), 1); }
};

class AacScan : public AacHelper, public ::testing::WithParamInterface<const char*> {};

} // namespace

// Checks the scan against ffprobe frame by frame, then the stream's config, then that the records
// carry real gains.
TEST_P(AacScan, FramesAndSizesMatchFfprobe)
{
    const std::string path = T::Fixture(GetParam());
    const auto packets = T::ProbePackets(path);
    Scan scan(path);
    // Without this, an ffprobe run that lists nothing and a scan that finds nothing would agree on
    // 0 and pass.
    ASSERT_GT(packets.size(), 0u);
    ASSERT_EQ(scan.count, static_cast<long long>(packets.size()));
    const std::vector<int> sizes = scan.Sizes();
    for (size_t i = 0; i < packets.size(); ++i)
        ASSERT_EQ(sizes[i], packets[i].size) << "frame " << i;

    // std::stoi stops at the newline behind the number, and throws when ffprobe prints nothing,
    // which fails the test.
    const int rate = std::stoi(T::Run("ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate -of csv=p=0 '" + path + "'"));
    const int channels = std::stoi(T::Run("ffprobe -v error -select_streams a:0 -show_entries stream=channels -of csv=p=0 '" + path + "'"));
    // Object type 2 is AAC LC.
    EXPECT_EQ(scan.config.object_type, 2);
    EXPECT_EQ(scan.config.sample_rate, rate);
    EXPECT_EQ(scan.config.channels, channels);
    // For mono and stereo the MPEG-4 channel configuration has the same number as the channel
    // count, so one value serves for both checks.
    EXPECT_EQ(scan.config.chan_config, channels);
    // ffmpeg's encoder states "no SBR" in the m4a's config; ADTS cannot say.
    EXPECT_EQ(scan.config.sbr, path.find(".m4a") != std::string::npos ? 0 : -1);
    EXPECT_EQ(scan.config.ps, -1);
    EXPECT_EQ(scan.config.frame_length, 1024);
    EXPECT_EQ(scan.config.file_type, 0);
    // A scan that left global_gain at zero would still pass the size checks, so at least one frame
    // must have a gain above 100.
    int loudest = 0;
    for (long long i = 0; i < scan.count; ++i)
        loudest = std::max<int>(loudest, scan.records[i].global_gain);
    EXPECT_GT(loudest, 100);
}

// Frame hashes are compared, not files, so an .m4a source can be checked against an .aac copy and
// the other way round.
TEST_P(AacScan, CopyKeepsEveryFrameInAllOutputs)
{
    const std::string path = T::Fixture(GetParam());
    const auto source = T::FrameHashes(path);
    Scan scan(path);
    ASSERT_GT(scan.count, 0);
    // Both copies come from the same scan, so the second one also shows that a handle can be read
    // from frame 0 again after an output was closed.
    for (const char* suffix : {".aac", ".m4a"}) {
        const std::string out = T::TempPath(std::string("copy") + suffix);
        ASSERT_TRUE(WriteWindows(out, {{&scan, 0, -1}})) << suffix;
        EXPECT_EQ(T::FrameHashes(out), source) << suffix;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, AacScan, ::testing::ValuesIn(kUsable),
                         [](const auto& info) {
                             std::string name = info.param;
                             // GoogleTest accepts only letters, digits and underscores in the
                             // names of parameterised tests: "id3.aac" becomes "id3_aac".
                             std::replace_if(name.begin(), name.end(), [](char c) { return !isalnum(c); }, '_');
                             return name;
                         });

TEST_F(AacHelper, AdtsOffsetsIncludeHeadersAndSkipTheId3Tag)
{
    Scan scan(T::Fixture("id3.aac"));
    const auto packets = T::ProbePackets(T::Fixture("id3.aac"));
    ASSERT_GT(scan.count, 1);
    EXPECT_GT(packets[0].pos, 0) << "the fixture should start with an ID3v2 tag";
    // The unary plus makes a temporary of the field's value, so EXPECT_EQ binds its reference to
    // that and not to the record's member.
    EXPECT_EQ(+scan.records[0].end_offset, packets[0].size);
    EXPECT_EQ(+scan.records[1].end_offset, packets[0].size + packets[1].size);
}

// Builds files with zero bytes between intact frames. The scan must still find every frame and
// name each gap by the index of the frame behind it and its length in bytes.
TEST_F(AacHelper, DamagedPlacesNameTheBytesPassedOver)
{
    const std::string clean = T::Fixture("lc_stereo_44100_128.aac");
    const auto bytes = T::ReadFile(clean);
    const auto frames = T::AdtsFrames(bytes.data(), bytes.size());
    // The runs are placed by index, up to frame 200, so the fixture has to be long enough.
    ASSERT_GT(frames.size(), 250u);
    // The last frame must end exactly at the end of the file. Bytes behind it would add a place to
    // the clean case and change the 500 expected in the last one.
    ASSERT_EQ(frames.back().offset + frames.back().length, bytes.size());
    // Runs of zero bytes (no sync word in them) behind the given frames.
    const auto withZeros = [&](const std::vector<std::pair<size_t, size_t>>& runs) {
        std::vector<uint8_t> damaged(bytes.begin(), bytes.end());
        // Inserts from the back, so the offsets taken from the clean file stay right for the runs
        // still to come. Inserting 3 bytes behind frame 100 first would shift the end of frame 200
        // by 3. The runs must therefore be given in ascending order.
        for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
            const size_t end = frames[run->first].offset + frames[run->first].length;
            damaged.insert(damaged.begin() + static_cast<long>(end), run->second, 0);
        }
        // The whole cases array is filled before the first scan, so TempPath has to give a
        // different path on each call, or the files would overwrite each other.
        const std::string path = T::TempPath("zeros.aac");
        T::WriteFile(path, damaged.data(), damaged.size());
        return path;
    };
    using Places = std::vector<std::pair<long long, long long>>;
    // A run behind frame 100 is expected as place 101, the frame that follows the gap.
    const struct {
        std::string path;
        Places places;
    } cases[] = {
        {clean, {}},
        {withZeros({{100, 1000}}), {{101, 1000}}},
        {withZeros({{100, 3}, {200, 20000}}), {{101, 3}, {201, 20000}}},
        // Behind the last frame: the place behind the last record.
        {withZeros({{frames.size() - 1, 500}}), {{static_cast<long long>(frames.size()), 500}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Scan scan(c.path);
        // Damage between frames costs no frame, so the count equals that of the clean file in each
        // case.
        ASSERT_EQ(scan.count, static_cast<long long>(frames.size()));
        const OxAacDamagedPlace_s* places = nullptr;
        const long long n = aac_damaged_places(scan.handle, &places);
        Places got;
        for (long long i = 0; i < n; ++i)
            got.emplace_back(places[i].frame, places[i].bytes);
        EXPECT_EQ(got, c.places);
    }
    // A null handle is answered with -1, which keeps it apart from 0, a scan without damage.
    EXPECT_EQ(aac_damaged_places(nullptr, nullptr), -1);
}

// Separates two outcomes: six channel AAC gives a count of 0, while files that are broken, absent
// or not AAC give a negative one.
TEST_F(AacHelper, UnusableFilesFailWithoutCrash)
{
    const std::string truncatedM4a = T::TempPath("truncated.m4a");
    const std::string empty = T::TempPath("empty.aac");
    const auto m4a = T::ReadFile(T::Fixture("lc_stereo_44100_64.m4a"));
    ASSERT_FALSE(m4a.empty());
    T::WriteFile(truncatedM4a, m4a.data(), m4a.size() / 2);
    T::WriteFile(empty, nullptr, 0);
    struct Case {
        std::string path;
        bool negative; // else 0
        bool fixture;  // a file that must be there: a missing one fails too
    } cases[] = {
        {T::Fixture("six_channels.aac"), false, true},
        {T::Fixture("not_aac.mp3"), true, true},
        {T::Fixture("alac.m4a"), true, true},
        {T::Fixture("text.aac"), true, true},
        {T::Fixture("missing.aac"), true, false},
        {"", true, false},
        {truncatedM4a, true, false},
        {empty, true, false},
    };
    for (const Case& c : cases) {
        // A missing fixture would also give a negative count and let its case pass for the wrong
        // reason, so its presence is checked first.
        if (c.fixture)
            ASSERT_FALSE(T::ReadFile(c.path).empty()) << c.path;
        Scan scan(c.path);
        // Even a failed scan returns a handle, and the caller has to close it; here the Scan does.
        ASSERT_NE(scan.handle, nullptr) << c.path;
        if (c.negative)
            EXPECT_LT(scan.count, 0) << c.path;
        else
            EXPECT_EQ(scan.count, 0) << c.path;
    }
    // These two cases are held to exactly -1, not just to a negative value. Each temporary Scan
    // closes its handle at the end of its statement.
    EXPECT_EQ(Scan(T::Fixture("alac.m4a")).count, -1);
    EXPECT_EQ(Scan("").count, -1);
}

TEST_F(AacHelper, TruncatedAdtsGivesItsCompleteFrames)
{
    const auto bytes = T::ReadFile(T::Fixture("lc_stereo_44100_128.aac"));
    const auto packets = T::ProbePackets(T::Fixture("lc_stereo_44100_128.aac"));
    // At least 42 packets are needed, so that frame 40 is there and the cut lies well before the
    // end of the file.
    ASSERT_GT(packets.size(), 41u);
    // Cut inside frame 40.
    const size_t cut = static_cast<size_t>(packets[40].pos + packets[40].size / 2);
    const std::string truncated = T::TempPath("truncated.aac");
    T::WriteFile(truncated, bytes.data(), cut);
    Scan scan(truncated);
    // Frames 0 to 39 are complete, which makes 40 records; the half frame must not become one.
    ASSERT_EQ(scan.count, 40);
    // The cut frame's bytes are damage behind the last frame.
    const OxAacDamagedPlace_s* places = nullptr;
    ASSERT_EQ(aac_damaged_places(scan.handle, &places), 1);
    EXPECT_EQ(places[0].frame, 40);
    // With frame 40 at byte 15000 and 370 bytes long, the cut is at 15185 and 185 bytes are left
    // over.
    EXPECT_EQ(places[0].bytes, static_cast<int64_t>(cut) - packets[40].pos);
    const std::string out = T::TempPath("truncated_copy.aac");
    ASSERT_TRUE(WriteWindows(out, {{&scan, 0, 40}}));
    EXPECT_EQ(T::FrameHashes(out), Slice(T::FrameHashes(T::Fixture("lc_stereo_44100_128.aac")), 0, 40));
}

// Both blocking scans must return finished records. They are compared with a snapshot taken at
// once, and with the background scan's records after its wait.
TEST_F(AacHelper, ScanRecordsAreFinalWhenTheScanReturns)
{
    using ScanFunction = void* (*)(const char*, OxFindAacGainsBitrate_s**, OxMPEG4AudioConfig*, long long*);
    // The lambda supplies the missing cancel argument, so both functions fit one pointer type. It
    // captures nothing, as the conversion to a function pointer requires.
    const std::pair<const char*, ScanFunction> entries[] = {
        {"find_aac_gains_offsets2",
         [](const char* path, OxFindAacGainsBitrate_s** records, OxMPEG4AudioConfig* config, long long* count) {
             return find_aac_gains_offsets2(path, records, config, count, nullptr);
         }},
        {"find_aac_gains_offsets", find_aac_gains_offsets},
    };
    // Counts the records that differ in at least one byte. memcmp covers the whole struct, so
    // padding bytes would have to match as well.
    const auto differing = [](const OxFindAacGainsBitrate_s* a, const OxFindAacGainsBitrate_s* b, long long count) {
        long long n = 0;
        for (long long i = 0; i < count; ++i)
            n += std::memcmp(&a[i], &b[i], sizeof(OxFindAacGainsBitrate_s)) != 0;
        return n;
    };
    // Stereo files, whose levels the quick scan completes on worker threads.
    for (const char* file : {"long_stereo_44100.aac", "lc_stereo_44100_64.m4a", "lc_stereo_48000_192.m4a"}) {
        const std::string path = T::Fixture(file);
        OxFindAacGainsBitrate_s* quick = nullptr;
        OxMPEG4AudioConfig quickConfig{};
        long long quickCount = 0;
        void* quickHandle = find_aac_gains_offsets_background(path.c_str(), &quick, &quickConfig, &quickCount, nullptr);
        ASSERT_GT(quickCount, 0) << file;
        // The background scan may return before its levels are complete, so its records serve as a
        // reference only after this wait.
        ASSERT_EQ(wait_aac_gains_offsets(quickHandle), 0);
        for (const auto& [name, scanFunction] : entries) {
            SCOPED_TRACE(std::string(file) + ", " + name);
            OxFindAacGainsBitrate_s* records = nullptr;
            OxMPEG4AudioConfig config{};
            long long count = 0;
            void* handle = scanFunction(path.c_str(), &records, &config, &count);
            ASSERT_EQ(count, quickCount);
            // A copy of its own, since records keeps pointing at the library's memory, where a
            // late change would otherwise go unnoticed.
            const std::vector<OxFindAacGainsBitrate_s> atReturn(records, records + count);
            // Nothing changes them afterwards, neither a wait nor the time a fill would take.
            EXPECT_EQ(wait_aac_gains_offsets(handle), 0);
            usleep(100000);
            EXPECT_EQ(differing(atReturn.data(), records, count), 0);
            // They are the complete records the quick scan ends with.
            EXPECT_EQ(differing(atReturn.data(), quick, count), 0);
            close_aac_handle(handle);
        }
        // Closed only after both entries were compared, because quick is read in each round.
        close_aac_handle(quickHandle);
    }
}

namespace {
// The cancel callback takes no argument, so its calls are counted in a global. Each scan that uses
// it must set it to 0 first.
int g_cancelCalls = 0;
int CountCalls()
{
    ++g_cancelCalls;
    return 0;
}
// Answers 0 to the first call and 1 to the second. With one call every hundred frames, that stops
// the scan at frame 200.
int CancelAt200()
{
    return ++g_cancelCalls == 2;
}
} // namespace

TEST_F(AacHelper, CancelIsAskedEveryHundredFrames)
{
    g_cancelCalls = 0;
    Scan full(T::Fixture("long_stereo_44100.aac"), CountCalls);
    ASSERT_GT(full.count, 1024) << "more frames than the initial capacity";
    // Integer division: a file of 2153 frames asks 21 times, and the last 53 frames cause no call.
    EXPECT_EQ(g_cancelCalls, full.count / 100);
    EXPECT_EQ(full.Sizes().size(), T::ProbePackets(T::Fixture("long_stereo_44100.aac")).size());

    g_cancelCalls = 0;
    Scan cancelled(T::Fixture("long_stereo_44100.aac"), CancelAt200);
    // A cancelled scan reports 0 frames, not the 200 it had passed and not a negative error.
    EXPECT_EQ(cancelled.count, 0);
    // Once the callback has asked to stop, it is not called again.
    EXPECT_EQ(g_cancelCalls, 2);
}

// The windows start at the beginning or in the middle, end early or with the file, and cross
// between the two containers. In each case exactly the chosen frames must come out, with none
// added at the edges.
TEST_F(AacHelper, WindowsGiveExactlyTheirFrames)
{
    struct Case {
        const char* file;
        long long start;
        long long count;
        const char* suffix;
    } cases[] = {
        {"lc_stereo_44100_128.aac", 0, 10, ".aac"},   {"lc_stereo_44100_128.aac", 10, 25, ".m4a"},
        {"lc_stereo_44100_128.aac", 200, -1, ".aac"}, {"lc_stereo_44100_64.m4a", 0, 5, ".m4a"},
        {"lc_stereo_44100_64.m4a", 1, 30, ".aac"},    {"lc_stereo_44100_64.m4a", 137, 40, ".m4a"},
        {"lc_mono_8000_16.m4a", 20, -1, ".aac"},      {"id3.aac", 0, 3, ".aac"},
        {"id3.aac", 77, 50, ".m4a"},                   {"cover.m4a", 100, 60, ".aac"},
        {"chapters.m4a", 150, 50, ".aac"},
    };
    for (const Case& c : cases) {
        const std::string path = T::Fixture(c.file);
        const auto source = T::FrameHashes(path);
        Scan scan(path);
        const std::string out = T::TempPath(std::string("window") + c.suffix);
        ASSERT_TRUE(WriteWindows(out, {{&scan, c.start, c.count}})) << c.file << " " << c.start;
        // For a count of -1 the expected length is what is left behind start, taken from ffmpeg's
        // view of the source and not from the scan.
        const size_t count = c.count == -1 ? source.size() - c.start : c.count;
        EXPECT_EQ(T::FrameHashes(out), Slice(source, c.start, count)) << c.file << " " << c.start;
    }
}

// Three windows of two sources end up in one file. The frames must follow in the order of the
// windows, with timestamps that run on across the joins.
TEST_F(AacHelper, FragmentsOfTwoFilesFormOneStream)
{
    const std::string a = T::Fixture("lc_stereo_44100_128.aac");
    const std::string b = T::Fixture("long_stereo_44100.aac");
    Scan scanA(a);
    Scan scanB(b);
    const std::string out = T::TempPath("fragments.m4a");
    // Going back in file A after reading file B, as an edit list does.
    ASSERT_TRUE(WriteWindows(out, {{&scanA, 100, 100}, {&scanB, 50, 100}, {&scanA, 0, 100}}));
    const auto hashesA = T::FrameHashes(a);
    const auto hashesB = T::FrameHashes(b);
    std::vector<std::string> expected = Slice(hashesA, 100, 100);
    const auto middle = Slice(hashesB, 50, 100);
    const auto last = Slice(hashesA, 0, 100);
    expected.insert(expected.end(), middle.begin(), middle.end());
    expected.insert(expected.end(), last.begin(), last.end());
    EXPECT_EQ(T::FrameHashes(out), expected);
    const auto packets = T::ProbePackets(out);
    ASSERT_EQ(packets.size(), 300u);
    // Every frame lasts 1024 samples, so frame 100, the first one from file B, must start at
    // 102400 and not at 0 again.
    for (size_t i = 0; i < packets.size(); ++i)
        ASSERT_EQ(packets[i].pts, static_cast<int64_t>(i) * 1024) << i;
    // 300 frames of 1024 samples make 307200.
    EXPECT_EQ(T::Run("ffprobe -v error -show_entries stream=duration_ts -of csv=p=0 '" + out + "'"), "307200\n");
}

// Compares the decoded samples before and after a gain change: apart from rounding, each channel
// may differ only by the constant factor.
TEST_F(AacHelper, GainStepsScaleTheDecodedSignal)
{
    for (const char* file : {"lc_stereo_44100_128.aac", "lc_stereo_44100_64.m4a", "lc_mono_22050_48.aac"}) {
        const std::string path = T::Fixture(file);
        int channels = 0;
        const std::vector<float> source = T::Decode(path, &channels, nullptr, true);
        Scan scan(path);
        for (int steps : {4, -4, 1, -3}) {
            const std::string out = T::TempPath(std::string("gain") + (path.find(".m4a") != std::string::npos ? ".m4a" : ".aac"));
            ASSERT_TRUE(WriteWindows(out, {{&scan, 0, -1, steps}}));
            int outChannels = 0;
            std::string errors;
            const std::vector<float> result = T::Decode(out, &outChannels, &errors, true);
            EXPECT_EQ(errors, "") << file << " " << steps;
            ASSERT_EQ(outChannels, channels);
            ASSERT_EQ(result.size(), source.size()) << file;
            // One step is a factor of 2^(1/4), about 1.5 dB: 4 steps double the signal, -4 halve
            // it, and -3 give about 0.595.
            const double factor = std::pow(2.0, steps / 4.0);
            for (int ch = 0; ch < channels; ++ch) {
                double peak = 0, worst = 0;
                // The samples are interleaved, so a channel starts at its own index and goes on in
                // strides of the channel count.
                for (size_t i = ch; i < source.size(); i += channels) {
                    peak = std::max(peak, std::fabs(double(source[i])));
                    worst = std::max(worst, std::fabs(result[i] - source[i] * factor));
                }
                // Guards the relative limit below: a nearly silent channel would prove little
                // about the factor.
                EXPECT_GT(peak, 0.05) << file;
                EXPECT_LT(worst, 1e-4 * peak) << file << " steps " << steps << " channel " << ch;
            }
        }
    }
}

// Steps far outside the range of the gain field must still give a file that decodes without errors
// and has every frame. The gains are read back with a second scan.
TEST_F(AacHelper, LargeGainChangesAreBoundedNotRejected)
{
    const std::string path = T::Fixture("lc_stereo_44100_64.m4a");
    Scan scan(path);
    for (int steps : {120, -120, 300, 40000, -40000}) {
        const std::string out = T::TempPath("bounded.aac");
        ASSERT_TRUE(WriteWindows(out, {{&scan, 0, -1, steps}}));
        int channels = 0;
        std::string errors;
        const std::vector<float> decoded = T::Decode(out, &channels, &errors);
        EXPECT_EQ(errors, "") << steps;
        EXPECT_EQ(T::ProbePackets(out).size(), static_cast<size_t>(scan.count));
        EXPECT_EQ(decoded.size(), static_cast<size_t>(scan.count * 1024 * channels));
        Scan result(out);
        ASSERT_EQ(result.count, scan.count);
        // The change takes effect as a 16 bit number, so large values wrap: 40000 becomes -25536
        // and lowers the level, and -40000 becomes 25536 and raises it. The expected direction has
        // to follow the wrapped value.
        const int16_t applied = static_cast<int16_t>(steps);
        bool moved = false;
        for (long long i = 0; i < scan.count; ++i) {
            const int change = result.records[i].global_gain - scan.records[i].global_gain;
            // A frame already at its limit may stay where it is, so no change is allowed here;
            // that at least one frame did move is checked after the loop.
            ASSERT_TRUE(applied > 0 ? change >= 0 : change <= 0) << steps << " frame " << i;
            moved = moved || change != 0;
        }
        EXPECT_TRUE(moved) << steps;
    }
}

TEST_F(AacHelper, SilencedFramesDecodeToSilence)
{
    for (const char* file : {"lc_stereo_44100_128.aac", "lc_mono_22050_48.aac"}) {
        Scan scan(T::Fixture(file));
        const std::string all = T::TempPath("silent.aac");
        ASSERT_TRUE(WriteWindows(all, {{&scan, 0, -1, 0, true}}));
        int channels = 0;
        std::string errors;
        const std::vector<float> allPcm = T::Decode(all, &channels, &errors);
        EXPECT_EQ(errors, "");
        ASSERT_EQ(allPcm.size(), static_cast<size_t>(scan.count * 1024 * channels));
        EXPECT_TRUE(std::all_of(allPcm.begin(), allPcm.end(), [](float s) { return s == 0.0f; })) << file;
        // Each silent frame is a 7 byte ADTS header and a fixed payload of 4 bytes for mono or 10
        // for stereo, so 11 or 17 bytes in all.
        EXPECT_EQ(T::ReadFile(all).size(), static_cast<size_t>(scan.count) * (7 + (channels == 1 ? 4 : 10)));

        // Frames 20..39 silent: from frame 21 on (frame 20 still holds the overlap of 19) nothing sounds.
        const std::string middle = T::TempPath("silent_middle.aac");
        // All three windows read the same scan, and only the middle one is silenced, so the output
        // is 60 frames long with its silence inside.
        ASSERT_TRUE(WriteWindows(middle, {{&scan, 0, 20}, {&scan, 20, 20, 0, true}, {&scan, 40, 20}}));
        const std::vector<float> pcm = T::Decode(middle, &channels);
        ASSERT_EQ(pcm.size(), static_cast<size_t>(60 * 1024 * channels));
        EXPECT_TRUE(std::all_of(pcm.begin() + 21 * 1024 * channels, pcm.begin() + 40 * 1024 * channels,
                                [](float s) { return s == 0.0f; }));
        // Frames 10 to 18 must sound. Otherwise an output that is silent throughout would pass the
        // check before.
        EXPECT_TRUE(std::any_of(pcm.begin() + 10 * 1024 * channels, pcm.begin() + 19 * 1024 * channels,
                                [](float s) { return s != 0.0f; }));
    }
}

// Without a source the writer delivers silent frames, whose size follows the channels that are
// really coded. With parametric stereo, two output channels come from a mono core, so 4 bytes are
// right. With channel configuration 0 the channel count decides.
TEST_F(AacHelper, SilentFrameFollowsTheCoreChannels)
{
    struct Case {
        int channels;
        int chanConfig;
        int ps;
        size_t bytes;
    } cases[] = {{1, 1, -1, 4}, {2, 2, -1, 10}, {2, 1, 1, 4}, {1, 0, 0, 4}, {2, 0, 0, 10}};
    for (const Case& c : cases) {
        // The values stand in the order of the struct's fields. Parametric stereo builds on SBR,
        // so the sbr field is 1 whenever ps is.
        OxMPEG4AudioConfig config{2, 4, 44100, c.chanConfig, c.ps == 1 ? 1 : 0, 0, 0, 0, 0, c.channels, c.ps, 1024, 0};
        // An empty path selects output to memory, and the 1 before the config asks for raw frames
        // without ADTS headers.
        void* writer = init_aac_write_next_file_frames(nullptr, nullptr, "", 0, 3, 1, &config);
        ASSERT_NE(writer, nullptr);
        unsigned char out[64];
        // Starts at -1, so a call that leaves the length untouched is noticed.
        int length = -1;
        EXPECT_EQ(aac_write_next_frame(writer, 0, 0, out, sizeof(out), &length), 1);
        EXPECT_EQ(static_cast<size_t>(length), c.bytes) << c.channels << " " << c.ps;
        EXPECT_EQ(close_aac_handle(writer), 0);
    }
}

// Takes one source through the three uses of memory output: ADTS frames, raw frames of a window,
// and raw frames from outside wrapped into ADTS.
TEST_F(AacHelper, MemoryOutputDeliversAdtsAndRawFrames)
{
    const std::string path = T::Fixture("lc_stereo_44100_64.m4a");
    const auto source = T::FrameHashes(path);
    Scan scan(path);

    // ADTS bytes after every frame, as the program streams an edit list.
    void* writer = init_aac_write_next_file_frames(nullptr, scan.handle, "", 0, scan.count, 0, &scan.config);
    ASSERT_NE(writer, nullptr);
    std::vector<uint8_t> adts;
    // An ADTS frame holds at most 8191 bytes, because its length field has 13 bits, so one frame
    // always fits.
    unsigned char out[8192];
    for (long long i = 0; i < scan.count; ++i) {
        int length = -1;
        ASSERT_EQ(aac_write_next_frame(writer, 0, 0, out, sizeof(out), &length), 1);
        ASSERT_GT(length, 7);
        EXPECT_EQ(out[0], 0xff);
        adts.insert(adts.end(), out, out + length);
    }
    int length = -1;
    // After the agreed number of frames, a further call reports the end and sets the length to 0,
    // so a caller appending length bytes adds nothing.
    EXPECT_EQ(aac_write_next_frame(writer, 0, 0, out, sizeof(out), &length), AVERROR_EOF);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(close_aac_handle(writer), 0);
    const std::string memoryFile = T::TempPath("memory.aac");
    T::WriteFile(memoryFile, adts.data(), adts.size());
    EXPECT_EQ(T::FrameHashes(memoryFile), source);

    // Raw frames of a window; a frame a buffer cannot hold waits for the next call.
    writer = init_aac_write_next_file_frames(nullptr, scan.handle, "", 30, 20, 1, &scan.config);
    ASSERT_NE(writer, nullptr);
    std::vector<std::vector<uint8_t>> raw;
    // Takes 19 of the 20 frames and leaves the last one for the buffer that is too small.
    for (int i = 0; i < 19; ++i) {
        ASSERT_EQ(aac_write_next_frame(writer, 0, 0, out, sizeof(out), &length), 1);
        raw.emplace_back(out, out + length);
    }
    EXPECT_EQ(aac_write_next_frame(writer, 0, 0, out, 4, &length), OXLIBAV_BUFFER_TOO_SMALL);
    // A refused call still reports the size it needs. The frame is not used up: the next call
    // returns it with the same length, and the one after that reports the end.
    const int needed = length;
    EXPECT_GT(needed, 4);
    ASSERT_EQ(aac_write_next_frame(writer, 0, 0, out, sizeof(out), &length), 1);
    EXPECT_EQ(length, needed);
    EXPECT_EQ(aac_write_next_frame(writer, 0, 0, out, sizeof(out), &length), AVERROR_EOF);
    EXPECT_EQ(close_aac_handle(writer), 0);
    // The encoder wrapper's path: the raw frames wrapped into ADTS again.
    OxMPEG4AudioConfig encoderConfig{2, 4, 44100, 0, 0, 0, 0, 0, 0, 2, 0, 1024, 0};
    writer = init_aac_write_next_file_frames(nullptr, nullptr, "", 0, 2147483647, 0, &encoderConfig);
    ASSERT_NE(writer, nullptr);
    adts.clear();
    for (auto& frame : raw) {
        ASSERT_EQ(aac_write_frame(writer, frame.data(), static_cast<int>(frame.size()), out, sizeof(out), &length), 1);
        // Wrapping adds exactly the 7 bytes of an ADTS header without a checksum.
        ASSERT_EQ(static_cast<size_t>(length), frame.size() + 7);
        adts.insert(adts.end(), out, out + length);
    }
    EXPECT_EQ(close_aac_handle(writer), 0);
    T::WriteFile(memoryFile, adts.data(), adts.size());
    // Only 19 frames are expected, since the 20th was read into out but not added to raw.
    EXPECT_EQ(T::FrameHashes(memoryFile), Slice(source, 30, 19));
}

TEST_F(AacHelper, FullMemoryBufferIsAFailure)
{
    Scan scan(T::Fixture("lc_stereo_48000_192.m4a"));
    void* writer = init_aac_write_next_file_frames(nullptr, scan.handle, "", 0, scan.count, 0, &scan.config);
    ASSERT_NE(writer, nullptr);
    // The caller never takes the bytes out: the 128 KiB buffer runs full.
    int result = 1;
    long long written = 0;
    // Stops at the first result other than 1. The failing call is counted in written too, so the
    // check below needs the failure to come before the last frame.
    for (; written < scan.count && result == 1; ++written)
        result = aac_write_next_frame(writer, 0, 0, nullptr, 0, nullptr);
    EXPECT_EQ(result, -1);
    EXPECT_LT(written, scan.count);
    // The failure sticks: closing such a writer reports it again, so a caller that looks only at
    // the close still learns of it.
    EXPECT_EQ(close_aac_handle(writer), -1);

    OxMPEG4AudioConfig config{2, 4, 44100, 2, 0, 0, 0, 0, 0, 2, 0, 1024, 0};
    writer = init_aac_write_next_file_frames(nullptr, nullptr, "", 0, 2147483647, 0, &config);
    std::vector<unsigned char> frame(1500, 0);
    frame[0] = 0x21;
    result = 1;
    // Each frame takes 1507 bytes with its header, so 128 KiB hold 86 of them, and 200 calls are
    // more than enough to run full.
    for (int i = 0; i < 200 && result == 1; ++i)
        result = aac_write_frame(writer, frame.data(), static_cast<int>(frame.size()), nullptr, 0, nullptr);
    EXPECT_EQ(result, -1);
    close_aac_handle(writer);
}

TEST_F(AacHelper, WriteFailuresAreReported)
{
    Scan scan(T::Fixture("lc_stereo_44100_128.aac"));
    ASSERT_GT(scan.count, 0);
    // A device that refuses every byte.
    const std::string full = T::TempPath("full.aac");
    // The link gives the device a name with the wanted suffix, which picks the container. Data may
    // be buffered before it reaches the device, so the error can appear on a frame or only on
    // closing; WriteWindows returns false for both.
    ASSERT_EQ(symlink("/dev/full", full.c_str()), 0);
    EXPECT_FALSE(WriteWindows(full, {{&scan, 0, -1}}));
    const std::string fullM4a = T::TempPath("full.m4a");
    ASSERT_EQ(symlink("/dev/full", fullM4a.c_str()), 0);
    EXPECT_FALSE(WriteWindows(fullM4a, {{&scan, 0, -1}}));

    // An output that cannot be set up: no folder, or a container without an AAC stream.
    for (const std::string& bad : {std::string("/nonexistent/folder/out.aac"), T::TempPath("out.mp3")}) {
        EXPECT_EQ(init_aac_write_next_file_frames(nullptr, scan.handle, bad.c_str(), 0, 10, 0, &scan.config), nullptr);
        // A writer passed in stays usable as a source and is not left with a half-open output.
        EXPECT_EQ(init_aac_write_next_file_frames(scan.handle, scan.handle, bad.c_str(), 0, 10, 0, &scan.config), nullptr);
        // After the failed setup the handle has no output, so a write must fail, while closing the
        // absent output on the next line counts as success.
        EXPECT_LT(aac_write_next_frame(scan.handle, 0, 0, nullptr, 0, nullptr), 0);
        EXPECT_EQ(close_aac_write(scan.handle), 0);
    }
    // A window of 0 frames is refused; only -1 stands for the rest of the file.
    EXPECT_EQ(init_aac_write_next_file_frames(nullptr, scan.handle, T::TempPath("zero.aac").c_str(), 5, 0, 0, &scan.config), nullptr);
    EXPECT_EQ(aac_write_frame(scan.handle, nullptr, 0, nullptr, 0, nullptr), -1);
    // Closing a null handle is allowed and reports success.
    EXPECT_EQ(close_aac_handle(nullptr), 0);
}

TEST_F(AacHelper, UnknownExtensionWritesMpeg4)
{
    Scan scan(T::Fixture("lc_mono_22050_48.aac"));
    const std::string out = T::TempPath("output.unknownext");
    ASSERT_TRUE(WriteWindows(out, {{&scan, 0, 50}}));
    // ffprobe names the whole MPEG-4 family as one list of formats, so the test looks for "mp4"
    // inside it and not for an equal string.
    EXPECT_NE(T::Run("ffprobe -v error -show_entries format=format_name -of csv=p=0 '" + out + "'").find("mp4"), std::string::npos);
    EXPECT_EQ(T::FrameHashes(out), Slice(T::FrameHashes(T::Fixture("lc_mono_22050_48.aac")), 0, 50));
}

TEST_F(AacHelper, SignalledSbrIsReportedAndWrittenAsCoreConfig)
{
    // No HE-AAC encoder is at hand: take an LC m4a (22050 Hz stereo) and turn
    // its config's "no SBR" sync extension into "SBR at 44100 Hz", same length.
    auto bytes = T::ReadFile(T::Fixture("lc_stereo_22050_24.m4a"));
    // The two patterns differ only in the last byte and have the same length, so no size or offset
    // elsewhere in the file has to change.
    const uint8_t lc[] = {0x05, 0x13, 0x90, 0x56, 0xe5, 0x00};
    const uint8_t sbr[] = {0x05, 0x13, 0x90, 0x56, 0xe5, 0xa0};
    auto at = std::search(bytes.begin(), bytes.end(), std::begin(lc), std::end(lc));
    // If the pattern were not found, the copy below would write behind the end of the buffer.
    ASSERT_NE(at, bytes.end()) << "the encoder's config changed";
    std::copy(std::begin(sbr), std::end(sbr), at);
    const std::string path = T::TempPath("sbr.m4a");
    T::WriteFile(path, bytes.data(), bytes.size());

    Scan scan(path);
    ASSERT_GT(scan.count, 0);
    // The core keeps its 22050 Hz, and the signalled SBR rate of 44100 Hz stands in the extension
    // fields. The structs are compared byte by byte, so one differing field is enough to fail.
    const OxMPEG4AudioConfig expected{2, 7, 22050, 2, 1, 5, 4, 44100, 0, 2, -1, 1024, 0};
    EXPECT_EQ(std::memcmp(&scan.config, &expected, sizeof(expected)), 0)
        << scan.config.object_type << " " << scan.config.sbr << " " << scan.config.ext_sample_rate;

    const std::string out = T::TempPath("sbr_copy.m4a");
    ASSERT_TRUE(WriteWindows(out, {{&scan, 0, -1}}));
    EXPECT_EQ(T::FrameHashes(out), T::FrameHashes(path));
    const auto written = T::ReadFile(out);
    const uint8_t core[] = {0x80, 0x02, 0x13, 0x90};
    EXPECT_NE(std::search(written.begin(), written.end(), std::begin(core), std::end(core)), written.end())
        << "the output's config is the plain LC core";
    const auto packets = T::ProbePackets(out);
    ASSERT_GT(packets.size(), 2u);
    // A frame still holds 1024 samples at 22050 Hz, which is the same time as 2048 samples at
    // 44100 Hz.
    EXPECT_EQ(packets[1].pts - packets[0].pts, 2048) << "frames last 2048 samples at the SBR rate";
}

// Runs each stored input through a scan and, if it has frames, through a rewrite to memory. Counts
// and results are not compared: the test passes when nothing crashes.
TEST_F(AacHelper, FuzzRegressionsScanWithoutCrash)
{
    const std::string dir = std::string(FRAMELACE_TEST_SOURCE_DIR) + "/../fuzz_aac/regressions";
    DIR* d = opendir(dir.c_str());
    ASSERT_NE(d, nullptr);
    int files = 0;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        // Stored as the fuzz target reads them: the first byte picks the suffix.
        const auto bytes = T::ReadFile(dir + "/" + e->d_name);
        // The first byte is read to choose the suffix, so an empty file cannot be used. An odd
        // value gives .m4a, an even one .aac, and the rest is the content.
        ASSERT_FALSE(bytes.empty());
        {
            const std::string path = T::TempPath(std::string("regression") + (bytes[0] & 1 ? ".m4a" : ".aac"));
            T::WriteFile(path, bytes.data() + 1, bytes.size() - 1);
            Scan scan(path);
            if (scan.count > 0) {
                void* writer = init_aac_write_next_file_frames(nullptr, scan.handle, "", 0, scan.count, 1, &scan.config);
                unsigned char out[8192];
                int length;
                // The writer may be null for such input. The loop then ends at once, and closing
                // null does no harm. A gain of 7 makes the frames pass through the gain change as
                // well.
                for (long long i = 0; writer && i < scan.count; ++i)
                    aac_write_next_frame(writer, 7, 0, out, sizeof(out), &length);
                close_aac_handle(writer);
            }
        }
        ++files;
    }
    closedir(d);
    // An empty folder would otherwise pass without a single input having been tried.
    EXPECT_GT(files, 0);
}
