/*
 * A fragment joins a window of source frames to an array of change records that the base class
 * keeps as raw bytes. Record i belongs to source frame m_startFrame + i, so window and array have
 * to change together. Edits go into the records and leave the source's frame table untouched; the
 * power level is worked out from both on request.
 */
#include "OxAACRepackInfo.h"

#include "OxAACFrameRepacker.h"
#include "OxAACFrameSizeInfo.h"
#include "OxAssert.h"

#include <cstring>

OxAACRepackInfo::OxAACRepackInfo() = default;

OxAACRepackInfo::OxAACRepackInfo(boost::shared_ptr<OxFrameRepacker> pFrameRepacker, qint64 startFrame,
                                 qint64 numFrames)
{
    if (!OX_ASSERT(pFrameRepacker != nullptr))
        return; // no frames
    // From frame 40 of a 100-frame source, -1 becomes 60.
    if (numFrames == -1)
        numFrames = pFrameRepacker->GetTotalFileFrames() - startFrame;
    m_pFrameRepacker = pFrameRepacker;
    // A range that fails the check is adjusted and construction goes on, while SetRange gives up
    // on one.
    if (!CheckRange(startFrame, numFrames))
        ClampRange(startFrame, numFrames);
    m_startFrame = startFrame;
    m_numFrames = numFrames;
    NewRecords(m_numFrames);
}

OxAACRepackInfo::OxAACRepackInfo(boost::shared_ptr<OxFrameSizeInfo> format, qint64 count)
{
    if (!OX_ASSERT(dynamic_cast<OxAACFrameSizeInfo*>(format.get()) != nullptr))
        return; // no frames
    // This table reports the largest qint64 as its total, so it sets no practical limit on count.
    m_pFrameRepacker.reset(new OxAACFrameRepacker(format));
    qint64 start = 0;
    if (!CheckRange(start, count))
        ClampRange(start, count);
    m_numFrames = count;
    OxAACGainChangeInfo* records = NewRecords(m_numFrames);
    // No gain change, but make-silent set; NewRecords alone would leave the flag clear.
    for (qint64 i = 0; i < m_numFrames; ++i)
        records[i] = OxAACGainChangeInfo{0, 1};
}

OxAACRepackInfo::OxAACRepackInfo(const OxAACRepackInfo& other)
    : OxRepackInfo()
{
    CopyFrom(other, false);
}

OxAACRepackInfo& OxAACRepackInfo::operator=(const OxAACRepackInfo& other)
{
    if (this != &other)
        CopyFrom(other, false);
    return *this;
}

void OxAACRepackInfo::ShallowCopy(const OxAACRepackInfo& other)
{
    CopyFrom(other, true);
}

void OxAACRepackInfo::CopyFrom(const OxAACRepackInfo& other, bool shareRecords)
{
    m_startFrame = other.m_startFrame;
    m_numFrames = other.m_numFrames;
    CopyRecords(other, shareRecords);
}

OxAACGainChangeInfo* OxAACRepackInfo::NewRecords(qint64 count)
{
    const size_t size = sizeof(OxAACGainChangeInfo) * static_cast<size_t>(count);
    SetRecordBytes(NewRecordBytes(size), size);
    return GetAACGainChangeInfo();
}

qint64 OxAACRepackInfo::GetTotalFileFrames()
{
    return m_pFrameRepacker->GetTotalFileFrames();
}

qint64 OxAACRepackInfo::GetPreFrames()
{
    return 0;
}

qint64 OxAACRepackInfo::GetStartFrame()
{
    return m_startFrame;
}

qint64 OxAACRepackInfo::GetNumFrames()
{
    return m_numFrames;
}

QString OxAACRepackInfo::GetAudioFilename()
{
    return m_pFrameRepacker ? m_pFrameRepacker->fileName() : QString();
}

// nFrame is relative to the fragment: 0 is source frame m_startFrame. Out of range gives null,
// which the callers test for.
OxAACGainChangeInfo* OxAACRepackInfo::RecordOf(qint64 nFrame)
{
    if (!OX_ASSERT(nFrame >= 0 && nFrame < m_numFrames))
        return nullptr;
    OxAACGainChangeInfo* records = GetAACGainChangeInfo();
    return records ? records + nFrame : nullptr;
}

qint16 OxAACRepackInfo::GetPowerLevel(qint64 nFrame)
{
    if (!OX_ASSERT(nFrame >= 0 && nFrame < m_numFrames) || !m_pFrameRepacker)
        return 0;
    const OxAACGainFrameInfo* frames = GetAACGainFrameInfo();
    // This test comes before the make-silent one, so generated silence gives -3 although each of
    // its records starts with the flag set.
    if (!frames)
        return -3;
    const OxAACGainChangeInfo* r = RecordOf(nFrame);
    if (!r)
        return 0;
    // The two arrays have different origins: with m_startFrame 100, nFrame 5 uses source record
    // 105 and change record 5.
    const OxAACGainFrameInfo& frame = frames[m_startFrame + nFrame];
    if (frame.gainUnknown())
        return -2;
    if (r->makeSilent)
        return -1;
    // A source gain of 180 with a change of -8 gives 172.
    return static_cast<qint16>(frame.gain + static_cast<qint16>(r->gainChange));
}

qint16 OxAACRepackInfo::GetGainChange(qint64 nFrame)
{
    if (!OX_ASSERT(nFrame >= 0 && nFrame < m_numFrames) || !m_pFrameRepacker)
        return 0;
    const OxAACGainChangeInfo* r = RecordOf(nFrame);
    return r ? static_cast<qint16>(r->gainChange) : 0;
}

