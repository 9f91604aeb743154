/*
 * Packs a decoded header into its 32 bits, feeding the second half to the CRC of a protected
 * frame.
 */
#include "oxmp3_encode_header.h"

#include "OxAssert.h"

int32_t oxmp3_encode_header(const mp3Header* info, out3Bits* pStream, uint32_t* crc)
{
    // The stream's version codes are 3 for MPEG-1, 2 for MPEG-2 and 0 for MPEG-2.5; code 1 is
    // reserved.
    uint32_t versionCode = 0;
    switch (info->version_x) {
    case 0: versionCode = 3; break;
    case 1: versionCode = 2; break;
    case 2: versionCode = 0; break;
    default: OX_ASSERT(false);
    }
    const uint32_t protect = static_cast<uint32_t>(info->error_protection);

    putNbits(0x7ff, pStream, 11);
    putNbits(versionCode, pStream, 2);
    putNbits(static_cast<uint32_t>(4 - info->layer_description), pStream, 2);
    // The bit is inverted: 0 announces a CRC word behind the header.
    putNbits(protect ? 0u : 1u, pStream, 1);
    if (protect)
        *crc = 0xffff;
    // From here to emphasis the widths add up to the 16 bits the CRC covers, so no field may move
    // across this line.
    putbits_crc(static_cast<uint32_t>(info->bitrate_index), pStream, 4, crc, protect);
    putbits_crc(static_cast<uint32_t>(info->sampling_frequency), pStream, 2, crc, protect);
    putbits_crc(static_cast<uint32_t>(info->padding), pStream, 1, crc, protect);
    putbits_crc(static_cast<uint32_t>(info->extension), pStream, 1, crc, protect);
    putbits_crc(static_cast<uint32_t>(info->mode), pStream, 2, crc, protect);
    putbits_crc(static_cast<uint32_t>(info->mode_ext), pStream, 2, crc, protect);
    putbits_crc(static_cast<uint32_t>(info->copyright), pStream, 1, crc, protect);
    putbits_crc(static_cast<uint32_t>(info->original), pStream, 1, crc, protect);
    putbits_crc(static_cast<uint32_t>(info->emphasis), pStream, 2, crc, protect);
    return 0;
}
