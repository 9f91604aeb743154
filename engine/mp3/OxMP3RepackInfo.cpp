#include "OxMP3RepackInfo.h"

#include "OxAssert.h"
#include "OxMP3FrameRepacker.h"
#include "OxMP3FrameSizeInfo.h"
#include "OxMP3FramesItem.h"
#include "OxMP3_Repacker.h"
#include "oxmp3_get_main_data_size.h"

#include <algorithm>
#include <cstring>

namespace {
inline int16_t silentSlotSize(OxMP3FrameSizeInfo* format)
{
    mp3Header header = {};
    header.version_x = format->m_version;
    header.layer_description = 3;
    header.sampling_frequency = format->m_samplingIndex;
    header.mode = format->m_mode;
    header.bitrate_index = silent_bitrate_index(format);
    return static_cast<int16_t>(oxmp3_main_data_size(&header));
}
} // namespace

OxMP3RepackInfo::OxMP3RepackInfo() = default;

OxMP3RepackInfo::OxMP3RepackInfo(boost::shared_ptr<OxFrameSizeInfo> format, qint64 count)
{
    auto* mp3Format = dynamic_cast<OxMP3FrameSizeInfo*>(format.get());
    if (!OX_ASSERT(mp3Format != nullptr))
        return; // no frames
    m_pFrameRepacker.reset(new OxMP3FrameRepacker(format, count));
    qint64 start = 0;
    if (!CheckRange(start, count))
        ClampRange(start, count);
    m_numFrames = m_totalFrames = count;

    OxMP3GainChangeInfo* records = NewRecords(m_totalFrames);
    const int16_t slot = silentSlotSize(mp3Format);
    for (qint64 i = 0; i < m_totalFrames; ++i) {
        OxMP3GainChangeInfo& r = records[i];
        r.flags = OxMP3GainChangeInfo::MakeSilent;
        r.setBitrateIndex(silent_bitrate_index(mp3Format));
        r.newMainDataSize = slot;
    }
}

OxMP3RepackInfo::OxMP3RepackInfo(boost::shared_ptr<OxFrameRepacker> pFrameRepacker, qint64 startFrame,
                                 qint64 numFrames)
{
    if (!OX_ASSERT(pFrameRepacker != nullptr))
        return; // no frames
    if (numFrames == -1)
        numFrames = pFrameRepacker->GetTotalFileFrames() - startFrame;
    m_pFrameRepacker = pFrameRepacker;
    if (!CheckRange(startFrame, numFrames))
        ClampRange(startFrame, numFrames);
    m_preFrames = PreFramesBefore(startFrame);
    m_startFrame = startFrame;
    m_numFrames = numFrames;
    m_totalFrames = m_preFrames + numFrames;
    OX_ASSERT(m_totalFrames > 0 && m_totalFrames <= pFrameRepacker->GetTotalFileFrames());

    OxMP3GainChangeInfo* records = NewRecords(m_totalFrames);
    const OxMP3GainFrameInfo* source = GetMP3GainFrameInfo() + (m_startFrame - m_preFrames);
    for (qint64 i = 0; i < m_totalFrames; ++i) {
        const OxMP3GainFrameInfo& f = source[i];
        OxMP3GainChangeInfo& r = records[i];
        if (f.isUnusable())
            r.flags = OxMP3GainChangeInfo::NoReservoir | OxMP3GainChangeInfo::MakeSilent;
        r.setBitrateIndex(f.bitrateIndex());
        r.newMainDataBegin = f.mainDataBegin;
        r.newMainDataSize = f.slotSize;
    }
}

qint64 OxMP3RepackInfo::PreFramesBefore(qint64 start)
{
    const OxMP3GainFrameInfo* frames = GetMP3GainFrameInfo();
    if (!frames)
        return 0;
    // No frame's main data begins further back than this before its slot,
    // so none of the fragment's frames reaches back before its pre-frames.
    const int32_t reach = oxmp3_max_main_data_begin(GetMP3FramesSizeInfo()->m_version);
    qint64 count = 0;
    for (int32_t bytes = 0; count < start && (count < kMinPreFrames || bytes < reach); ++count)
        bytes += frames[start - 1 - count].slotSize;
    return count;
}

OxMP3RepackInfo::OxMP3RepackInfo(const OxMP3RepackInfo& other)
    : OxRepackInfo()
{
    CopyFrom(other, false);
}

OxMP3RepackInfo& OxMP3RepackInfo::operator=(const OxMP3RepackInfo& other)
{
    if (this != &other)
        CopyFrom(other, false);
    return *this;
}

void OxMP3RepackInfo::ShallowCopy(const OxMP3RepackInfo& other)
{
    CopyFrom(other, true);
}

