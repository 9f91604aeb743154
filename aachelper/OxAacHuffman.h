// Lookup-table decoder for one AAC Huffman codebook. The walker only needs to
// step over spectral codewords, so a spectral entry already counts the sign
// bits that follow its codeword and how many escapes (book 11) come after;
// one table lookup usually moves the reader past a whole codeword.
#pragma once

#include "OxAacTables.h"
#include "OxBitReader.h"

#include <cstdint>
#include <vector>

class OxAacHuffman {
public:
    // The scalefactor book and spectral books 1..11, built once.
    static const OxAacHuffman& Scalefactor();
    static const OxAacHuffman& Spectral(int book);

    // Scalefactor difference (-60..60); false on a code the book lacks.
    bool DecodeScalefactor(OxBitReader& reader, int& difference) const
    {
        const Entry* e = Lookup(reader);
        if (!e)
            return false;
        difference = e->value;
        return true;
    }

    // Steps over the codewords of count spectral values.
    bool SkipValues(OxBitReader& reader, unsigned count) const;

private:
    struct Entry {
        int32_t value;  // leaf: scalefactor difference or escape count; link: table offset
        uint8_t bits;   // leaf: bits to consume; link: index width of the next table
        uint8_t kind;
    };
    enum Kind : uint8_t { Invalid, Leaf, Link };

    OxAacHuffman(const OxAacCodebook& book, int spectralBook);

    struct Code {
        unsigned length;
        uint32_t code;
        unsigned extraBits;
        int value;
    };
    size_t BuildLevel(const std::vector<const Code*>& codes, unsigned prefixLength, unsigned bits);

    const Entry* Lookup(OxBitReader& reader) const
    {
        size_t offset = 0;
        unsigned bits = kRootBits;
        for (;;) {
            const Entry& e = m_table[offset + reader.Peek(bits)];
            if (e.kind == Leaf) {
                reader.Skip(e.bits);
                return &e;
            }
            if (e.kind != Link)
                return nullptr;
            reader.Skip(bits);
            offset = static_cast<size_t>(e.value);
            bits = e.bits;
        }
    }

    static constexpr unsigned kRootBits = 9;
    std::vector<Entry> m_table;
    unsigned m_valuesPerCode = 0;
    bool m_escapes = false;
};
