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
    // Whether the source is as it was when it was opened and scanned: a
    // file written over since must not be read for the frames the scan
    // found. A silent source always is.
    virtual bool unchangedSinceOpen() { return !m_file.isOpen() || m_file.unchangedSinceOpen(); }

    OxFile m_file;
};
