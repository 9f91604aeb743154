/*
 * Walks one raw AAC frame element by element, noting where each channel's global_gain lies, how
 * far its scalefactors range and which coding tools occur. Parse dispatches on the element id, and
 * ParseChannelStream handles one channel in bitstream order. That order matters, as the fields
 * have no index: each skip must consume the exact number of bits or everything after it is
 * misread. m_bandCodebook carries the section data of the current channel to the scalefactor and
 * spectral steps and is overwritten by the next channel.
 */
#include "OxAacRawFrameParser.h"

#include "OxAacHuffman.h"
#include "OxAacTables.h"

#include <algorithm>

namespace {
// The order gives the values of the 3-bit id in the stream, so the entries must not be rearranged.
enum ElementId { ID_SCE, ID_CPE, ID_CCE, ID_LFE, ID_DSE, ID_PCE, ID_FIL, ID_END };
enum WindowSequence { ONLY_LONG, LONG_START, EIGHT_SHORT, LONG_STOP };
enum Codebook { ZERO_HCB = 0, ESC_HCB = 11, RESERVED_HCB = 12, NOISE_HCB = 13, INTENSITY_HCB2 = 14, INTENSITY_HCB = 15 };
} // namespace

OxAacRawFrameParser::OxAacRawFrameParser(int samplingIndex) : m_samplingIndex(samplingIndex) {}

// Stops right after the gain of level channel number levelChannels; 0, or more than the frame has,
// walks the whole frame. After an early stop m_endByte stays 0, because only the end element sets
// it.
bool OxAacRawFrameParser::Parse(const uint8_t* data, size_t size, int levelChannels)
{
    m_levelChannelsWanted = levelChannels;
    m_levelChannels = 0;
    m_stopped = false;
    m_channelCount = 0;
    m_endByte = 0;
    m_tools = 0;
    // The index selects the band tables, which are used for 0 to 12.
    if (m_samplingIndex < 0 || m_samplingIndex > 12)
        return false;
    OxBitReader r(data, size);
    for (;;) {
        if (m_stopped)
            return true;
        // Several elements are skipped without a check of their own, so running past the data is
        // caught here before the next id is used.
        if (r.Overrun())
            return false;
        switch (r.Read(3)) {
        case ID_SCE:
        case ID_LFE: {
            r.Skip(4);
            IcsInfo info;
            if (!ParseChannelStream(r, false, info, true))
                return false;
            break;
        }
        case ID_CPE: {
            r.Skip(4);
            IcsInfo info;
            const bool commonWindow = r.ReadBit();
            if (commonWindow) {
                if (!ParseIcsInfo(r, info))
                    return false;
                const int msMaskPresent = r.Read(2);
                if (msMaskPresent == 3)
                    return false;
                if (msMaskPresent != 0)
                    m_tools |= MidSide;
                // Mask value 1 sends one bit for each band of each group, 36 bits for 3 groups of
                // 12 bands. Value 2 turns the tool on for all bands and sends none.
                if (msMaskPresent == 1)
                    r.Skip(size_t(info.numWindowGroups) * info.maxSfb);
            }
            if (!ParseChannelStream(r, commonWindow, info, true))
                return false;
            // After an early stop the reader stands just behind the first channel's gain, not at
            // the second channel. Without a common window this call reads window info of its own
            // into info.
            if (!m_stopped && !ParseChannelStream(r, commonWindow, info, true))
                return false;
            break;
        }
        case ID_CCE:
            if (!ParseCouplingChannel(r))
                return false;
            break;
        case ID_DSE: {
            r.Skip(4);
            const bool align = r.ReadBit();
            size_t count = r.Read(8);
            // 255 announces a second count byte: 255 followed by 10 means 265 bytes.
            if (count == 255)
                count += r.Read(8);
            if (align)
                r.ByteAlign();
            r.Skip(count * 8);
            break;
        }
        case ID_PCE:
            SkipProgramConfig(r);
            break;
        case ID_FIL: {
            size_t count = r.Read(4);
            // The extra count byte includes one already counted: 15 followed by 20 means 34 bytes.
            if (count == 15)
                count += r.Read(8) - 1;
            r.Skip(count * 8);
            break;
        }
        case ID_END:
            r.ByteAlign();
            if (r.Overrun())
                return false;
            // The end includes the padding bits up to the byte boundary.
            m_endByte = r.Position() / 8;
            return true;
        }
    }
}

