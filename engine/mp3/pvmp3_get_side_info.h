// Side-information reader of MPEG audio Layer III frames.
#pragma once

#include "oxmp3_getbits.h"
#include "pvmp3_header.h"

// Reads the side information at the read position, feeding every bit into
// the CRC word of a protected frame (the caller has already read the 16-bit
// CRC field). MPEG-2 and MPEG-2.5 fill granule 0 only and leave preflag as
// it was. The caller makes sure the input holds the whole side information.
tmp3ErrorCode pvmp3_get_side_info(tmp3Bits* inputStream, mp3SideInfo* si, const mp3Header* info, uint32_t* crc);
