/*
 * Turns each codebook into lookup tables that move a bit reader past whole codewords. The
 * constructor works out what follows each codeword, sign bits and escapes, and BuildLevel spreads
 * the codes over a root table with linked tables for the longer ones. Lookup then follows those
 * links, and SkipValues repeats it until enough spectral values are passed. The books are built on
 * first use and shared from then on.
 */
#include "OxAacHuffman.h"

#include <algorithm>
#include <map>

namespace {
// Books whose values are unsigned in the table and carry a sign bit each.
bool IsUnsignedBook(int book)
{
    return book == 3 || book == 4 || book >= 7;
}
} // namespace

const OxAacHuffman& OxAacHuffman::Scalefactor()
{
    static const OxAacHuffman book(OxAacTables::kScalefactorBook, 0);
    return book;
}

const OxAacHuffman& OxAacHuffman::Spectral(int book)
{
    // Valid books are 1 to 11; the index below is not checked, so callers must sort out the other
    // codebook numbers first.
    static const OxAacHuffman books[11] = {
        {OxAacTables::kSpectralBooks[0], 1},  {OxAacTables::kSpectralBooks[1], 2},
        {OxAacTables::kSpectralBooks[2], 3},  {OxAacTables::kSpectralBooks[3], 4},
        {OxAacTables::kSpectralBooks[4], 5},  {OxAacTables::kSpectralBooks[5], 6},
        {OxAacTables::kSpectralBooks[6], 7},  {OxAacTables::kSpectralBooks[7], 8},
        {OxAacTables::kSpectralBooks[8], 9},  {OxAacTables::kSpectralBooks[9], 10},
        {OxAacTables::kSpectralBooks[10], 11},
    };
    return books[book - 1];
}

OxAacHuffman::OxAacHuffman(const OxAacCodebook& book, int spectralBook)
{
    std::vector<Code> codes;
    codes.reserve(book.count);
    m_valuesPerCode = spectralBook == 0 ? 1 : (spectralBook <= 4 ? 4 : 2);
    m_escapes = spectralBook == 11;
    for (size_t i = 0; i < book.count; ++i) {
        const OxAacCodeword& cw = book.codes[i];
        Code c{cw.length, cw.code, 0, 0};
        if (spectralBook == 0) {
            // Table values are stored with an offset of 60, so 60 means no change and 0 means -60.
            c.value = cw.values[0] - 60;
        } else {
            for (unsigned v = 0; v < m_valuesPerCode; ++v) {
                // A nonzero value in an unsigned book has a sign bit after the codeword. In book
                // 11 the pair (16, 3) gives two extra bits and one escape.
                if (IsUnsignedBook(spectralBook) && cw.values[v] != 0)
                    ++c.extraBits;
                if (m_escapes && cw.values[v] == 16)
                    ++c.value;
            }
        }
        codes.push_back(c);
    }
    std::vector<const Code*> all;
    for (const Code& c : codes)
        all.push_back(&c);
    // The root table has to be built first, since Lookup starts at offset 0.
    BuildLevel(all, 0, kRootBits);
}

// Fills one table indexed by the `bits` bits after a prefixLength-bit prefix;
// codes longer than that get a linked table of their own.
size_t OxAacHuffman::BuildLevel(const std::vector<const Code*>& codes, unsigned prefixLength, unsigned bits)
{
    const size_t offset = m_table.size();
    m_table.resize(offset + (size_t(1) << bits), Entry{0, 0, Invalid});
    std::map<uint32_t, std::vector<const Code*>> longer;
    for (const Code* c : codes) {
        const unsigned rest = c->length - prefixLength;
        const uint32_t suffix = c->code & ((uint32_t(1) << rest) - 1);
        if (rest <= bits) {
            // A short code fills every index that begins with it: 3 remaining bits of value 5 in a
            // 9-bit table fill entries 320 to 383.
            const size_t first = size_t(suffix) << (bits - rest);
            const size_t span = size_t(1) << (bits - rest);
            for (size_t i = 0; i < span; ++i)
                m_table[offset + first + i] = Entry{c->value, static_cast<uint8_t>(rest + c->extraBits), Leaf};
        } else {
            longer[suffix >> (rest - bits)].push_back(c);
        }
    }
    for (const auto& [index, group] : longer) {
        unsigned longest = 0;
        for (const Code* c : group)
            longest = std::max(longest, c->length);
        // The linked table is as wide as its longest code needs: 12 bits after a 9-bit root leave
        // 3, so 8 entries.
        const unsigned subBits = longest - prefixLength - bits;
        const size_t sub = BuildLevel(group, prefixLength + bits, subBits);
        // The recursion may have moved m_table, so the entry is reached by index and no reference
        // is held across the call.
        m_table[offset + index] = Entry{static_cast<int32_t>(sub), static_cast<uint8_t>(subBits), Link};
    }
    return offset;
}

bool OxAacHuffman::SkipValues(OxBitReader& reader, unsigned count) const
{
    for (unsigned i = 0; i < count; i += m_valuesPerCode) {
        const Entry* e = Lookup(reader);
        if (!e)
            return false;
        if (m_escapes) {
            for (int k = 0; k < e->value; ++k) {
                // escape: N ones, a zero, then N + 4 bits
                unsigned n = 0;
                // The bits 110 give n = 2, and 6 more bits are skipped. More than 8 ones are
                // refused as a broken code.
                while (reader.ReadBit()) {
                    if (++n > 8)
                        return false;
                }
                reader.Skip(n + 4);
            }
        }
    }
    return !reader.Overrun();
}