bool OxAacRawFrameParser::ParseIcsInfo(OxBitReader& r, IcsInfo& info)
{
    r.Skip(1); // ics_reserved_bit
    info.windowSequence = r.Read(2);
    r.Skip(1); // window_shape
    info.shortWindows = info.windowSequence == EIGHT_SHORT;
    size_t bands;
    if (info.shortWindows) {
        m_tools |= ShortWindows;
        info.maxSfb = r.Read(4);
        // Each bit stands for one of windows 2 to 8, and a set bit joins the window to the group
        // before it. 1101100 gives groups of 3, 3, 1 and 1 windows, always 8 in sum.
        const unsigned grouping = r.Read(7);
        info.numWindowGroups = 1;
        info.windowGroupLength[0] = 1;
        for (int bit = 6; bit >= 0; --bit) {
            if (grouping & (1u << bit)) {
                ++info.windowGroupLength[info.numWindowGroups - 1];
            } else {
                info.windowGroupLength[info.numWindowGroups++] = 1;
            }
        }
        info.swbOffsets = OxAacTables::kShortBands[m_samplingIndex].offsets;
        bands = OxAacTables::kShortBands[m_samplingIndex].bands;
    } else {
        info.maxSfb = r.Read(6);
        info.numWindowGroups = 1;
        info.windowGroupLength[0] = 1;
        // Prediction belongs to AAC Main and LTP, never to the LC core.
        if (r.ReadBit())
            return false;
        info.swbOffsets = OxAacTables::kLongBands[m_samplingIndex].offsets;
        bands = OxAacTables::kLongBands[m_samplingIndex].bands;
    }
    // Later steps index the band offsets by sfb up to maxSfb, so a count above the table's bands
    // is refused here.
    return size_t(info.maxSfb) <= bands && !r.Overrun();
}

bool OxAacRawFrameParser::ParseChannelStream(OxBitReader& r, bool commonWindow, IcsInfo& info, bool level)
{
    if (m_channelCount == kMaxChannels)
        return false;
    OxAacChannelGain& gain = m_channels[m_channelCount++];
    // The position is that of the 8-bit global_gain itself, taken before it is read.
    gain.bitPosition = r.Position();
    gain.globalGain = r.Read(8);
    gain.level = level;
    // These start values lie far outside the real range; a minimum still above its maximum means
    // the channel has no band of that kind.
    gain.minScalefactor = gain.minNoise = 1 << 20;
    gain.maxScalefactor = gain.maxNoise = -(1 << 20);
    // A coupling channel passes level as false, so it takes a slot in m_channels but does not
    // count towards the wanted number.
    if (level && ++m_levelChannels == m_levelChannelsWanted) {
        m_stopped = true;
        return !r.Overrun();
    }
    // With a common window the caller has already read the window info shared by both channels.
    if (!commonWindow && !ParseIcsInfo(r, info))
        return false;
    if (!ParseSectionData(r, info) || !ParseScalefactors(r, info, gain))
        return false;
    if (r.ReadBit()) { // pulse_data
        m_tools |= Pulse;
        const int pulses = r.Read(2) + 1;
        // 6 bits of start band, then 9 for each pulse: two pulses take 24 bits.
        r.Skip(6 + pulses * 9);
    }
    if (r.ReadBit())
        SkipTns(r, info);
    if (r.ReadBit())
        SkipGainControl(r, info);
    return SkipSpectralData(r, info);
}

