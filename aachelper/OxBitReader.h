// MSB-first bit reader over one raw AAC frame. Reads past the end give zero
// bits and mark the reader overrun, so a walker can run its loops without a
// check per read and test Overrun() where a loop could otherwise spin.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class OxBitReader {
public:
    OxBitReader(const uint8_t* data, size_t size) : m_pData(data), m_sizeBits(size * 8) {}

    // Up to 32 bits, not consumed.
    uint32_t Peek(unsigned n) const
    {
        if (n == 0)
            return 0;
        // 64 bits from the current byte cover the up to 7 skipped bits plus 32.
        return static_cast<uint32_t>((Load64(m_pos >> 3) << (m_pos & 7)) >> (64 - n));
    }
    void Skip(size_t n) { m_pos += n; }
    uint32_t Read(unsigned n)
    {
        const uint32_t v = Peek(n);
        m_pos += n;
        return v;
    }
    bool ReadBit() { return Read(1) != 0; }
    void ByteAlign() { m_pos = (m_pos + 7) & ~size_t(7); }

    size_t Position() const { return m_pos; }
    size_t SizeBits() const { return m_sizeBits; }
    bool Overrun() const { return m_pos > m_sizeBits; }

private:
    // 8 bytes from byte on, big-endian; bytes past the end read as zero.
    uint64_t Load64(size_t byte) const
    {
        const size_t size = m_sizeBits >> 3;
        uint64_t v = 0;
        if (byte + 8 <= size) {
            std::memcpy(&v, m_pData + byte, 8);
            return __builtin_bswap64(v);
        }
        for (size_t i = 0; i < 8; ++i)
            v = (v << 8) | (byte + i < size ? m_pData[byte + i] : 0);
        return v;
    }

    const uint8_t* m_pData;
    size_t m_sizeBits;
    size_t m_pos = 0;
};
