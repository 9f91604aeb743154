#include "OxMP3FrameRepackData.h"

void OxMP3FrameRepackData::ResetData()
{
    m_item = OxMP3FramesItem();
    m_item.m_frameNumberBase = -1;
    m_written = 0;
    // The side information is always set with the frame, never read before.
    m_bHeaderWritten = false;
    m_verbatim.clear();
}

void OxMP3FrameRepackData::SetData(const OxMP3FramesItem& item)
{
    if (!item.m_pGainChangeInfo)
        return;
    ResetData();
    m_item = item;
}
