// Frame sync search and frame header decoding.
//
// The decoder needs only the four header bytes; whether the input holds the
// whole frame is the caller's check, made with the frame length.
#pragma once

#include "oxmp3_getbits.h"
#include "pvmp3_header.h"

// Searches the input for the next sync word at a byte boundary, starting
// with the second byte; on success the read position lies just behind the
// 11 sync bits of a header whose four bytes are all in the input.
tmp3ErrorCode pvmp3_header_sync(tmp3Bits* inputStream);

// Decodes the header at the read position (searching for a sync word when
// there is none). A protected frame's CRC word starts at 0xFFFF and takes the
// last 16 header bits. The layer is not checked.
tmp3ErrorCode pvmp3_decode_header(tmp3Bits* inputStream, mp3Header* info, uint32_t* crc);
