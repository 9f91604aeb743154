// Frame length and main-data slot size of Layer III frames.
//
// A source frame's slot is what its header says; an output frame's capacity
// follows from the bit rate the output sizing chose for it. Neither is ever
// negative.
#pragma once

#include "pvmp3_header.h"

#include <cstdint>

struct oxtmp3dec_file;
class OxMP3FramesItem;

// Frame length in bytes, padding included, of a valid version, sampling
// index and bitrate_index (1 to 14; 0 gives the padding byte alone).
int32_t oxmp3_frame_length(int32_t version, int32_t samplingIndex, int32_t bitrateIndex, int32_t padding);

// Frame length, padding included, of the Layer III frame whose four header
// bytes start at header; 0 when they are no frame header (no sync, a
// reserved version or rate, a free or invalid bit rate).
int32_t oxmp3_header_frame_length(const uint8_t* header);

// The largest main_data_begin of a version: how far back, in bytes, a
// frame's main data can begin before its slot (9 bits in MPEG-1, 8 bits in
// MPEG-2 and MPEG-2.5).
int32_t oxmp3_max_main_data_begin(int32_t version);

// Main-data bytes of a frame with this header.
int32_t oxmp3_main_data_size(const mp3Header* info);

// Main-data bytes of a source frame; stores its frame length in the state.
int32_t oxmp3_get_main_data_size(const mp3Header* info, oxtmp3dec_file* pVars);

// Main-data bytes an output frame can carry at the bitrate_index of its
// change record, in the format of its stream, with the source frame's
// padding and CRC.
int32_t oxmp3_get_main_data_size(const OxMP3FramesItem* item);
