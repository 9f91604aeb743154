// OxOpaqueAudioFileInfo: the open source file behind a frame table.
//
// The file is opened for reading with a shared lock by the family's scan
// and stays open while any fragment of the source lives, so no export can
// overwrite it. A silent source holds one whose file is never opened.
#pragma once

#include "OxFile.h"

class OxOpaqueAudioFileInfo
{
public:
    OxOpaqueAudioFileInfo() = default;
    virtual ~OxOpaqueAudioFileInfo() = default;
    OxOpaqueAudioFileInfo(const OxOpaqueAudioFileInfo&) = delete;
    OxOpaqueAudioFileInfo& operator=(const OxOpaqueAudioFileInfo&) = delete;

    // The absolute path kept by the file; "" for a silent source.
    virtual QString fileName() { return m_file.fileName(); }

    OxFile m_file;
};
