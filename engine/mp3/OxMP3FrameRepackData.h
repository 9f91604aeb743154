// OxMP3FrameRepackData: one frame's state inside the repacker's output
// queue, from its parse until its output frame is complete.
#pragma once

#include "OxMP3FramesItem.h"
#include "pvmp3_header.h"

#include <cstdint>
#include <vector>

class OxMP3FrameRepackData
{
public:
    // Clears everything but the decoded header; the slot is then free.
    void ResetData();
    bool IsReset() const { return m_item.m_pGainChangeInfo == nullptr; }
    // Takes a copy of the item; an item without change record leaves the
    // slot as it is.
    void SetData(const OxMP3FramesItem& item);

    OxMP3FramesItem m_item;
    int32_t m_written = 0;        // bytes of the output slot written so far
    mp3Header m_header = {};
    mp3SideInfo m_sideInfo = {};
    bool m_bHeaderWritten = false;
    // A frame that goes out as its source bytes: those bytes; empty for a
    // repacked frame.
    std::vector<uint8_t> m_verbatim;
};