// Fills m_bandCodebook with runs of bands that share a codebook, until each group's maxSfb bands
// are covered.
bool OxAacRawFrameParser::ParseSectionData(OxBitReader& r, const IcsInfo& info)
{
    const unsigned bits = info.shortWindows ? 3 : 5;
    const unsigned escape = (1u << bits) - 1;
    for (int g = 0; g < info.numWindowGroups; ++g) {
        int k = 0;
        while (k < info.maxSfb) {
            const unsigned codebook = r.Read(4);
            if (codebook == RESERVED_HCB)
                return false;
            int length = 0;
            unsigned increment;
            // An increment with all bits set means that the length goes on: in a long window 31
            // followed by 9 is 40 bands.
            do {
                increment = r.Read(bits);
                length += increment;
                if (r.Overrun())
                    return false;
            } while (increment == escape);
            // Checked before the fill, which would otherwise write past the group's bands.
            if (k + length > info.maxSfb)
                return false;
            std::fill(m_bandCodebook[g] + k, m_bandCodebook[g] + k + length, static_cast<uint8_t>(codebook));
            k += length;
        }
    }
    return true;
}

bool OxAacRawFrameParser::ParseScalefactors(OxBitReader& r, const IcsInfo& info, OxAacChannelGain& gain)
{
    const OxAacHuffman& book = OxAacHuffman::Scalefactor();
    int scalefactor = gain.globalGain;
    // Noise levels run separately from scalefactors, starting 90 below global_gain. Neither value
    // restarts at a new group.
    int noise = gain.globalGain - 90;
    bool firstNoise = true;
    for (int g = 0; g < info.numWindowGroups; ++g) {
        for (int sfb = 0; sfb < info.maxSfb; ++sfb) {
            const int codebook = m_bandCodebook[g][sfb];
            int difference = 0;
            if (codebook == ZERO_HCB)
                continue;
            if (codebook == NOISE_HCB && firstNoise) {
                // The first noise band sends 9 plain bits in place of a Huffman code. With a
                // global_gain of 160, a raw 250 gives -6 and a noise level of 70 - 6 = 64.
                difference = static_cast<int>(r.Read(9)) - 256;
                firstNoise = false;
            } else if (!book.DecodeScalefactor(r, difference)) {
                return false;
            }
            // The difference is decoded but not used; reading it keeps the reader in step.
            if (codebook == INTENSITY_HCB || codebook == INTENSITY_HCB2) {
                // Intensity positions do not depend on global_gain.
                m_tools |= Intensity;
            } else if (codebook == NOISE_HCB) {
                m_tools |= Noise;
                noise += difference;
                gain.minNoise = std::min(gain.minNoise, noise);
                gain.maxNoise = std::max(gain.maxNoise, noise);
            } else {
                scalefactor += difference;
                gain.minScalefactor = std::min(gain.minScalefactor, scalefactor);
                gain.maxScalefactor = std::max(gain.maxScalefactor, scalefactor);
            }
        }
    }
    return !r.Overrun();
}

void OxAacRawFrameParser::SkipTns(OxBitReader& r, const IcsInfo& info)
{
    m_tools |= Tns;
    const int windows = info.shortWindows ? 8 : 1;
    for (int w = 0; w < windows; ++w) {
        const int filters = r.Read(info.shortWindows ? 1 : 2);
        if (!filters)
            continue;
        const int coefRes = r.Read(1);
        for (int f = 0; f < filters; ++f) {
            r.Skip(info.shortWindows ? 4 : 6); // length
            const int order = r.Read(info.shortWindows ? 3 : 5);
            if (!order)
                continue;
            r.Skip(1); // direction
            const int compress = r.Read(1);
            // Coefficients take 3 or 4 bits, one less when compressed: order 12 with coefRes 1 and
            // no compression is 48 bits.
            r.Skip(size_t(order) * (3 + coefRes - compress));
        }
    }
}

void OxAacRawFrameParser::SkipGainControl(OxBitReader& r, const IcsInfo& info)
{
    const int maxBand = r.Read(2);
    int windows;
    // The first window of a sequence may use another width than the rest. ONLY_LONG has a single
    // window, so its second entry is never read.
    int locationBits[2];
    switch (info.windowSequence) {
    case ONLY_LONG:
        windows = 1;
        locationBits[0] = 5;
        break;
    case LONG_START:
        windows = 2;
        locationBits[0] = 4;
        locationBits[1] = 2;
        break;
    case EIGHT_SHORT:
        windows = 8;
        locationBits[0] = locationBits[1] = 2;
        break;
    default: // LONG_STOP
        windows = 2;
        locationBits[0] = 4;
        locationBits[1] = 5;
        break;
    }
    for (int band = 1; band <= maxBand; ++band) {
        for (int w = 0; w < windows; ++w) {
            const int adjustments = r.Read(3);
            // Each adjustment is 4 bits of level plus its location: two of them in the second
            // window of LONG_START take 12 bits.
            r.Skip(size_t(adjustments) * (4 + locationBits[w == 0 ? 0 : 1]));
        }
    }
}

