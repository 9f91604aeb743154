// Decoded MPEG audio Layer III frame header and side information.
//
// Only headers and side information are read and rewritten; main data moves
// as opaque bytes. global_gain is held as the coded value minus 210.
#pragma once

#include <cstdint>

struct mp3Header
{
    int32_t version_x;         // 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5, -1 reserved
    int32_t layer_description; // 4 minus the layer bits: 3 for Layer III
    int32_t error_protection;  // 1 when a CRC follows the header
    int32_t bitrate_index;
    int32_t sampling_frequency;
    int32_t padding;
    int32_t extension;         // private_bit
    int32_t mode;              // 0 stereo, 1 joint, 2 dual, 3 single channel
    int32_t mode_ext;
    int32_t copyright;
    int32_t original;
    int32_t emphasis;
};

struct granuleInfo
{
    int32_t part2_3_length;
    int32_t big_values;
    int32_t global_gain;
    int32_t scalefac_compress;
    int32_t window_switching_flag;
    int32_t block_type;
    int32_t mixed_block_flag;
    int32_t table_select[3];
    int32_t subblock_gain[3];
    int32_t region0_count;
    int32_t region1_count;
    int32_t preflag;
    int32_t scalefac_scale;
    int32_t count1table_select;
};

struct channelInfo
{
    int32_t scfsi[4];
    granuleInfo gran[2];
};

struct mp3SideInfo
{
    int32_t main_data_begin;
    int32_t private_bits;
    channelInfo ch[2];
};

// Results of the header decoder, the sync search and the side-information
// reader; callers treat any non-zero code as an unreadable frame.
enum tmp3ErrorCode
{
    NO_DECODING_ERROR = 0,
    UNSUPPORTED_LAYER_VERSION = 1, // the reserved version code
    UNSUPPORTED_BITRATE_RATE = 2,  // free format, bitrate_index 15 or a reserved sample rate
    SIDE_INFO_ERROR = 7,           // window switching with block_type 0
    NO_ENOUGH_DATA = 11,           // fewer than the 4 header bytes
    SYNC_LOST = 12
};
