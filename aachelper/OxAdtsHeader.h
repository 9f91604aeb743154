// One ADTS frame header, as the frame reader and the stream's configuration
// both read it.
#pragma once

#include <cstddef>
#include <cstdint>

struct OxAdtsHeader {
    static constexpr size_t kSize = 7; // without the CRC

    // The bits every frame of a stream repeats: MPEG version, layer, CRC
    // presence, profile, sampling index and channel configuration.
    uint32_t format;
    int length; // the frame's, the header included
    int headerSize; // 7, or 9 with a CRC
    int objectType;
    int samplingIndex;
    int channelConfig;

    // False when the bytes hold no header: no sync word, a layer other than
    // 0, a reserved sampling index, or a length that leaves no data.
    static bool Parse(const uint8_t* bytes, size_t available, OxAdtsHeader* header);
};