bool OxAacRawFrameParser::SkipSpectralData(OxBitReader& r, const IcsInfo& info) const
{
    for (int g = 0; g < info.numWindowGroups; ++g) {
        for (int sfb = 0; sfb < info.maxSfb; ++sfb) {
            const int codebook = m_bandCodebook[g][sfb];
            // Zero, noise and intensity bands send no spectral codewords, and this also keeps the
            // argument of Spectral within 1 to 11.
            if (codebook == ZERO_HCB || codebook > ESC_HCB)
                continue;
            const unsigned width = info.swbOffsets[sfb + 1] - info.swbOffsets[sfb];
            // Grouped windows are coded together: a band 4 wide in a group of 3 windows is 12
            // values, three codewords of a four-value book.
            if (!OxAacHuffman::Spectral(codebook).SkipValues(r, width * info.windowGroupLength[g]))
                return false;
        }
    }
    return true;
}

bool OxAacRawFrameParser::ParseCouplingChannel(OxBitReader& r)
{
    r.Skip(4);
    const bool independentlySwitched = r.ReadBit();
    const int coupled = r.Read(3);
    int gainLists = 0;
    // coupled is one less than the number of targets. A pair coupled on both sides brings two gain
    // lists, so one such pair and one single channel make 3.
    for (int c = 0; c <= coupled; ++c) {
        ++gainLists;
        const bool targetIsCpe = r.ReadBit();
        r.Skip(4);
        if (targetIsCpe) {
            const bool left = r.ReadBit();
            const bool right = r.ReadBit();
            if (left && right)
                ++gainLists;
        }
    }
    r.Skip(1 + 1 + 2); // cc_domain, gain_element_sign, gain_element_scale
    IcsInfo info;
    if (!ParseChannelStream(r, false, info, false))
        return false;
    const OxAacHuffman& book = OxAacHuffman::Scalefactor();
    int difference;
    // The first list has no gain data in the stream, so reading starts with the second.
    for (int c = 1; c < gainLists; ++c) {
        // An independently switched element sends no flag bit, and the short circuit keeps it from
        // being read.
        const bool common = independentlySwitched || r.ReadBit();
        if (common) {
            if (!book.DecodeScalefactor(r, difference))
                return false;
            continue;
        }
        for (int g = 0; g < info.numWindowGroups; ++g) {
            for (int sfb = 0; sfb < info.maxSfb; ++sfb) {
                if (m_bandCodebook[g][sfb] != ZERO_HCB && !book.DecodeScalefactor(r, difference))
                    return false;
            }
        }
    }
    return !r.Overrun();
}

void OxAacRawFrameParser::SkipProgramConfig(OxBitReader& r)
{
    r.Skip(4 + 2 + 4); // element_instance_tag, object_type, sampling_frequency_index
    const int front = r.Read(4);
    const int side = r.Read(4);
    const int back = r.Read(4);
    const int lfe = r.Read(2);
    const int assoc = r.Read(3);
    const int cc = r.Read(4);
    if (r.ReadBit())
        r.Skip(4); // mono mixdown
    if (r.ReadBit())
        r.Skip(4); // stereo mixdown
    if (r.ReadBit())
        r.Skip(3); // matrix mixdown
    // Front, side, back and coupling entries take 5 bits, the others 4: one front, one back and
    // one LFE make 14.
    r.Skip(size_t(front + side + back + cc) * 5 + size_t(lfe + assoc) * 4);
    // The comment field starts on a byte boundary, so aligning must come before its length byte is
    // read.
    r.ByteAlign();
    r.Skip(size_t(r.Read(8)) * 8);
}
