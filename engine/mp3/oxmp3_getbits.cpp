/*
 * Moves main data through the rings and writes bit fields, with their CRC, into a flat output
 * buffer. Ring positions are running counts, masked only when a byte is addressed, so the write
 * index minus the read position in bytes is the fill level. The append functions do not compare
 * the two: the caller must keep unread data within the ring size. Writers advance writtenBits, so
 * output is produced strictly front to back.
 */
#include "oxmp3_getbits.h"

#include "OxAssert.h"

#include <algorithm>
#include <cstring>

uint8_t getAligned8bits(tmp3Bits* pStream)
{
    OX_ASSERT((pStream->usedBits & 7) == 0);
    OX_ASSERT(pStream->usedBits != (pStream->offset << 3));
    const uint8_t byte = pStream->pBuffer[(pStream->usedBits >> 3) & kMp3RingMask];
    pStream->usedBits += 8;
    return byte;
}

void fillMainDataBuf8bits(tmp3Bits* pStream, uint8_t byte)
{
    pStream->pBuffer[pStream->offset & kMp3RingMask] = byte;
    ++pStream->offset;
}

void fillMainDataBuf(tmp3Bits* pStream, const uint8_t* bytes, int32_t count)
{
    if (!OX_ASSERT(count >= 0 && static_cast<uint32_t>(count) <= kMp3RingSize))
        return;
    const uint32_t start = pStream->offset & kMp3RingMask;
    // With the write index at 16,380, ten bytes split into four at the ring's end and six at its
    // start.
    const uint32_t first = std::min(static_cast<uint32_t>(count), kMp3RingSize - start);
    std::memcpy(pStream->pBuffer + start, bytes, first);
    std::memcpy(pStream->pBuffer, bytes + first, static_cast<uint32_t>(count) - first);
    pStream->offset += static_cast<uint32_t>(count);
}

void fillMainDataBufFromRing(tmp3Bits* pStream, const tmp3Bits* source, uint32_t from, int32_t count)
{
    while (count > 0) {
        const uint32_t src = from & kMp3RingMask;
        const uint32_t dst = pStream->offset & kMp3RingMask;
        // Each piece stops at whichever ring edge comes first, since the two rings wrap at
        // different points. From 16,380 to 16,382, ten bytes go as 2, 2 and 6. The source's own
        // read position stays where it was.
        const uint32_t n = std::min({static_cast<uint32_t>(count), kMp3RingSize - src, kMp3RingSize - dst});
        std::memmove(pStream->pBuffer + dst, source->pBuffer + src, n);
        pStream->offset += n;
        from += n;
        count -= static_cast<int32_t>(n);
    }
}

void fillMainDataBufValue(tmp3Bits* pStream, uint8_t byte, int32_t count)
{
    while (count > 0) {
        const uint32_t dst = pStream->offset & kMp3RingMask;
        const uint32_t n = std::min(static_cast<uint32_t>(count), kMp3RingSize - dst);
        std::memset(pStream->pBuffer + dst, byte, n);
        pStream->offset += n;
        count -= static_cast<int32_t>(n);
    }
}

int32_t getAlignedBytes(tmp3Bits* pStream, out3Bits* pOut, int32_t count)
{
    OX_ASSERT((pStream->usedBits & 7) == 0 && (pOut->writtenBits & 7) == 0);
    int32_t moved = 0;
    while (moved < count) {
        const uint32_t available = pStream->offset - (pStream->usedBits >> 3);
        const uint32_t src = (pStream->usedBits >> 3) & kMp3RingMask;
        const uint32_t n = std::min({static_cast<uint32_t>(count - moved), available, kMp3RingSize - src});
        // The ring has run dry: the short count tells the caller how much of the slot is still to
        // be filled.
        if (n == 0)
            break;
        std::memcpy(pOut->pBuffer + pOut->startOffset + (pOut->writtenBits >> 3), pStream->pBuffer + src, n);
        pStream->usedBits += n * 8;
        pOut->writtenBits += n * 8;
        moved += static_cast<int32_t>(n);
    }
    return moved;
}

void putNbits(uint32_t value, out3Bits* pStream, int32_t n)
{
    if (!pStream || n == 0)
        return;
    // Up to 7 bits already in the first byte plus 25 new ones just fill the 32-bit word.
    if (!OX_ASSERT(n > 0 && n <= 25))
        return;
    const uint32_t bitPos = pStream->writtenBits & 7;
    uint8_t* p = pStream->pBuffer + pStream->startOffset + (pStream->writtenBits >> 3);
    // Keeps the bits written earlier in this byte; everything after the new field in the four
    // bytes becomes 0, so a field cannot be patched in once later ones are written. At bit 3,
    // writing the 5-bit value 0x15 over 0xA0 gives 0xB5.
    const uint32_t kept = bitPos ? (p[0] & (0xffu << (8 - bitPos)) & 0xffu) : 0u;
    const uint32_t bits = (value & ((1u << n) - 1)) << (32 - bitPos - static_cast<uint32_t>(n));
    const uint32_t word = (kept << 24) | bits;
    p[0] = static_cast<uint8_t>(word >> 24);
    p[1] = static_cast<uint8_t>(word >> 16);
    p[2] = static_cast<uint8_t>(word >> 8);
    p[3] = static_cast<uint8_t>(word);
    pStream->writtenBits += static_cast<uint32_t>(n);
}

void putbits_crc(uint32_t value, out3Bits* pStream, int32_t n, uint32_t* crc, uint32_t protect)
{
    putNbits(value, pStream, n);
    if (protect && crc)
        calculate_crc(value, static_cast<uint32_t>(n), crc);
}

void putAligned8bits(uint8_t byte, out3Bits* pStream)
{
    if (!pStream)
        return;
    OX_ASSERT((pStream->writtenBits & 7) == 0);
    // Touches one byte only, so unlike putNbits it needs no room behind it.
    pStream->pBuffer[pStream->startOffset + (pStream->writtenBits >> 3)] = byte;
    pStream->writtenBits += 8;
}

// The word carries over between calls, so feeding fields one by one equals feeding them joined;
// the caller sets its start value. From 0xffff, a single 0 bit gives 0x7ffb.
void calculate_crc(uint32_t value, uint32_t n, uint32_t* crc)
{
    uint32_t word = *crc;
    for (uint32_t i = n; i-- > 0;) {
        const uint32_t bit = (value >> i) & 1u;
        const uint32_t top = (word >> 15) & 1u;
        word = (word << 1) & 0xffffu;
        if (bit != top)
            word ^= 0x8005u;
    }
    *crc = word;
}
