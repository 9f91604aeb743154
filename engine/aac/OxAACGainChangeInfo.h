// OxAACGainChangeInfo: the change record of one frame of an AAC fragment,
// 5 bytes: the gain change in global-gain steps and the make-silent flag.
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct OxAACGainChangeInfo
{
    int32_t gainChange;
    uint8_t makeSilent;
};
#pragma pack(pop)

static_assert(sizeof(OxAACGainChangeInfo) == 5, "change records are 5 bytes");
