// OxAacOpaqueAudioFileInfo: the open AAC source behind a frame table: the
// locked source file and the helper library's handle of the scanned file.
//
// The handle owns the file's demuxer and its scan records; it is closed
// when the last fragment of the source goes. A silent source holds neither
// a handle nor an open file.
#pragma once

#include "OxOpaqueAudioFileInfo.h"

class OxAacOpaqueAudioFileInfo : public OxOpaqueAudioFileInfo
{
public:
    explicit OxAacOpaqueAudioFileInfo(void* handle = nullptr);
    ~OxAacOpaqueAudioFileInfo() override;

    // Asks the library about the descriptor its scan reads; a library that
    // cannot tell leaves it to the file opened here.
    bool unchangedSinceOpen() override;

    // The library's OxAACWriteContext of the scanned file; NULL for silence.
    void* m_opaqueAacFramesHandle;
};
