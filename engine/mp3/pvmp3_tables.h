// Tables of MPEG audio Layer III: sample rates, bit rates, the fixed-point
// frame length factors and the sizes of the side information.
//
// Version index 0 is MPEG-1, 1 MPEG-2, 2 MPEG-2.5. The bit-rate table has no
// entry for bitrate_index 15: the header decoder refuses that value.
#pragma once

#include <cstdint>

// Sample rate in Hz by version and sampling_frequency index; index 3 is 0.
extern const int32_t mp3_s_freq[3][4];
// kbit/s by version and bitrate_index 0 (free format, 0) to 14.
extern const int16_t mp3_bitrate[3][15];
// floor(144000 * 2^28 / rate) for the MPEG-1 rate of each sampling index.
extern const int32_t inv_sfreq[4];
// Side-information bytes by version and channel count - 1.
extern const int32_t mp3_side_info_size[3][2];
// PCM samples per channel in a frame, by version.
extern const int32_t mp3_samples_per_frame[3];
