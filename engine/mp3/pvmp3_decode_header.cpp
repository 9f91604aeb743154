/*
 * Turns the four header bytes of an MPEG audio frame into an mp3Header, looking further along the
 * input when no sync word lies at the read position. The decoder takes 11 sync bits, then the
 * other 21 bits in one read, and splits those by shifts. Both functions share the stream's
 * usedBits: the search leaves it where the decoder's second read has to begin.
 */
#include "pvmp3_decode_header.h"

namespace {

// The header's bits are read only while all four of its bytes lie in the
// input and inside one reader window.
int32_t searchableBytes(const tmp3Bits* inputStream)
{
    const int32_t window = static_cast<int32_t>(kMp3RingSize);
    return inputStream->inputBufferCurrentLength < window ? inputStream->inputBufferCurrentLength : window;
}

} // namespace

tmp3ErrorCode pvmp3_header_sync(tmp3Bits* inputStream)
{
    const int32_t available = searchableBytes(inputStream);
    const uint8_t* p = inputStream->pBuffer;
    // The bound keeps all four header bytes readable: with 6 bytes available, i takes the values 1
    // and 2.
    for (int32_t i = 1; i + 4 <= available; ++i) {
        if (p[i] == 0xff && (p[i + 1] & 0xe0) == 0xe0) {
            // Counted from pBuffer: a sync word at byte 2 gives 2 * 8 + 11 = 27, the first version
            // bit.
            inputStream->usedBits = static_cast<uint32_t>(i) * 8 + 11;
            return NO_DECODING_ERROR;
        }
    }
    return SYNC_LOST;
}

tmp3ErrorCode pvmp3_decode_header(tmp3Bits* inputStream, mp3Header* info, uint32_t* crc)
{
    if (searchableBytes(inputStream) < 4)
        return NO_ENOUGH_DATA;

    if (getNbits(inputStream, 11) != 0x7ff) {
        const tmp3ErrorCode err = pvmp3_header_sync(inputStream);
        if (err != NO_DECODING_ERROR)
            return err;
    }

    const uint32_t bits = getNbits(inputStream, 21);
    const uint32_t versionCode = (bits >> 19) & 3;
    // Indexed by the raw code: 3 gives 0 (MPEG-1), and the reserved code 1 gives -1.
    static const int32_t kVersionIndex[4] = {2, -1, 1, 0};
    info->version_x = kVersionIndex[versionCode];
    info->layer_description = 4 - static_cast<int32_t>((bits >> 17) & 3);
    // The stream's bit is inverted: 0 there means that a CRC is present.
    info->error_protection = ((bits >> 16) & 1) ? 0 : 1;
    info->bitrate_index = static_cast<int32_t>((bits >> 12) & 0xf);
    info->sampling_frequency = static_cast<int32_t>((bits >> 10) & 3);
    info->padding = static_cast<int32_t>((bits >> 9) & 1);
    info->extension = static_cast<int32_t>((bits >> 8) & 1);
    info->mode = static_cast<int32_t>((bits >> 6) & 3);
    info->mode_ext = static_cast<int32_t>((bits >> 4) & 3);
    info->copyright = static_cast<int32_t>((bits >> 3) & 1);
    info->original = static_cast<int32_t>((bits >> 2) & 1);
    info->emphasis = static_cast<int32_t>(bits & 3);

    if (info->error_protection) {
        *crc = 0xffff;
        calculate_crc(bits & 0xffff, 16, crc);
    }

    // These checks come last, so info is filled even when the header is refused.
    if (info->bitrate_index == 0 || info->bitrate_index == 15 || info->sampling_frequency == 3)
        return UNSUPPORTED_BITRATE_RATE;
    if (info->version_x < 0)
        return UNSUPPORTED_LAYER_VERSION;
    return NO_DECODING_ERROR;
}
