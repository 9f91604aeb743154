// OxAACGainFrameInfo: what the scan tells of one AAC source frame, 4 bytes.
//
// The gain is the frame's global gain on the 0..255 scale, or kGainUnknown
// for a frame the gain step cannot read (it is copied as it is, and its gain
// cannot be changed nor the frame made silent); the size is the frame's
// bytes in the source (the ADTS header included for ADTS input).
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct OxAACGainFrameInfo
{
    static constexpr int16_t kGainUnknown = -1;

    int16_t gain;
    int16_t size;

    bool gainUnknown() const { return gain == kGainUnknown; }
};
#pragma pack(pop)

static_assert(sizeof(OxAACGainFrameInfo) == 4, "frame records are 4 bytes");
