// OxMP3GainChangeInfo: the 13-byte change record of one fragment frame.
//
// It carries what the user changed (gain per channel, make silent) and what
// the output frame sizing decided for the output frame (bitrate_index, new
// main_data_begin, main-data capacity, dropped data).
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct OxMP3GainChangeInfo
{
    enum Flags : uint8_t {
        NoReservoir = 0x01,     // may not take main data from the frame before
        MakeSilent = 0x02,      // silent side information, zero main data
        SilentLargeFrame = 0x04 // data did not fit at any bit rate: dropped
    };

    int32_t gainChange[2];
    uint8_t flags;
    int16_t newMainDataBegin;
    int16_t newMainDataSize;

    int bitrateIndex() const { return (flags >> 3) & 0x0f; }
    void setBitrateIndex(int index) { flags = static_cast<uint8_t>((flags & 0x87) | ((index & 0x0f) << 3)); }
};
#pragma pack(pop)

static_assert(sizeof(OxMP3GainChangeInfo) == 13, "change records are 13 bytes");
