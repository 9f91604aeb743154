// Standard AAC coding data, kept as plain tables: the Huffman codebooks the
// bitstream walker needs to step over scalefactors and spectral data, and the
// scalefactor band layouts per sampling frequency index. OxAacHuffman turns
// the codebooks into lookup tables; nothing else reads them.
#pragma once

#include <cstddef>
#include <cstdint>

// One codeword: its length in bits, its bits (right-aligned) and the values it
// stands for (4 for books 1-4, 2 for books 5-11, the index 0..120 for the
// scalefactor book, whose difference is index - 60).
struct OxAacCodeword {
    uint8_t length;
    uint32_t code;
    int8_t values[4];
};

struct OxAacCodebook {
    const OxAacCodeword* codes;
    size_t count;
};

// Band edges: offsets[0..bands], offsets[bands] is the window length.
struct OxAacBandLayout {
    const uint16_t* offsets;
    size_t bands;
};

namespace OxAacTables {
extern const OxAacCodebook kSpectralBooks[11];
extern const OxAacCodebook kScalefactorBook;
// Indexed by sampling frequency index 0..12.
extern const OxAacBandLayout kLongBands[13];
extern const OxAacBandLayout kShortBands[13];
} // namespace OxAacTables
