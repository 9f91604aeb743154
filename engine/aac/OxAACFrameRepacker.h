// OxAACFrameRepacker: the frame table of one AAC source.
//
// The helper library scans the file (ADTS or MPEG-4 audio) and reports each
// frame's global gain and end offset; the table keeps gain and size per
// frame, the stream's configuration, and the library's handle of the file,
// through which every fragment of the source is later written. The source
// stays open with a shared lock while any fragment holds the table. A silent
// source has no file, no handle and no records.
#pragma once

#include "OxAACGainFrameInfo.h"
#include "OxFrameRepacker.h"

#include <boost/shared_array.hpp>

class OxAACFrameSizeInfo;
class OxAacOpaqueAudioFileInfo;

class OxAACFrameRepacker : public OxFrameRepacker
{
public:
    // A table to scan a file into.
    OxAACFrameRepacker();
    // A silent source of the format: no file, the largest frame count.
    explicit OxAACFrameRepacker(OxFrameSizeInfoPtr format);

    qint64 GetTotalFileFrames() override;
    // The frame count; 0 or less when the file cannot be used, with error
    // set when the file itself could not be opened.
    qint64 FindGainsOffsets(const QString& path, QString& error) override;
    OxFrameSizeInfoPtr GetFramesSizeInfo() override;
    // The format as an AAC format; NULL when there is none.
    OxAACFrameSizeInfo* GetAACFramesSizeInfo();
    // The library's handle of the scanned file; NULL for silence or when the
    // library is unavailable.
    void* GetAacHandle();

    // One record per source frame; empty for a silent source.
    boost::shared_array<OxAACGainFrameInfo> m_pGainFrameInfo;

private:
    OxFrameSizeInfoPtr m_pFramesSizeInfo;
};

// The scan's cancel test: 1 when the calling thread was asked to stop.
int qthread_interrupted();