void OxMP3RepackInfo::CopyFrom(const OxMP3RepackInfo& other, bool shareRecords)
{
    m_preFrames = other.m_preFrames;
    m_startFrame = other.m_startFrame;
    m_numFrames = other.m_numFrames;
    m_totalFrames = other.m_totalFrames;
    CopyRecords(other, shareRecords);
}

OxMP3GainChangeInfo* OxMP3RepackInfo::NewRecords(qint64 count)
{
    const size_t size = sizeof(OxMP3GainChangeInfo) * static_cast<size_t>(count + 1);
    SetRecordBytes(NewRecordBytes(size), size);
    return GetMP3GainChangeInfo();
}

qint64 OxMP3RepackInfo::GetTotalFileFrames()
{
    return m_pFrameRepacker->GetTotalFileFrames();
}

qint64 OxMP3RepackInfo::GetPreFrames()
{
    return m_preFrames;
}

qint64 OxMP3RepackInfo::GetStartFrame()
{
    return m_startFrame;
}

qint64 OxMP3RepackInfo::GetNumFrames()
{
    return m_numFrames;
}

QString OxMP3RepackInfo::GetAudioFilename()
{
    return m_pFrameRepacker ? m_pFrameRepacker->fileName() : QString();
}

OxMP3GainChangeInfo* OxMP3RepackInfo::RecordOf(qint64 nFrame)
{
    if (!OX_ASSERT(nFrame >= 0 && nFrame < m_numFrames))
        return nullptr;
    OxMP3GainChangeInfo* records = GetMP3GainChangeInfo();
    return records ? records + m_preFrames + nFrame : nullptr;
}

qint16 OxMP3RepackInfo::GetPowerLevel(qint64 nFrame)
{
    if (!OX_ASSERT(nFrame >= 0 && nFrame < m_numFrames) || !m_pFrameRepacker)
        return 0;
    const OxMP3GainFrameInfo* frames = GetMP3GainFrameInfo();
    if (!frames)
        return -3;
    const OxMP3GainFrameInfo& f = frames[m_startFrame + nFrame];
    if (f.isUnusable())
        return -2;
    if (f.hasNoMainData())
        return 0;
    const OxMP3GainChangeInfo* r = RecordOf(nFrame);
    if (!r)
        return 0;
    if (r->flags & OxMP3GainChangeInfo::MakeSilent)
        return -1;
    const int32_t sum = f.maxGain[0] + r->gainChange[0] + f.maxGain[1] + r->gainChange[1];
    return static_cast<qint16>(sum / 2);
}

qint16 OxMP3RepackInfo::GetGainChange(qint64 nFrame)
{
    if (!OX_ASSERT(nFrame >= 0 && nFrame < m_numFrames) || !m_pFrameRepacker)
        return 0;
    const OxMP3GainChangeInfo* r = RecordOf(nFrame);
    return r ? static_cast<qint16>((r->gainChange[0] + r->gainChange[1]) / 2) : 0;
}

void OxMP3RepackInfo::SetGainChange(qint64 nFrame, qint16 change)
{
    if (!OX_ASSERT(nFrame >= 0 && nFrame < m_numFrames) || !m_pFrameRepacker)
        return;
    if (OxMP3GainChangeInfo* r = RecordOf(nFrame))
        r->gainChange[0] = r->gainChange[1] = change;
}

bool OxMP3RepackInfo::GetMakeSilent(qint64 nFrame)
{
    if (!OX_ASSERT(nFrame >= 0 && nFrame < m_numFrames) || !m_pFrameRepacker)
        return false;
    const OxMP3GainChangeInfo* r = RecordOf(nFrame);
    return r && (r->flags & OxMP3GainChangeInfo::MakeSilent);
}

void OxMP3RepackInfo::SetMakeSilent(qint64 nFrame, bool silent)
{
    if (OxMP3GainChangeInfo* r = RecordOf(nFrame)) {
        if (silent)
            r->flags |= OxMP3GainChangeInfo::MakeSilent;
        else
            r->flags &= ~OxMP3GainChangeInfo::MakeSilent;
    }
}

OxFrameSizeInfoPtr OxMP3RepackInfo::GetFramesSizeInfo()
{
    return m_pFrameRepacker ? m_pFrameRepacker->GetFramesSizeInfo() : OxFrameSizeInfoPtr();
}

