// Walks one raw AAC frame (raw_data_block, no ADTS header) element by element
// to its exact end, recording for every individual channel stream where its
// global_gain sits and the range of the values derived from it. The second
// channel of a CPE starts behind the whole first channel stream, so every
// part of a channel stream is parsed, spectral data included.
#pragma once

#include "OxBitReader.h"

#include <cstddef>
#include <cstdint>

// One individual channel stream of the frame.
struct OxAacChannelGain {
    size_t bitPosition;  // of its 8-bit global_gain
    int globalGain;
    bool level;          // SCE, CPE or LFE channel (not a coupling channel)
    // Scalefactors and noise energies derived from global_gain; empty
    // ranges have min > max.
    int minScalefactor, maxScalefactor;
    int minNoise, maxNoise;
};

class OxAacRawFrameParser {
public:
    static constexpr int kMaxChannels = 64;

    // Coding tools met in the last frame (bits of Tools()).
    enum Tool : unsigned {
        MidSide = 1,
        Intensity = 2,
        Noise = 4,
        Tns = 8,
        Pulse = 16,
        ShortWindows = 32,
    };

    // samplingIndex: the core coder's sampling frequency index (0..12).
    explicit OxAacRawFrameParser(int samplingIndex);

    // False when the frame breaks the syntax or runs past its end. With
    // levelChannels > 0 the walk stops once that many SCE/CPE/LFE channels
    // have given their global_gain (enough to report a level; the frame is
    // not checked further and EndByte() stays 0).
    bool Parse(const uint8_t* data, size_t size, int levelChannels = 0);

    // Bytes up to and including the ID_END element's alignment.
    size_t EndByte() const { return m_endByte; }
    int ChannelCount() const { return m_channelCount; }
    const OxAacChannelGain& Channel(int i) const { return m_channels[i]; }
    unsigned Tools() const { return m_tools; }

private:
    struct IcsInfo {
        bool shortWindows = false;
        int windowSequence = 0;
        int maxSfb = 0;
        int numWindowGroups = 1;
        int windowGroupLength[8] = {1};
        const uint16_t* swbOffsets = nullptr;
    };

    bool ParseIcsInfo(OxBitReader& r, IcsInfo& info);
    bool ParseChannelStream(OxBitReader& r, bool commonWindow, IcsInfo& info, bool level);
    bool ParseSectionData(OxBitReader& r, const IcsInfo& info);
    bool ParseScalefactors(OxBitReader& r, const IcsInfo& info, OxAacChannelGain& gain);
    void SkipTns(OxBitReader& r, const IcsInfo& info);
    static void SkipGainControl(OxBitReader& r, const IcsInfo& info);
    bool SkipSpectralData(OxBitReader& r, const IcsInfo& info) const;
    bool ParseCouplingChannel(OxBitReader& r);
    static void SkipProgramConfig(OxBitReader& r);

    int m_samplingIndex;
    size_t m_endByte = 0;
    int m_channelCount = 0;
    unsigned m_tools = 0;
    int m_levelChannelsWanted = 0;
    int m_levelChannels = 0;
    bool m_stopped = false;
    OxAacChannelGain m_channels[kMaxChannels];
    // Section codebook per window group and band of the last channel stream.
    uint8_t m_bandCodebook[8][64];
};
