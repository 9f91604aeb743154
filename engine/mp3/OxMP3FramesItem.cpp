#include "OxMP3FramesItem.h"

#include "OxMP3GainChangeInfo.h"
#include "OxMP3GainFrameInfo.h"

int OxMP3FramesItem::getActualFrameDataLen() const
{
    if (m_pGainChangeInfo && (m_pGainChangeInfo->flags & OxMP3GainChangeInfo::SilentLargeFrame))
        return 0;
    return m_pGainFrameInfo ? m_pGainFrameInfo->dataLength : 0;
}
