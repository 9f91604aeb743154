/*
 * Packs and unpacks bytes with zlib's one-call functions. The stream does not tell the caller the
 * plain size, so whoever keeps it must keep that size too.
 */
#include "OxRecordCodec.h"

#include "OxAssert.h"

#include <zlib.h>

#include <cstring>
#include <limits>

std::string OxRecordCodec::Compress(const unsigned char* bytes, size_t size)
{
    if (!OX_ASSERT(size <= std::numeric_limits<uLong>::max()))
        return std::string();
    // The worst-case size, so compress2 cannot run out of room; it then sets length to the bytes
    // really written.
    uLongf length = compressBound(static_cast<uLong>(size));
    std::string compressed(length, '\0');
    const int result = compress2(reinterpret_cast<Bytef*>(&compressed[0]), &length, bytes,
                                 static_cast<uLong>(size), Z_DEFAULT_COMPRESSION);
    if (!OX_ASSERT(result == Z_OK))
        return std::string();
    compressed.resize(length);
    return compressed;
}

boost::shared_array<unsigned char> OxRecordCodec::Uncompress(const std::string& compressed, size_t size)
{
    boost::shared_array<unsigned char> bytes(new unsigned char[size ? size : 1]);
    uLongf length = static_cast<uLongf>(size);
    // A shorter stream also gives Z_OK, so the length is compared as well.
    const int result = uncompress(bytes.get(), &length, reinterpret_cast<const Bytef*>(compressed.data()),
                                  static_cast<uLong>(compressed.size()));
    // Damaged records read as no change at all.
    if (!OX_ASSERT(result == Z_OK && length == size))
        std::memset(bytes.get(), 0, size ? size : 1);
    return bytes;
}
