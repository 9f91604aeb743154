// OxAACFrameRepacker: the frame table of one AAC source.
//
// The helper library scans the file (ADTS or MPEG-4 audio) and reports each
// frame's global gain and end offset; the table keeps gain and size per
// frame, the stream's configuration, and the library's handle of the file,
// through which every fragment of the source is later written. The source
// stays open with a shared lock while any fragment holds the table. A silent
// source has no file, no handle and no records.
//
// The scan returns with the sizes known; the library completes the gains of
// a stereo file on worker threads. GetGainFrameInfo is the one place that
// waits for them: everything that reads gains (levels, gain changes,
// silencing, exports, projects, the clipboard) goes through it.
#pragma once

#include "OxAACGainFrameInfo.h"
#include "OxFrameRepacker.h"
#include "oxlibavlib.h"

#include <boost/shared_array.hpp>

#include <mutex>

class OxAACFrameSizeInfo;
class OxAacOpaqueAudioFileInfo;
class OxLibavLoad;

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

    // One record per source frame, every gain complete (the first call waits
    // for the library's fill); NULL for a silent source. Any thread.
    OxAACGainFrameInfo* GetGainFrameInfo();
    // The same records for their sizes only, at once: the gains may still be
    // incomplete.
    const OxAACGainFrameInfo* GetSizeFrameInfo() const { return m_pGainFrameInfo.get(); }

private:
    // Takes the library's completed gains into the table.
    void CompleteGains();

    OxFrameSizeInfoPtr m_pFramesSizeInfo;
    boost::shared_array<OxAACGainFrameInfo> m_pGainFrameInfo;
    // The scan's records until their gains are taken, and the loader that made them.
    const OxFindAacGainsBitrate_s* m_pPendingRecords = nullptr;
    OxLibavLoad* m_pScanLibrary = nullptr;
    std::once_flag m_gainsComplete;
};

// The scan's cancel test: 1 when the calling thread was asked to stop.
int qthread_interrupted();
