// A scan that returns after a first look and completes the levels on worker
// threads must end with the records of one sequential walk, for every medium
// (damaged ones too, where the demuxer's positions may miss the frames), and
// a handle closed or waited for while the fill runs must stay sound.
#include "OxAACWriteContext.h"
#include "OxAacTestTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct Medium
{
    const char* name;
    // Whether the scan takes it; the others are refused alike both ways.
    bool usable;
};

const Medium kMedia[] = {
    {"aac/lc_stereo_44100_128.aac", true}, {"aac/lc_stereo_44100_64.m4a", true},
    {"aac/lc_stereo_48000_192.m4a", true}, {"aac/lc_stereo_32000_96.aac", true},
    {"aac/lc_stereo_96000_256.aac", true}, {"aac/lc_stereo_64000_160.m4a", true},
    {"aac/lc_stereo_16000_32.aac", true},  {"aac/lc_stereo_22050_24.m4a", true},
    {"aac/lc_mono_22050_48.aac", true},    {"aac/lc_mono_24000_40.m4a", true},
    {"aac/lc_mono_11025_16.aac", true},    {"aac/lc_mono_8000_16.m4a", true},
    {"aac/long_stereo_44100.aac", true},   {"aac/cover.m4a", true},
    {"aac/chapters.m4a", true},            {"aac/id3.aac", true},
    {"damaged/adts_header_damaged.aac", true}, {"damaged/adts_zero_length.aac", true},
    {"damaged/adts_rate_change.aac", true},    {"damaged/adts_channel_change.aac", true},
    {"damaged/m4a_sample_damaged.m4a", true},  {"aac/six_channels.aac", false},
    {"aac/text.aac", false},                   {"aac/alac.m4a", false},
};

void PrintTo(const Medium& medium, std::ostream* os)
{
    *os << medium.name;
}

std::string media(const char* name)
{
    return std::string(FRAMELACE_FIXTURES) + "/" + name;
}

struct Records
{
    long long count = 0;
    std::vector<OxFindAacGainsBitrate_s> records;
    OxMPEG4AudioConfig config{};
};

Records scan(OxAACWriteContext& handle, const std::string& path, bool background)
{
    Records out;
    OxFindAacGainsBitrate_s* records = nullptr;
    out.count = handle.FindGainsOffsets(path.c_str(), &records, &out.config, nullptr, background);
    if (background)
        handle.WaitForGains();
    if (out.count > 0)
        out.records.assign(records, records + out.count);
    return out;
}

bool operator==(const OxFindAacGainsBitrate_s& a, const OxFindAacGainsBitrate_s& b)
{
    return a.global_gain == b.global_gain && a.flags == b.flags && a.skipped_before == b.skipped_before
        && a.end_offset == b.end_offset;
}

class GainFill : public testing::TestWithParam<Medium>
{
protected:
    static void SetUpTestSuite() { OxAACWriteContext::InitLibrary(); }
};

TEST_P(GainFill, EndsWithTheRecordsOfASequentialWalk)
{
    const std::string path = media(GetParam().name);
    OxAACWriteContext background;
    OxAACWriteContext sequential;
    const Records filled = scan(background, path, true);
    const Records walked = scan(sequential, path, false);
    // Two scans of a missing file agree too.
    if (GetParam().usable)
        ASSERT_GT(walked.count, 0);
    else
        ASSERT_FALSE(OxAacTestTools::ReadFile(path).empty()) << path;
    EXPECT_EQ(filled.count, walked.count);
    EXPECT_EQ(std::memcmp(&filled.config, &walked.config, sizeof filled.config), 0);
    ASSERT_EQ(filled.records.size(), walked.records.size());
    for (size_t i = 0; i < filled.records.size(); ++i)
        ASSERT_TRUE(filled.records[i] == walked.records[i]) << "frame " << i;
}

INSTANTIATE_TEST_SUITE_P(Media, GainFill, testing::ValuesIn(kMedia), [](const auto& info) {
    std::string name = info.param.name;
    std::replace_if(name.begin(), name.end(), [](char c) { return !isalnum(c); }, '_');
    return name;
});

