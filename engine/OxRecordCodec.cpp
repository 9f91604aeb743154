#include "OxRecordCodec.h"

#include "OxAssert.h"

#include <zlib.h>

#include <limits>

std::string OxRecordCodec::Compress(const unsigned char* bytes, size_t size)
{
    OX_ASSERT(size <= std::numeric_limits<uLong>::max());
    uLongf length = compressBound(static_cast<uLong>(size));
    std::string compressed(length, '\0');
    const int result = compress2(reinterpret_cast<Bytef*>(&compressed[0]), &length, bytes,
                                 static_cast<uLong>(size), Z_DEFAULT_COMPRESSION);
    OX_ASSERT(result == Z_OK);
    compressed.resize(length);
    return compressed;
}

boost::shared_array<unsigned char> OxRecordCodec::Uncompress(const std::string& compressed, size_t size)
{
    boost::shared_array<unsigned char> bytes(new unsigned char[size ? size : 1]);
    uLongf length = static_cast<uLongf>(size);
    const int result = uncompress(bytes.get(), &length, reinterpret_cast<const Bytef*>(compressed.data()),
                                  static_cast<uLong>(compressed.size()));
    OX_ASSERT(result == Z_OK && length == size);
    return bytes;
}
