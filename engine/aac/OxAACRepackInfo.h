// OxAACRepackInfo: one fragment of an AAC edit list.
//
// A range of frames of one AAC source, or a run of generated silent frames,
// with one 5-byte change record per frame. AAC frames need no bit-reservoir
// repacking: a fragment has no pre-frames and its frames keep their sizes.
// A silent fragment has a silent frame table of its own and every record
// carries the make-silent flag. While the fragment lies idle its records can
// be kept compressed; every access to them unpacks them first.
#pragma once

#include "OxAACGainChangeInfo.h"
#include "OxAACGainFrameInfo.h"
#include "OxRepackInfo.h"

class OxAACFrameRepacker;
class OxAACFrameSizeInfo;

class OxAACRepackInfo : public OxRepackInfo
{
public:
    // An empty fragment: no frame table, no records.
    OxAACRepackInfo();
    // Source frames [start, start + count) of a scanned table; count -1 to the end.
    OxAACRepackInfo(boost::shared_ptr<OxFrameRepacker> table, qint64 start, qint64 count);
    // count silent frames of an AAC format.
    OxAACRepackInfo(boost::shared_ptr<OxFrameSizeInfo> format, qint64 count);
    OxAACRepackInfo(const OxAACRepackInfo& other);

    qint64 GetTotalFileFrames() override;
    qint64 GetPreFrames() override;
    qint64 GetStartFrame() override;
    qint64 GetNumFrames() override;
    QString GetAudioFilename() override;
    qint16 GetPowerLevel(qint64 nFrame) override;
    qint16 GetGainChange(qint64 nFrame) override;
    void SetGainChange(qint64 nFrame, qint16 change) override;
    bool GetMakeSilent(qint64 nFrame) override;
    void SetMakeSilent(qint64 nFrame, bool silent) override;
    OxFrameSizeInfoPtr GetFramesSizeInfo() override;
    void SetRange(qint64 start, qint64 count, OxRepackInfo* next) override;
    OxRepackInfoPtr Clone() override;

    virtual boost::shared_ptr<OxAACRepackInfo> AACClone();
    virtual OxAACFrameSizeInfo* GetAACFramesSizeInfo();
    virtual OxAACFrameRepacker* GetAACFrameRepacker();
    // Record 0 of the change records, unpacked first when compressed; NULL
    // when there are none.
    virtual OxAACGainChangeInfo* GetAACGainChangeInfo();
    // Deep copy of the records; the histogram is not copied.
    virtual OxAACRepackInfo& operator=(const OxAACRepackInfo& other);
    // Copy that shares the change records.
    virtual void ShallowCopy(const OxAACRepackInfo& other);
    // The source's frame records from frame 0; NULL for a silent fragment.
    OxAACGainFrameInfo* GetAACGainFrameInfo();

    qint64 m_startFrame = 0;
    qint64 m_numFrames = 0;

private:
    void CopyFrom(const OxAACRepackInfo& other, bool shareRecords);
    OxAACGainChangeInfo* RecordOf(qint64 nFrame);
    // Zeroed records for count frames.
    OxAACGainChangeInfo* NewRecords(qint64 count);
    // Whether the scan could not read the frame's gain: no change, no silence.
    bool GainUnknown(qint64 nFrame);
};
