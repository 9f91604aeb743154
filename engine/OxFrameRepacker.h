// OxFrameRepacker: the frame table of one source.
//
// Holds the frame count, the open source file and (in the families) the
// per-frame records and the stream format. The source file object and every
// fragment cut from it share one frame table; after its scan the table is
// only read.
#pragma once

#include "OxEngineTypes.h"
#include "OxOpaqueAudioFileInfo.h"

#include <QString>
#include <QtGlobal>

class OxFile;

class OxFrameRepacker
{
public:
    OxFrameRepacker() = default;
    virtual ~OxFrameRepacker() = default;
    OxFrameRepacker(const OxFrameRepacker&) = delete;
    OxFrameRepacker& operator=(const OxFrameRepacker&) = delete;

    // Absolute path of the source; "" when there is no open file. This is the
    // key by which already scanned sources are found again.
    virtual QString fileName();
    // The source's file object; NULL when there is none. A silent source
    // answers its never opened file.
    virtual OxFile* fileHandle();
    virtual qint64 GetTotalFileFrames() = 0;
    // Scans the file into the table: the frame count, or 0 or a negative
    // code with the error text set.
    virtual qint64 FindGainsOffsets(const QString& path, QString& error) = 0;
    virtual OxOpaqueAudioFileInfo* GetOpaqueAudioFileInfo();
    virtual OxFrameSizeInfoPtr GetFramesSizeInfo() = 0;

protected:
    qint64 m_totalFileFrames = 0;
    OxOpaqueAudioFileInfoPtr m_pOpaqueAudioFileInfo;
};
