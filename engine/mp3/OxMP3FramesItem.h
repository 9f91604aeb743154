// OxMP3FramesItem: one frame as it passes through sizing and the repacker.
#pragma once

#include "OxFramesItem.h"

#include <QtGlobal>
#include <cstdint>

struct OxMP3GainFrameInfo;
struct OxMP3GainChangeInfo;
class OxMP3FrameSizeInfo;

class OxMP3FramesItem : public OxFramesItem
{
public:
    // Main-data bytes the frame uses; 0 when its data is dropped.
    int getActualFrameDataLen() const;

    qint64 m_frameNumberBase = -1;      // the fragment's start frame; -1 in the scan
    int32_t m_outputSpareBytes = 0;     // output: stuffing between its data and the next frame's
    bool m_bFirstParsed = false;        // first frame parsed for the fragment
    bool m_bPreFrame = false;           // parsed only to refill the reservoir
    bool m_bFirstPreFrame = false;      // the repacker re-aligns its ring here
    bool m_bLastPreFrame = false;
    bool m_bFirstFrame = false;
    bool m_bLastFrame = false;
    OxMP3GainFrameInfo* m_pGainFrameInfo = nullptr;
    OxMP3GainChangeInfo* m_pGainChangeInfo = nullptr;
    OxMP3GainChangeInfo* m_pNextGainChangeInfo = nullptr;
    OxMP3FrameSizeInfo* m_pFramesSizeInfo = nullptr;
    bool m_bSilent = false;             // generated silence of a silent fragment
};
