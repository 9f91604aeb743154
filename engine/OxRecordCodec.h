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

    // The zlib stream of size bytes; never empty.
    static std::string Compress(const unsigned char* bytes, size_t size);
    // The size bytes a Compress call was given; stops the program when the
    // stream does not hold exactly that many (it is only ever our own).
    static boost::shared_array<unsigned char> Uncompress(const std::string& compressed, size_t size);
};
