// Bit reader and bit writer of the MP3 bit-stream code, and the CRC-16 of
// protected frames.
//
// tmp3Bits reads most significant bit first. Every byte index is masked to
// 16,384 bytes, so one reader serves a flat frame buffer (a frame is always
// shorter) and the main-data ring alike. A read touches only the bytes that
// hold the requested bits, so a reader never looks past the data it was
// given. out3Bits writes into a flat buffer four bytes at a time: the buffer
// needs three bytes of room behind the last written bit.
#pragma once

#include "OxAssert.h"

#include <cstdint>

// Size of the main-data rings; also the mask of every reader's byte index.
constexpr uint32_t kMp3RingSize = 16384;
constexpr uint32_t kMp3RingMask = kMp3RingSize - 1;

struct tmp3Bits
{
    uint8_t* pBuffer;
    uint32_t usedBits;                 // read position in bits from the buffer start
    int32_t inputBufferCurrentLength;  // valid bytes (header decoder and sync search)
    uint32_t offset;                   // write index in bytes when the reader is a ring
};

struct out3Bits
{
    uint8_t* pBuffer;
    uint32_t writtenBits;
    uint32_t startOffset;              // byte index of bit 0
};

// Feeds the n low bits of value, most significant first, into the CRC-16
// word (polynomial 0x8005, no reflection, no final XOR).
void calculate_crc(uint32_t value, uint32_t n, uint32_t* crc);

// The readers are inline: the scan and the repacker call them for every
// field of every frame.

// The n bits at the read position, reading only the bytes that hold them.
inline uint32_t oxmp3_read_bits(tmp3Bits* pStream, int32_t n)
{
    if (n == 0)
        return 0;
    const uint32_t byteIndex = pStream->usedBits >> 3;
    const uint32_t bitPos = pStream->usedBits & 7;
    const uint32_t bytes = (bitPos + static_cast<uint32_t>(n) + 7) >> 3;
    uint32_t word = 0;
    for (uint32_t i = 0; i < 4; ++i)
        word = (word << 8) | (i < bytes ? pStream->pBuffer[(byteIndex + i) & kMp3RingMask] : 0u);
    pStream->usedBits += static_cast<uint32_t>(n);
    return (word << bitPos) >> (32 - n);
}

// Next n bits (0 to 25) as an unsigned value.
inline uint32_t getNbits(tmp3Bits* pStream, int32_t n)
{
    if (!OX_ASSERT(n >= 0 && n <= 25))
        return 0;
    return oxmp3_read_bits(pStream, n);
}

// Next n bits, n from 1 to 9.
inline uint32_t getUpTo9bits(tmp3Bits* pStream, int32_t n)
{
    if (!OX_ASSERT(n >= 1 && n <= 9))
        return 0;
    return oxmp3_read_bits(pStream, n);
}

// Next n bits, n from 1 to 17.
inline uint32_t getUpTo17bits(tmp3Bits* pStream, int32_t n)
{
    if (!OX_ASSERT(n >= 1 && n <= 17))
        return 0;
    return oxmp3_read_bits(pStream, n);
}

// Reads n bits; when protect is set, feeds them into the CRC word.
inline uint32_t getbits_crc(tmp3Bits* pStream, int32_t n, uint32_t* crc, uint32_t protect)
{
    const uint32_t value = n <= 9 ? getUpTo9bits(pStream, n)
                         : n <= 17 ? getUpTo17bits(pStream, n)
                                   : getNbits(pStream, n);
    if (protect)
        calculate_crc(value, static_cast<uint32_t>(n), crc);
    return value;
}
// Next byte of a ring; the read position must be byte-aligned and the ring
// not empty.
uint8_t getAligned8bits(tmp3Bits* pStream);

// Appends bytes to a ring at its write index.
void fillMainDataBuf8bits(tmp3Bits* pStream, uint8_t byte);
void fillMainDataBuf(tmp3Bits* pStream, const uint8_t* bytes, int32_t count);
// Appends count bytes of another ring, starting at its byte index from.
void fillMainDataBufFromRing(tmp3Bits* pStream, const tmp3Bits* source, uint32_t from, int32_t count);
// Appends count copies of one byte.
void fillMainDataBufValue(tmp3Bits* pStream, uint8_t byte, int32_t count);
// Moves up to count bytes from a byte-aligned ring into the writer, as many
// as the ring holds; returns how many.
int32_t getAlignedBytes(tmp3Bits* pStream, out3Bits* pOut, int32_t count);

// Writes the low n bits (0 to 25) of value; nothing without a writer.
void putNbits(uint32_t value, out3Bits* pStream, int32_t n);
// putNbits, and when protect is set and a CRC word is given, feeds the same
// bits into it; without a writer this only computes the CRC.
void putbits_crc(uint32_t value, out3Bits* pStream, int32_t n, uint32_t* crc, uint32_t protect);
// Writes one byte at a byte-aligned position; nothing without a writer.
void putAligned8bits(uint8_t byte, out3Bits* pStream);

