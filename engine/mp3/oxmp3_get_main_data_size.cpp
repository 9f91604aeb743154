/*
 * Computes Layer III frame lengths and the bytes left for main data once header, side information
 * and optional CRC are taken off. One fixed-point formula serves three kinds of input: parsed
 * header fields, four raw header bytes, and a queued item whose bit rate belongs to the output.
 * Only the overload taking the decoder state stores anything, namely the source frame's length.
 */
#include "oxmp3_get_main_data_size.h"

#include "OxAssert.h"
#include "OxMP3FrameSizeInfo.h"
#include "OxMP3FramesItem.h"
#include "OxMP3GainChangeInfo.h"
#include "OxMP3GainFrameInfo.h"
#include "oxs_tmp3dec_file.h"
#include "pvmp3_tables.h"

#include <algorithm>

namespace {

int32_t slotSize(int32_t frameLength, int32_t version, int32_t mode, bool isProtected)
{
    const int32_t channels = mode == 3 ? 1 : 2;
    const int32_t size = frameLength - 4 - mp3_side_info_size[version][channels - 1] - (isProtected ? 2 : 0);
    // A refused header gives length 0, which would come out negative here; callers can rely on a
    // size of 0 or more.
    return std::max(size, 0);
}

} // namespace

int32_t oxmp3_frame_length(int32_t version, int32_t samplingIndex, int32_t bitrateIndex, int32_t padding)
{
    if (!OX_ASSERT(version >= 0 && version <= 2) || !OX_ASSERT(samplingIndex >= 0 && samplingIndex <= 3)
        || !OX_ASSERT(bitrateIndex >= 0 && bitrateIndex <= 14))
        return 0;
    // kbit/s * 144000 / rate in fixed point: the MPEG-1 rate of the sampling
    // index times 2^version is the frame's rate, and MPEG-2 and MPEG-2.5
    // frames hold half the samples.
    const uint64_t scaled = (static_cast<uint64_t>(mp3_bitrate[version][bitrateIndex]) << 20)
                          * static_cast<uint64_t>(inv_sfreq[samplingIndex]) >> 28;
    // Shifting by version fewer bits doubles the length per version step, as MPEG-2 runs at half
    // and MPEG-2.5 at a quarter of the MPEG-1 rate. MPEG-2 at 22,050 Hz and 64 kbit/s gives 417
    // here and 208 after the halving below.
    int32_t length = static_cast<int32_t>(scaled) >> (20 - version);
    if (version != 0)
        length >>= 1;
    return length + padding;
}

int32_t oxmp3_header_frame_length(const uint8_t* header)
{
    // Eleven sync bits are tested, not twelve, because MPEG-2.5 headers have the twelfth clear.
    if (header[0] != 0xff || (header[1] & 0xe0) != 0xe0)
        return 0;
    static const int32_t versions[4] = {2, -1, 1, 0}; // 2.5, reserved, 2, 1
    const int32_t version = versions[(header[1] >> 3) & 3];
    const int32_t bitrateIndex = header[2] >> 4;
    const int32_t samplingIndex = (header[2] >> 2) & 3;
    // These values must stop here: version -1 and bit rate index 15 lie outside what
    // oxmp3_frame_length accepts, and index 0 would yield just the padding.
    if (version < 0 || bitrateIndex == 0 || bitrateIndex == 15 || samplingIndex == 3)
        return 0;
    return oxmp3_frame_length(version, samplingIndex, bitrateIndex, (header[2] >> 1) & 1);
}

int32_t oxmp3_max_main_data_begin(int32_t version)
{
    return version == 0 ? 511 : 255;
}

int32_t oxmp3_main_data_size(const mp3Header* info)
{
    const int32_t length =
        oxmp3_frame_length(info->version_x, info->sampling_frequency, info->bitrate_index, info->padding);
    return slotSize(length, info->version_x, info->mode, info->error_protection != 0);
}

int32_t oxmp3_get_main_data_size(const mp3Header* info, oxtmp3dec_file* pVars)
{
    pVars->frame_length = oxmp3_frame_length(info->version_x, info->sampling_frequency,
                                             info->bitrate_index, info->padding);
    return oxmp3_main_data_size(info);
}

// Only the bit rate comes from the change record. An unpadded MPEG-1 stereo frame at 44.1 kHz
// without CRC grows from 381 to 486 bytes when raised from 128 to 160 kbit/s.
int32_t oxmp3_get_main_data_size(const OxMP3FramesItem* item)
{
    const OxMP3FrameSizeInfo* format = item->m_pFramesSizeInfo;
    const OxMP3GainFrameInfo* frame = item->m_pGainFrameInfo;
    const int32_t padding = (frame->flags & OxMP3GainFrameInfo::Padding) ? 1 : 0;
    const int32_t length = oxmp3_frame_length(format->m_version, format->m_samplingIndex,
                                              item->m_pGainChangeInfo->bitrateIndex(), padding);
    return slotSize(length, format->m_version, format->m_mode,
                    (frame->flags & OxMP3GainFrameInfo::Protected) != 0);
}
