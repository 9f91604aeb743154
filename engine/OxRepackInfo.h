// OxRepackInfo: one fragment of an edit list.
//
// A frame range of one source (or of generated silence) with, per frame, a
// gain change and a make-silent flag. A fragment belongs to exactly one edit
// list; lists that take fragments from elsewhere store clones, which share
// the source's frame table but own their change records. Frame arguments are
// indices inside the fragment, 0 .. GetNumFrames() - 1.
//
// The families' change records are packed fixed-size structs; the base keeps
// them as bytes, plain or (while the fragment lies idle) compressed, and
// copies, packs and unpacks them for both families.
#pragma once

#include "OxEngineTypes.h"

#include <QString>
#include <QtGlobal>

#include <boost/shared_array.hpp>

#include <array>
#include <cstddef>
#include <string>

class OxRepackInfo
{
public:
    OxRepackInfo();
    virtual ~OxRepackInfo() = default;

    virtual qint64 GetTotalFileFrames() = 0;
    // Frames before the start that are parsed, not output (MP3 bit reservoir).
    virtual qint64 GetPreFrames() = 0;
    virtual qint64 GetStartFrame() = 0;
    virtual qint64 GetNumFrames() = 0;
    // "" for a silent fragment.
    virtual QString GetAudioFilename() = 0;
    // Display level on the global-gain scale with the gain change applied;
    // -1 made silent, -2 data missing or unusable, -3 no per-frame records.
    virtual qint16 GetPowerLevel(qint64 nFrame) = 0;
    virtual qint16 GetGainChange(qint64 nFrame) = 0;
    virtual void SetGainChange(qint64 nFrame, qint16 change) = 0;
    virtual bool GetMakeSilent(qint64 nFrame) = 0;
    virtual void SetMakeSilent(qint64 nFrame, bool silent) = 0;
    // Packs the change records while the fragment is idle; any later access
    // unpacks them first, byte for byte as they were.
    virtual void CompressGainChangeInfo();
    virtual OxFrameSizeInfoPtr GetFramesSizeInfo() = 0;
    virtual OxFrameRepackerPtr GetFrameRepacker();
    // Re-slices to [start, start + count) of the same source. Frames of the
    // old range keep their records; frames appended past the old end take
    // theirs from next, the fragment that directly followed this one.
    virtual void SetRange(qint64 start, qint64 count, OxRepackInfo* next) = 0;
    // Deep copy with its own change records and the same frame table; the
    // copy's used-gain counters start at 0.
    virtual OxRepackInfoPtr Clone() = 0;

    // Histogram of display levels, filled by the initial view-range calculation.
    virtual void ResetUsedGains();
    virtual qint64 GetUsedGainCount(int level);
    virtual int GetUsedGainsSize();
    virtual void IncUsedGain(int level);

protected:
    // A zeroed array of size bytes for SetRecordBytes.
    static boost::shared_array<unsigned char> NewRecordBytes(size_t size);
    // The change records, unpacked first when compressed; NULL when there
    // are none.
    unsigned char* RecordBytes();
    // Replaces the change records (plain).
    void SetRecordBytes(boost::shared_array<unsigned char> bytes, size_t size);
    // Takes other's frame table and records: shared when share is set (a
    // copy for compression), else a copy of its bytes. Compressed records
    // are copied compressed.
    void CopyRecords(const OxRepackInfo& other, bool share);
    // Whether there is a frame table and [startFrame, startFrame +
    // numFrames) is a range of at least one of its frames; asserted (see
    // OxAssert.h).
    bool CheckRange(qint64 startFrame, qint64 numFrames);
    // Moves a range that CheckRange refused into the frame table (which
    // must exist), keeping at least one frame.
    void ClampRange(qint64& startFrame, qint64& numFrames);

    OxFrameRepackerPtr m_pFrameRepacker;

private:
    std::array<qint64, 256> m_usedGains;
    boost::shared_array<unsigned char> m_pRecordBytes;
    size_t m_recordBytesSize = 0;
    // The compressed records; empty while they are plain.
    std::string m_zstrGainChangeInfo;
};
