// OxMP3GainFrameInfo: the 18-byte frame-table record of one source frame.
//
// One per frame in file order, plus an end record behind the last frame
// that holds the offset of the first frame not taken (0 when all were).
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct OxMP3GainFrameInfo
{
    enum Flags : uint16_t {
        NoMainData = 0x0001, // every part2_3_length is 0
        Unusable = 0x0002,   // CRC mismatch or broken reservoir
        Padding = 0x0004,
        Protected = 0x0008,  // CRC-protected
        BitrateShift = 4,    // bits 4-7: bitrate_index
        JointStereo = 0x0100
    };

    int32_t offset;          // file offset of the frame
    int16_t maxGain[2];      // largest coded global_gain per channel
    int16_t dataLength;      // main-data bytes used, rounded up
    int16_t bufferedBytes;   // reservoir bytes up to the end of this slot
    int16_t slotSize;        // main-data slot size
    uint16_t flags;
    int16_t mainDataBegin;   // main_data_begin as coded

    int bitrateIndex() const { return (flags >> BitrateShift) & 0x0f; }
    bool isUnusable() const { return flags & Unusable; }
    bool hasNoMainData() const { return flags & NoMainData; }
};
#pragma pack(pop)

static_assert(sizeof(OxMP3GainFrameInfo) == 18, "frame records are 18 bytes");
