/*
 * Reads the level of one raw AAC packet or shifts its gains in place. Bind must come first, since
 * parsing needs the sampling index. The accessors then set mode and delta, and Filter parses the
 * packet and acts on them. Set the delta before mode 2, because setting it resets the mode to 0; a
 * level read overwrites the mode, so set that again before the next packet.
 */
#include "OxAacVolChange.h"

#include "OxAacRawFrameParser.h"
#include "OxAudioSpecificConfig.h"

#include <algorithm>
#include <cstring>

namespace {
// Noise energies beyond this range are clipped by decoders, which would
// break the exact 2^(delta/4) scaling.
constexpr int kMinNoise = -100;
constexpr int kMaxNoise = 155;

OxAacVolChange* AsVolChange(OxBitstreamFilter* filter)
{
    // The cast is unchecked, so no other filter class may use this name.
    if (!filter || std::strcmp(filter->Name(), OxAacVolChange::kName) != 0)
        return nullptr;
    return static_cast<OxAacVolChange*>(filter);
}
} // namespace

int OxAacVolChange::Bind(const AVStream*, const OxMPEG4AudioConfig& config)
{
    m_samplingIndex = config.sampling_index;
    m_coreChannels = OxAudioSpecificConfig::CoreChannels(config);
    return 0;
}

int OxAacVolChange::BoundedDelta(const OxAacRawFrameParser& frame, int delta)
{
    // Each channel narrows the range shared by all. A gain of 100 with scalefactors 90 to 180
    // allows -90 to 75, so a wanted 80 becomes 75.
    int low = -255;
    int high = 255;
    for (int i = 0; i < frame.ChannelCount(); ++i) {
        const OxAacChannelGain& c = frame.Channel(i);
        low = std::max(low, -std::min(c.globalGain, c.minScalefactor));
        high = std::min(high, 255 - std::max(c.globalGain, c.maxScalefactor));
        if (c.minNoise <= c.maxNoise) {
            low = std::max(low, kMinNoise - c.minNoise);
            high = std::min(high, kMaxNoise - c.maxNoise);
        }
    }
    // A frame already out of range stays as it is.
    if (low > 0 || high < 0)
        return 0;
    // Here low <= 0 <= high, as clamp requires, and the result never changes sign.
    return std::clamp(delta, low, high);
}

int OxAacVolChange::Filter(AVPacket* pkt)
{
    if (m_mode != 1 && (m_mode != 2 || m_delta == 0))
        return 0;
    OxAacRawFrameParser frame(m_samplingIndex);
    // The level needs only the channels' gains: the scan stops walking there.
    const int levelChannels = m_firstChannelOnly ? 1 : m_coreChannels;
    // Changing gains needs the full walk, hence 0: every channel stream must be found and its
    // limits known.
    if (!frame.Parse(pkt->data, static_cast<size_t>(pkt->size), m_mode == 1 ? levelChannels : 0))
        return AVERROR_INVALIDDATA;
    if (m_mode == 1) {
        int level = 0;
        for (int i = 0; i < frame.ChannelCount(); ++i) {
            if (frame.Channel(i).level)
                level = std::max(level, frame.Channel(i).globalGain);
        }
        m_mode = static_cast<int16_t>(level);
        return 0;
    }
    const int delta = BoundedDelta(frame, m_delta);
    if (delta == 0)
        return 0;
    // This may move the data to a new buffer; the recorded bit positions are offsets and stay
    // valid.
    const int ret = av_packet_make_writable(pkt);
    if (ret < 0)
        return ret;
    for (int i = 0; i < frame.ChannelCount(); ++i) {
        const OxAacChannelGain& c = frame.Channel(i);
        // BoundedDelta keeps the sum within 0..255, so it cannot spill into neighbouring bits.
        const unsigned gain = static_cast<unsigned>(c.globalGain + delta);
        // The 8 bits may straddle two bytes.
        const size_t byte = c.bitPosition / 8;
        const unsigned shift = c.bitPosition % 8;
        // Bit position 13 gives byte 1, shift 5 and mask 0x07f8, keeping the 5 bits before and 3
        // after. At shift 0 the next byte is left untouched, as it may lie past the packet.
        const unsigned field = 0xffu << (8 - shift);
        unsigned word = (unsigned(pkt->data[byte]) << 8) | (shift ? pkt->data[byte + 1] : 0);
        word = (word & ~field & 0xffffu) | (gain << (8 - shift));
        pkt->data[byte] = static_cast<uint8_t>(word >> 8);
        if (shift)
            pkt->data[byte + 1] = static_cast<uint8_t>(word);
    }
    return 0;
}

int set_vol_initial(int16_t mode, OxBitstreamFilter* filter)
{
    OxAacVolChange* step = AsVolChange(filter);
    if (!step)
        return -1;
    step->m_mode = mode;
    return 0;
}

int get_vol_initial(int16_t* value, OxBitstreamFilter* filter)
{
    OxAacVolChange* step = AsVolChange(filter);
    if (!step)
        return -1;
    *value = step->m_mode;
    return 0;
}

// Another kind of filter is left alone and still gives 0, where the other accessors return -1.
int set_volchange_delta(int16_t delta, OxBitstreamFilter* filter)
{
    if (OxAacVolChange* step = AsVolChange(filter)) {
        step->m_delta = delta;
        step->m_mode = 0;
    }
    return 0;
}

// Affects mode 1 only; a gain change still reaches every channel stream.
int set_vol_first_channel_only(bool firstOnly, OxBitstreamFilter* filter)
{
    OxAacVolChange* step = AsVolChange(filter);
    if (!step)
        return -1;
    step->m_firstChannelOnly = firstOnly;
    return 0;
}
