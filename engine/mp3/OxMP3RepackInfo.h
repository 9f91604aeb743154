// OxMP3RepackInfo: one fragment of an MP3 edit list.
//
// A range of frames of one MP3 source (or a run of generated silent frames)
// with one 13-byte change record per frame. A fragment that starts inside a
// source also carries records for frames before its start (the pre-frames):
// the edited stream parses them to refill the bit reservoir and never outputs
// them. There are at least 10 of them, and as many as it takes for their
// slots to hold the deepest reservoir a frame can reach back into. Record
// index i is pre-frame i for i below the pre-frame count, then the
// fragment's own frames, then one all-zero end record.
// While the fragment lies idle its records can be kept compressed; every
// access to them unpacks them first.
// The static spare-byte functions are the arithmetic of one frame that the
// output sizing, the iterator and the repacker share.
#pragma once

#include "OxMP3GainChangeInfo.h"
#include "OxMP3GainFrameInfo.h"
#include "OxRepackInfo.h"

class OxMP3FrameRepacker;
class OxMP3FrameSizeInfo;
class OxMP3FramesItem;

class OxMP3RepackInfo : public OxRepackInfo
{
public:
    static constexpr qint64 kMinPreFrames = 10;

    // An empty fragment: no frame table, no records.
    OxMP3RepackInfo();
    // count silent frames of an MP3 format.
    OxMP3RepackInfo(boost::shared_ptr<OxFrameSizeInfo> format, qint64 count);
    // Source frames [start, start + count) of a scanned table; count -1 to the end.
    OxMP3RepackInfo(boost::shared_ptr<OxFrameRepacker> table, qint64 start, qint64 count);
    OxMP3RepackInfo(const OxMP3RepackInfo& other);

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

    virtual boost::shared_ptr<OxMP3RepackInfo> MP3Clone();
    // The source's frame records from frame 0; NULL for a silent fragment.
    virtual OxMP3GainFrameInfo* GetMP3GainFrameInfo();
    virtual OxMP3FrameSizeInfo* GetMP3FramesSizeInfo();
    virtual OxMP3FrameRepacker* GetMP3FrameRepacker();
    // Record 0 of the change records, unpacked first when compressed; NULL
    // when there are none.
    virtual OxMP3GainChangeInfo* GetMP3GainChangeInfo();
    // Deep copy of the records; the histogram is not copied.
    virtual OxMP3RepackInfo& operator=(const OxMP3RepackInfo& other);
    // Copy that shares the change records.
    virtual void ShallowCopy(const OxMP3RepackInfo& other);

    static void CalcNewSpareBytes(OxMP3FramesItem& item, bool check);
    static void MakeSilent(OxMP3FramesItem& item);
    static void SetSilentLargeFrame(OxMP3FramesItem& item);

    qint64 m_preFrames = 0;
    qint64 m_startFrame = 0;
    qint64 m_numFrames = 0;
    qint64 m_totalFrames = 0;

private:
    void CopyFrom(const OxMP3RepackInfo& other, bool shareRecords);
    // The pre-frames of a fragment of this source that starts at start.
    qint64 PreFramesBefore(qint64 start);
    OxMP3GainChangeInfo* RecordOf(qint64 nFrame);
    // Zeroed records for count frames plus the end record.
    OxMP3GainChangeInfo* NewRecords(qint64 count);
};
