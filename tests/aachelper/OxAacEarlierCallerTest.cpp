// A caller built against the interface's earlier header (earlier_caller.c,
// C with its own copy of that header's declarations, loading the library by
// path) reads every record of this library right: through both scan
// entries, the count, the configuration and each frame's level, flags,
// damage count and end offset are what this header reads, and on whole
// files the sizes are the packets ffprobe lists.
#include "OxAacTestTools.h"
#include "earlier_caller.h"
#include "oxlibavlib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using T = OxAacTestTools;

namespace {

struct Medium {
    const char* name; // under the fixtures' aac folder
    bool whole;       // ffprobe lists the frames the scan takes
};

const Medium kMedia[] = {
    {"lc_stereo_44100_128.aac", true},
    {"lc_mono_11025_16.aac", true},
    {"lc_stereo_44100_64.m4a", true},
    {"lc_mono_24000_40.m4a", true},
    {"long_stereo_44100.aac", true},
    {"id3.aac", true},
    {"cover.m4a", true},
    {"chapters.m4a", true},
    {"../damaged/adts_header_damaged.aac", false},
    {"../damaged/adts_zero_length.aac", false},
    {"../damaged/adts_rate_change.aac", false},
    {"../damaged/m4a_sample_damaged.m4a", false},
};

void PrintTo(const Medium& medium, std::ostream* os)
{
    *os << medium.name;
}

class EarlierCaller : public testing::TestWithParam<Medium> {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(init_aac_libav_library(), 1); }
};

TEST_P(EarlierCaller, ReadsEveryRecordRight)
{
    const std::string path = T::Fixture(GetParam().name);
    OxFindAacGainsBitrate_s* records = nullptr;
    OxMPEG4AudioConfig config{};
    long long count = 0;
    void* handle = find_aac_gains_offsets2(path.c_str(), &records, &config, &count, nullptr);
    ASSERT_GT(count, 0);
    const std::vector<OxFindAacGainsBitrate_s> expected(records, records + count);
    close_aac_handle(handle);

    std::vector<T::Packet> packets;
    if (GetParam().whole) {
        packets = T::ProbePackets(path);
        ASSERT_EQ(static_cast<long long>(packets.size()), count);
    }
    for (int entry : {1, 2}) {
        SCOPED_TRACE(entry == 1 ? "find_aac_gains_offsets" : "find_aac_gains_offsets2");
        int words[13] = {};
        std::vector<EarlierCallerFrame> frames(static_cast<size_t>(count));
        ASSERT_EQ(earlier_caller_scan(FRAMELACE_AAC_LIBRARY, path.c_str(), entry, words, frames.data(), count), count);
        EXPECT_EQ(std::memcmp(words, &config, sizeof words), 0);
        for (size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            // The records are packed: their fields are read by value.
            ASSERT_EQ(frames[i].global_gain, +expected[i].global_gain);
            ASSERT_EQ(frames[i].flags, +expected[i].flags);
            ASSERT_EQ(frames[i].skipped_before, +expected[i].skipped_before);
            ASSERT_EQ(frames[i].end_offset, +expected[i].end_offset);
            if (!packets.empty())
                ASSERT_EQ(frames[i].end_offset - (i ? frames[i - 1].end_offset : 0), packets[i].size);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Media, EarlierCaller, testing::ValuesIn(kMedia), [](const auto& info) {
    std::string name = info.param.name;
    name = name.substr(name.rfind('/') + 1);
    std::replace_if(name.begin(), name.end(), [](char c) { return !isalnum(c); }, '_');
    return name;
});

} // namespace
