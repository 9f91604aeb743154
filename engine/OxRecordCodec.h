// OxRecordCodec: the compressed form of packed change records.
//
// Fragments lying idle in the undo history keep their per-frame change
// records as a zlib stream (header included, default level, 15 window
// bits) of the records' bytes. The bytes come back exactly as they were,
// so nothing has to be looked up again to unpack them.
#pragma once

#include <boost/shared_array.hpp>

#include <cstddef>
#include <string>

class OxRecordCodec
{
public:
    OxRecordCodec() = delete;

    // The zlib stream of size bytes; empty only when zlib failed (a failed
    // assertion, OxAssert.h), and the caller then keeps the bytes as they
    // are.
    static std::string Compress(const unsigned char* bytes, size_t size);
    // The size bytes a Compress call was given. A stream that does not
    // hold exactly that many (it is only ever our own) is a failed
    // assertion; in release builds the bytes are then all 0.
    static boost::shared_array<unsigned char> Uncompress(const std::string& compressed, size_t size);
};
