/*
 * Hands the stream to Boost's text archive and adds a reader for counted strings whose buffer
 * grows only as bytes arrive.
 */
#include "OxTextIArchive.h"

#include <boost/archive/archive_exception.hpp>

#include <algorithm>
#include <cstddef>

OxTextIArchive::OxTextIArchive(std::istream& is)
    : boost::archive::text_iarchive(is)
{
}

std::string OxTextIArchive::LoadCountedBytes()
{
    std::size_t size = 0;
    *this >> size;
    // Left unread, it would become the string's first byte.
    is.get(); // the space after the length
    std::string bytes;
    char chunk[4096];
    while (bytes.size() < size) {
        // A length of 5000 is read as 4096 and then 904 bytes.
        const std::streamsize wanted = static_cast<std::streamsize>(std::min(sizeof chunk, size - bytes.size()));
        is.read(chunk, wanted);
        bytes.append(chunk, static_cast<std::size_t>(is.gcount()));
        if (is.gcount() != wanted)
            throw boost::archive::archive_exception(boost::archive::archive_exception::input_stream_error);
    }
    return bytes;
}
