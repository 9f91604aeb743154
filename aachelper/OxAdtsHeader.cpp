#include "OxAdtsHeader.h"

bool OxAdtsHeader::Parse(const uint8_t* b, size_t available, OxAdtsHeader* header)
{
    // Sync word and layer 0.
    if (!b || available < kSize || b[0] != 0xff || (b[1] & 0xf6) != 0xf0)
        return false;
    const int samplingIndex = (b[2] >> 2) & 0x0f;
    const int headerSize = (b[1] & 1) ? 7 : 9;
    const int length = (b[3] & 3) << 11 | b[4] << 3 | b[5] >> 5;
    if (samplingIndex > 12 || length <= headerSize)
        return false;
    // The private bit aside; the marker bit tells a format from none.
    const uint32_t format = 1u << 31 | uint32_t(b[1] & 0x0f) << 16 | uint32_t(b[2] & 0xfd) << 8 | (b[3] & 0xc0);
    *header = OxAdtsHeader{format, length, headerSize, (b[2] >> 6) + 1, samplingIndex, (b[2] & 1) << 2 | b[3] >> 6};
    return true;
}