TEST(GainFillLifetime, ClosedOrScannedAgainWhileTheFillRuns)
{
    OxAACWriteContext::InitLibrary();
    const std::string path = media("aac/long_stereo_44100.aac");
    OxFindAacGainsBitrate_s* records = nullptr;
    OxMPEG4AudioConfig config{};
    for (int i = 0; i < 5; ++i) {
        auto handle = std::make_unique<OxAACWriteContext>();
        ASSERT_GT(handle->FindGainsOffsets(path.c_str(), &records, &config, nullptr), 0);
        // The second scan stops the first one's fill before it drops its records.
        if (i % 2)
            ASSERT_GT(handle->FindGainsOffsets(path.c_str(), &records, &config, nullptr), 0);
        handle.reset();
    }
}

TEST(GainFillLifetime, ManyWaitersSeeTheSameCompleteRecords)
{
    OxAACWriteContext::InitLibrary();
    const std::string path = media("aac/long_stereo_44100.aac");
    OxAACWriteContext sequential;
    const Records walked = scan(sequential, path, false);
    ASSERT_GT(walked.count, 0);

    OxAACWriteContext handle;
    OxFindAacGainsBitrate_s* records = nullptr;
    OxMPEG4AudioConfig config{};
    const long long count = handle.FindGainsOffsets(path.c_str(), &records, &config, nullptr);
    ASSERT_EQ(count, walked.count);
    std::vector<std::thread> waiters;
    std::vector<int> differences(4, 0);
    for (size_t w = 0; w < differences.size(); ++w) {
        waiters.emplace_back([&, w] {
            handle.WaitForGains();
            for (long long i = 0; i < count; ++i)
                differences[w] += !(records[i] == walked.records[size_t(i)]);
        });
    }
    for (std::thread& t : waiters)
        t.join();
    EXPECT_EQ(differences, std::vector<int>(4, 0));
}

// The fill reads the file the scan read, whatever happens to its path:
// another file renamed over it while the scan runs (before any fill starts)
// leaves every level as the original gives it. Among the media, one whose
// demuxer positions miss the frames' bytes (the frames an MPEG-TS parser
// puts together), which the fill walks again in full.
std::string g_renameFrom;
std::string g_renameTo;
int RenameOverThePath()
{
    if (!g_renameFrom.empty() && std::rename(g_renameFrom.c_str(), g_renameTo.c_str()) == 0)
        g_renameFrom.clear();
    return 0;
}

TEST(GainFillSource, AnotherFileRenamedOverThePathChangesNothing)
{
    OxAACWriteContext::InitLibrary();
    using T = OxAacTestTools;
    const std::string ts = T::TempPath("stream.aac");
    T::Run("ffmpeg -nostdin -v error -i '" + media("aac/lc_stereo_44100_128.aac") + "' -c copy -f mpegts '" + ts + "'");
    for (const std::string& original : {media("damaged/adts_header_damaged.aac"), ts, media("aac/long_stereo_44100.aac"),
                                        media("aac/lc_stereo_44100_64.m4a")}) {
        SCOPED_TRACE(original);
        OxAACWriteContext sequential;
        const Records walked = scan(sequential, original, false);
        ASSERT_GT(walked.count, 0);

        const std::vector<uint8_t> bytes = T::ReadFile(original);
        const std::string path = T::TempPath("source" + original.substr(original.rfind('.')));
        T::WriteFile(path, bytes.data(), bytes.size());
        const std::vector<uint8_t> other = T::ReadFile(media("aac/lc_mono_22050_48.aac"));
        ASSERT_FALSE(other.empty());
        g_renameFrom = T::TempPath("other.aac");
        g_renameTo = path;
        T::WriteFile(g_renameFrom, other.data(), other.size());

        OxAACWriteContext handle;
        OxFindAacGainsBitrate_s* records = nullptr;
        OxMPEG4AudioConfig config{};
        const long long count = handle.FindGainsOffsets(path.c_str(), &records, &config, RenameOverThePath);
        ASSERT_TRUE(g_renameFrom.empty()) << "not renamed while the scan ran";
        handle.WaitForGains();
        ASSERT_EQ(count, walked.count);
        long long unknown = 0;
        long long unknownBefore = 0;
        long long differing = 0;
        for (long long i = 0; i < count; ++i) {
            unknown += (records[i].flags & OX_AAC_FRAME_GAIN_UNKNOWN) != 0;
            unknownBefore += (walked.records[size_t(i)].flags & OX_AAC_FRAME_GAIN_UNKNOWN) != 0;
            differing += !(records[i] == walked.records[size_t(i)]);
        }
        EXPECT_EQ(unknown, unknownBefore) << "gains unknown of " << count;
        EXPECT_EQ(differing, 0) << "records of " << count;
    }
}

} // namespace