bool OxAACRepackInfo::GainUnknown(qint64 nFrame)
{
    const OxAACGainFrameInfo* frames = GetAACGainFrameInfo();
    // nFrame is not checked here; both setters call RecordOf first, and its null result keeps them
    // from this lookup.
    return frames && frames[m_startFrame + nFrame].gainUnknown();
}

void OxAACRepackInfo::SetGainChange(qint64 nFrame, qint16 change)
{
    // A frame whose gain cannot be read keeps it.
    OxAACGainChangeInfo* r = RecordOf(nFrame);
    if (r && !GainUnknown(nFrame))
        r->gainChange = change;
}

bool OxAACRepackInfo::GetMakeSilent(qint64 nFrame)
{
    if (!OX_ASSERT(nFrame >= 0 && nFrame < m_numFrames) || !m_pFrameRepacker)
        return false;
    const OxAACGainChangeInfo* r = RecordOf(nFrame);
    return r && r->makeSilent;
}

void OxAACRepackInfo::SetMakeSilent(qint64 nFrame, bool silent)
{
    OxAACGainChangeInfo* r = RecordOf(nFrame);
    if (r && !GainUnknown(nFrame))
        r->makeSilent = silent ? 1 : 0;
}

OxFrameSizeInfoPtr OxAACRepackInfo::GetFramesSizeInfo()
{
    return m_pFrameRepacker ? m_pFrameRepacker->GetFramesSizeInfo() : OxFrameSizeInfoPtr();
}

void OxAACRepackInfo::SetRange(qint64 start, qint64 count, OxRepackInfo* pNextFragment)
{
    auto* pAACNextFragment = dynamic_cast<OxAACRepackInfo*>(pNextFragment);
    // A next fragment of another type trips the assert and then counts as no next fragment below.
    OX_ASSERT(!(pNextFragment != nullptr && pAACNextFragment == nullptr));
    if (start == m_startFrame && count == m_numFrames)
        return;
    // A range that does not fit leaves the fragment as it was.
    if (!CheckRange(start, count))
        return;

    // The new range starts inside the old one; frames past the old end are
    // the first frames of the fragment that followed.
    if (OxAACGainChangeInfo* records = GetAACGainChangeInfo()) {
        const qint64 oldEnd = m_startFrame + m_numFrames;
        if (!OX_ASSERT(start >= m_startFrame && start <= oldEnd)
            || !OX_ASSERT(start + count <= oldEnd || pAACNextFragment != nullptr))
            return;
        const size_t bytes = sizeof(OxAACGainChangeInfo) * static_cast<size_t>(count);
        // The records go into a fresh array, so a fragment that shares the old one through
        // ShallowCopy keeps its own view.
        boost::shared_array<unsigned char> freshBytes = NewRecordBytes(bytes);
        auto* fresh = reinterpret_cast<OxAACGainChangeInfo*>(freshBytes.get());
        if (start + count > oldEnd) {
            // With an old window of 100 to 149, start 120 and count 50, oldEnd is 150 and own is
            // 30: records 20 to 49 are kept, and the other 20 come from the next fragment, which
            // has to hold at least that many.
            const qint64 own = oldEnd - start;
            std::memcpy(fresh, records + (start - m_startFrame), sizeof(OxAACGainChangeInfo) * own);
            std::memcpy(fresh + own, pAACNextFragment->GetAACGainChangeInfo(),
                        sizeof(OxAACGainChangeInfo) * (count - own));
        } else {
            std::memcpy(fresh, records + (start - m_startFrame), sizeof(OxAACGainChangeInfo) * count);
        }
        // The new array is put in place only after the copies, since records points into the old
        // one.
        SetRecordBytes(freshBytes, bytes);
    }

    // The window moves last, because the offsets above are worked out from the old start and
    // length.
    m_startFrame = start;
    m_numFrames = count;
}

OxRepackInfoPtr OxAACRepackInfo::Clone()
{
    return AACClone();
}

boost::shared_ptr<OxAACRepackInfo> OxAACRepackInfo::AACClone()
{
    return boost::shared_ptr<OxAACRepackInfo>(new OxAACRepackInfo(*this));
}

OxAACFrameSizeInfo* OxAACRepackInfo::GetAACFramesSizeInfo()
{
    OxAACFrameRepacker* table = GetAACFrameRepacker();
    return table ? table->GetAACFramesSizeInfo() : nullptr;
}

OxAACFrameRepacker* OxAACRepackInfo::GetAACFrameRepacker()
{
    // Null for an empty fragment, which has no table; callers pass that null on.
    return dynamic_cast<OxAACFrameRepacker*>(m_pFrameRepacker.get());
}

OxAACGainChangeInfo* OxAACRepackInfo::GetAACGainChangeInfo()
{
    // The record is packed to 5 bytes with no alignment need, so raw bytes can be read as records
    // at any index.
    return reinterpret_cast<OxAACGainChangeInfo*>(RecordBytes());
}

OxAACGainFrameInfo* OxAACRepackInfo::GetAACGainFrameInfo()
{
    OxAACFrameRepacker* table = GetAACFrameRepacker();
    // The first call for a source may wait for the library's gains, so reading a power level can
    // block.
    return table ? table->GetGainFrameInfo() : nullptr;
}
