// Frame header writer: the inverse of pvmp3_decode_header.
#pragma once

#include "oxmp3_getbits.h"
#include "pvmp3_header.h"

// Writes the 4-byte header of a decoded header (version index 0 to 2). For
// a protected frame the CRC word starts at 0xFFFF and takes the last 16
// header bits. Returns 0.
int32_t oxmp3_encode_header(const mp3Header* info, out3Bits* pStream, uint32_t* crc);
