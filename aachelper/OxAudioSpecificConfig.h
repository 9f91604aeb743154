// Reads the stream description from an MPEG-4 AudioSpecificConfig or an ADTS
// header, and writes the 2-byte AudioSpecificConfig of a writer's output.
// FFmpeg keeps its parser private, so the library has its own; it follows
// FFmpeg's conventions: with explicit SBR signalling the core object type is
// stored in object_type and 5 in ext_object_type, and unknown SBR/PS is -1.
#pragma once

#include "oxlibavlib.h"

#include <cstddef>
#include <cstdint>

class OxAudioSpecificConfig {
public:
    static bool ParseAudioSpecificConfig(const uint8_t* data, size_t size, OxMPEG4AudioConfig* config);
    static bool ParseAdtsHeader(const uint8_t* data, size_t size, OxMPEG4AudioConfig* config);

    // Channel configuration of the core coder: a parametric-stereo stream
    // codes one channel although it plays two.
    static int CoreChannels(const OxMPEG4AudioConfig& config);

    // Two bytes: the core object type (LC for SBR/PS signalling), the
    // sampling index and the core channel configuration.
    static void ox_put_audio_specific_config(const OxMPEG4AudioConfig& config, uint8_t out[2]);

    static int SampleRate(int samplingIndex);
};
