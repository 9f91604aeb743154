/*
 * Unpacks the side information that follows a Layer III header into mp3SideInfo. The header must
 * be decoded first, because version, mode and protection choose the field widths, the channel
 * count and the CRC handling. Fields are fetched in groups and split by shifts, and the groups
 * must be read in stream order, since each read moves the position and feeds the CRC. An MPEG-1
 * frame takes 136 bits in mono and 256 in stereo; the other versions take 72 and 136.
 */
#include "pvmp3_get_side_info.h"

namespace {

// The 22 bits after window_switching_flag, whose layout depends on it.
tmp3ErrorCode readRegionFields(tmp3Bits* in, granuleInfo* gr, uint32_t* crc, uint32_t protect)
{
    // Both layouts fill the same 22 bits: 2+1+5+5+3+3+3 with window switching, 5+5+5+4+3 without,
    // so one read serves both.
    const uint32_t bits = getbits_crc(in, 22, crc, protect);
    if (gr->window_switching_flag) {
        gr->block_type = static_cast<int32_t>(bits >> 20);
        gr->mixed_block_flag = static_cast<int32_t>((bits >> 19) & 1);
        gr->table_select[0] = static_cast<int32_t>((bits >> 14) & 0x1f);
        gr->table_select[1] = static_cast<int32_t>((bits >> 9) & 0x1f);
        gr->subblock_gain[0] = static_cast<int32_t>((bits >> 6) & 7);
        gr->subblock_gain[1] = static_cast<int32_t>((bits >> 3) & 7);
        gr->subblock_gain[2] = static_cast<int32_t>(bits & 7);
        // Block type 0 is not allowed together with window switching; the fields above are already
        // written when this returns.
        if (gr->block_type == 0)
            return SIDE_INFO_ERROR;
        // The stream carries no region counts in this layout, so fixed ones are set; either pair
        // adds up to 20.
        if (gr->block_type == 2 && gr->mixed_block_flag == 0) {
            gr->region0_count = 8;
            gr->region1_count = 12;
        } else {
            gr->region0_count = 7;
            gr->region1_count = 13;
        }
    } else {
        gr->table_select[0] = static_cast<int32_t>(bits >> 17);
        gr->table_select[1] = static_cast<int32_t>((bits >> 12) & 0x1f);
        gr->table_select[2] = static_cast<int32_t>((bits >> 7) & 0x1f);
        gr->region0_count = static_cast<int32_t>((bits >> 3) & 0xf);
        gr->region1_count = static_cast<int32_t>(bits & 7);
        // Without window switching the block type is not coded, so it is set here and does not
        // keep the value of an earlier frame.
        gr->block_type = 0;
    }
    return NO_DECODING_ERROR;
}

} // namespace

tmp3ErrorCode pvmp3_get_side_info(tmp3Bits* in, mp3SideInfo* si, const mp3Header* info, uint32_t* crc)
{
    const uint32_t protect = static_cast<uint32_t>(info->error_protection);
    const int32_t channels = info->mode == 3 ? 1 : 2;

    if (info->version_x == 0) {
        if (channels == 1) {
            // 9 bits of main_data_begin and 5 private bits; stereo has only 3 private bits, hence
            // the read of 12 below.
            const uint32_t bits = getbits_crc(in, 14, crc, protect);
            si->main_data_begin = static_cast<int32_t>(bits >> 5);
            si->private_bits = static_cast<int32_t>(bits & 0x1f);
        } else {
            const uint32_t bits = getbits_crc(in, 12, crc, protect);
            si->main_data_begin = static_cast<int32_t>(bits >> 3);
            si->private_bits = static_cast<int32_t>(bits & 7);
        }
        for (int32_t ch = 0; ch < channels; ++ch) {
            // Band 0 is the highest of the four bits: a value of 8 sets scfsi[0] alone.
            const uint32_t scfsi = getbits_crc(in, 4, crc, protect);
            for (int32_t band = 0; band < 4; ++band)
                si->ch[ch].scfsi[band] = static_cast<int32_t>((scfsi >> (3 - band)) & 1);
        }
        // The granule loop must stay outside the channel loop, as the stream holds both channels
        // of granule 0 before granule 1.
        for (int32_t gr = 0; gr < 2; ++gr) {
            for (int32_t ch = 0; ch < channels; ++ch) {
                granuleInfo* g = &si->ch[ch].gran[gr];
                g->part2_3_length = static_cast<int32_t>(getbits_crc(in, 12, crc, protect));
                const uint32_t bits = getbits_crc(in, 22, crc, protect);
                g->big_values = static_cast<int32_t>(bits >> 13);
                // Eight coded bits minus 210 give a range from -210 to 45.
                g->global_gain = static_cast<int32_t>((bits >> 5) & 0xff) - 210;
                g->scalefac_compress = static_cast<int32_t>((bits >> 1) & 0xf);
                g->window_switching_flag = static_cast<int32_t>(bits & 1);
                const tmp3ErrorCode err = readRegionFields(in, g, crc, protect);
                // An error ends the reading at once, with the read position inside the side
                // information and the later granules not filled.
                if (err != NO_DECODING_ERROR)
                    return err;
                const uint32_t flags = getbits_crc(in, 3, crc, protect);
                g->preflag = static_cast<int32_t>(flags >> 2);
                g->scalefac_scale = static_cast<int32_t>((flags >> 1) & 1);
                g->count1table_select = static_cast<int32_t>(flags & 1);
            }
        }
    } else {
        if (channels == 1) {
            // main_data_begin has 8 bits here, one fewer than in MPEG-1, followed by 1 private bit
            // in mono or 2 in stereo.
            const uint32_t bits = getbits_crc(in, 9, crc, protect);
            si->main_data_begin = static_cast<int32_t>(bits >> 1);
            si->private_bits = static_cast<int32_t>(bits & 1);
        } else {
            const uint32_t bits = getbits_crc(in, 10, crc, protect);
            si->main_data_begin = static_cast<int32_t>(bits >> 2);
            si->private_bits = static_cast<int32_t>(bits & 3);
        }
        for (int32_t ch = 0; ch < channels; ++ch) {
            granuleInfo* g = &si->ch[ch].gran[0];
            uint32_t bits = getbits_crc(in, 21, crc, protect);
            g->part2_3_length = static_cast<int32_t>(bits >> 9);
            g->big_values = static_cast<int32_t>(bits & 0x1ff);
            bits = getbits_crc(in, 18, crc, protect);
            g->global_gain = static_cast<int32_t>(bits >> 10) - 210;
            // scalefac_compress is 9 bits wide here against 4 in MPEG-1, which makes this read 8 +
            // 9 + 1 = 18 bits.
            g->scalefac_compress = static_cast<int32_t>((bits >> 1) & 0x1ff);
            g->window_switching_flag = static_cast<int32_t>(bits & 1);
            const tmp3ErrorCode err = readRegionFields(in, g, crc, protect);
            if (err != NO_DECODING_ERROR)
                return err;
            // These versions code no preflag, so two flag bits remain instead of three.
            bits = getbits_crc(in, 2, crc, protect);
            g->scalefac_scale = static_cast<int32_t>(bits >> 1);
            g->count1table_select = static_cast<int32_t>(bits & 1);
        }
    }
    return NO_DECODING_ERROR;
}