void OxMP3RepackInfo::SetRange(qint64 start, qint64 count, OxRepackInfo* pNextFragment)
{
    auto* pMP3NextFragment = dynamic_cast<OxMP3RepackInfo*>(pNextFragment);
    OX_ASSERT(!(pNextFragment != nullptr && pMP3NextFragment == nullptr));
    if (start == m_startFrame && count == m_numFrames)
        return;

    const bool silent = GetAudioFilename().isEmpty();
    OxMP3GainChangeInfo* records = GetMP3GainChangeInfo();
    if (silent)
        start = 0;
    // A range that does not fit leaves the fragment as it was.
    if (!CheckRange(start, count))
        return;
    const qint64 preFrames = records && !silent ? PreFramesBefore(start) : 0;

    if (records) {
        const qint64 size = count + preFrames + 1;
        const size_t bytes = sizeof(OxMP3GainChangeInfo) * static_cast<size_t>(size);
        boost::shared_array<unsigned char> freshBytes = NewRecordBytes(bytes);
        auto* fresh = reinterpret_cast<OxMP3GainChangeInfo*>(freshBytes.get());
        const qint64 firstKept = start - preFrames;
        const qint64 oldIndex = firstKept - (m_startFrame - m_preFrames);
        const qint64 oldEnd = m_startFrame + m_numFrames;
        if (!OX_ASSERT(oldIndex >= 0 && start <= oldEnd)
            || !OX_ASSERT(start + count <= oldEnd || pMP3NextFragment != nullptr))
            return;
        if (start + count > oldEnd) {
            const qint64 own = m_totalFrames - oldIndex;
            std::memcpy(fresh, records + oldIndex, sizeof(OxMP3GainChangeInfo) * own);
            const OxMP3GainChangeInfo* nextRecords =
                pMP3NextFragment->GetMP3GainChangeInfo() + pMP3NextFragment->m_preFrames;
            std::memcpy(fresh + own, nextRecords, sizeof(OxMP3GainChangeInfo) * (size - 1 - own));
        } else {
            std::memcpy(fresh, records + oldIndex, sizeof(OxMP3GainChangeInfo) * (count + preFrames));
        }
        SetRecordBytes(freshBytes, bytes);
    }

    m_preFrames = preFrames;
    m_startFrame = start;
    m_numFrames = count;
    m_totalFrames = preFrames + count;
}

OxRepackInfoPtr OxMP3RepackInfo::Clone()
{
    return MP3Clone();
}

boost::shared_ptr<OxMP3RepackInfo> OxMP3RepackInfo::MP3Clone()
{
    return boost::shared_ptr<OxMP3RepackInfo>(new OxMP3RepackInfo(*this));
}

OxMP3GainFrameInfo* OxMP3RepackInfo::GetMP3GainFrameInfo()
{
    OxMP3FrameRepacker* table = GetMP3FrameRepacker();
    return table ? table->m_pGainFrameInfo.get() : nullptr;
}

OxMP3FrameSizeInfo* OxMP3RepackInfo::GetMP3FramesSizeInfo()
{
    OxMP3FrameRepacker* table = GetMP3FrameRepacker();
    return table ? table->GetMP3FramesSizeInfo() : nullptr;
}

OxMP3FrameRepacker* OxMP3RepackInfo::GetMP3FrameRepacker()
{
    return dynamic_cast<OxMP3FrameRepacker*>(m_pFrameRepacker.get());
}

OxMP3GainChangeInfo* OxMP3RepackInfo::GetMP3GainChangeInfo()
{
    return reinterpret_cast<OxMP3GainChangeInfo*>(RecordBytes());
}

void OxMP3RepackInfo::CalcNewSpareBytes(OxMP3FramesItem& item, bool check)
{
    OxMP3GainChangeInfo& r = *item.m_pGainChangeInfo;
    const OxMP3GainChangeInfo& n = *item.m_pNextGainChangeInfo;
    const int32_t l = item.getActualFrameDataLen();

    const int32_t capacity = oxmp3_get_main_data_size(&item);
    r.newMainDataSize = static_cast<int16_t>(capacity);

    // The output spare bytes are the gap between the end of this frame's
    // main data and the start of the next frame's: the repacker fills it
    // with stuffing, wherever in the reservoir it lies.
    const int32_t spare = r.newMainDataBegin + capacity - n.newMainDataBegin - l;
    item.m_outputSpareBytes = spare;
    // A sized list never leaves data overlapping.
    if (check)
        OX_ASSERT(spare >= 0);
}

void OxMP3RepackInfo::MakeSilent(OxMP3FramesItem& item)
{
    item.m_pGainChangeInfo->flags |= OxMP3GainChangeInfo::MakeSilent;
    CalcNewSpareBytes(item, false);
}

void OxMP3RepackInfo::SetSilentLargeFrame(OxMP3FramesItem& item)
{
    item.m_pGainChangeInfo->flags |= OxMP3GainChangeInfo::SilentLargeFrame | OxMP3GainChangeInfo::MakeSilent;
    CalcNewSpareBytes(item, false);
}
