#include "OxMP3RepackInfoPtrList.h"

#include "OxMP3AudioListFileIO.h"

#include "OxAssert.h"
#include "OxMP3FrameListIterator.h"
#include "OxMP3FrameRepacker.h"
#include "OxMP3FrameSizeInfo.h"
#include "OxMP3GainChangeInfo.h"
#include "OxMP3RepackInfo.h"
#include "oxmp3_get_main_data_size.h"

#include <algorithm>

OxRepackInfoPtr OxMP3RepackInfoPtrList::FindAudioFileFragment(const QString& path, qint64 start, qint64 count)
{
    for (const OxRepackInfoPtr& fragment : *GetStdList()) {
        if (fragment->GetAudioFilename() != path)
            continue;
        auto* pMP3RepackInfo = dynamic_cast<OxMP3RepackInfo*>(fragment.get());
        if (!OX_ASSERT(pMP3RepackInfo != nullptr))
            return OxRepackInfoPtr();
        OxFrameRepackerPtr table = fragment->GetFrameRepacker();
        const qint64 total = table->GetTotalFileFrames();
        if (start < total && start + count <= total)
            return OxRepackInfoPtr(new OxMP3RepackInfo(table, start, count));
        return OxRepackInfoPtr();
    }
    return OxRepackInfoPtr();
}

void OxMP3RepackInfoPtrList::CompressGainChangeInfo()
{
    for (const OxRepackInfoPtr& fragment : *GetStdList())
        fragment->CompressGainChangeInfo();
}

bool OxMP3RepackInfoPtrList::IsCompatibleFragment(OxFrameSizeInfoPtr format)
{
    if (!format || !dynamic_cast<OxMP3FrameSizeInfo*>(format.get()))
        return false;
    if (GetStdList()->empty())
        return true;
    OxFrameSizeInfoPtr first = GetStdList()->front()->GetFramesSizeInfo();
    return format->GetChannels() == first->GetChannels()
        && format->GetSamplesPerFrame() == first->GetSamplesPerFrame()
        && format->GetSampleRate() == first->GetSampleRate()
        && format->AdditionalFormatString() == first->AdditionalFormatString();
}

int side_info_bytes(OxMP3FramesItem& item)
{
    return side_info_bytes(*item.m_pFramesSizeInfo);
}

int side_info_bytes(const OxMP3FrameSizeInfo& format)
{
    const bool mono = format.m_mode == 3;
    if (format.m_version == 0)
        return mono ? 17 : 32;
    return mono ? 9 : 17;
}

int xing_bitrate_index(OxMP3FramesItem& item)
{
    return item.m_pFramesSizeInfo->m_version == 0 ? 5 : 8;
}

int output_frame_bytes(OxMP3FramesItem& item)
{
    const bool crc = item.m_pGainFrameInfo->flags & OxMP3GainFrameInfo::Protected;
    return 4 + (crc ? 2 : 0) + side_info_bytes(item) + item.m_pGainChangeInfo->newMainDataSize;
}

namespace {

// The sizing of one list; see CalcNewFrameSizes.
class FrameSizer
{
public:
    FrameSizer(OxRepackInfoPtrListPtr list, bool trial, int firstCut)
        : m_list(list)
        , m_trial(trial)
        , m_cut(firstCut)
    {
    }

    int Run();

private:
    enum FitResult { Fits, DoesNotFit };

    bool Step(OxMP3FrameListIterator& it);
    FitResult Fit(OxMP3FramesItem& c);
    void DropData(OxMP3FramesItem& c);
    void RequestBackup();

    OxRepackInfoPtrListPtr m_list;
    bool m_trial;
    bool m_backingUp = false;
    qint64 m_backupTarget = 0;
    qint64 m_cut;
    int m_result = 0;
    OxMP3GainChangeInfo* m_saved = nullptr;
    uint8_t m_savedNoReservoir = 0;
    int16_t m_savedMainDataBegin = 0;
};

void recompute(OxMP3FramesItem& c)
{
    OxMP3RepackInfo::CalcNewSpareBytes(c, false);
}

// Steps back are bounded: a frame asks for one when its data is first
// dropped, and the trial once per cut candidate.
void FrameSizer::RequestBackup()
{
    m_backingUp = true;
}

bool FrameSizer::Step(OxMP3FrameListIterator& it)
{
    if (!m_backingUp)
        return it.MoveNext();
    m_backingUp = false;
    if (m_backupTarget > 0) {
        while (it.GetListIndex() > m_backupTarget) {
            if (!it.MovePreviousOrFirst())
                return false;
        }
        m_backupTarget = 0;
        return true;
    }
    if (it.GetListIndex() > 0)
        return it.MovePreviousOrFirst();
    return true;
}

// Fits the frame's main data into the output reservoir: a negative spare
// means its data would run into the next frame's, so its rate is raised,
// and at the highest rate the next frame borrows fewer bytes. A positive
// spare is a gap the repacker stuffs, wherever it lies.
FrameSizer::FitResult FrameSizer::Fit(OxMP3FramesItem& c)
{
    OxMP3GainChangeInfo* r = c.m_pGainChangeInfo;
    OxMP3GainChangeInfo* n = c.m_pNextGainChangeInfo;
    while (c.m_outputSpareBytes < 0) {
        const int index = r->bitrateIndex();
        if (index < 14)
            r->setBitrateIndex(index + 1);
        else if (c.m_outputSpareBytes >= -n->newMainDataBegin)
            n->newMainDataBegin = static_cast<int16_t>(n->newMainDataBegin + c.m_outputSpareBytes);
        else
            return DoesNotFit;
        recompute(c);
    }
    return Fits;
}

void FrameSizer::DropData(OxMP3FramesItem& c)
{
    OxMP3GainChangeInfo* r = c.m_pGainChangeInfo;
    OxMP3GainChangeInfo* n = c.m_pNextGainChangeInfo;
    r->setBitrateIndex(c.m_pGainFrameInfo->bitrateIndex());
    if (!(r->flags & OxMP3GainChangeInfo::SilentLargeFrame))
        RequestBackup();
    OxMP3RepackInfo::SetSilentLargeFrame(c);
    while (r->bitrateIndex() < 14 && c.m_outputSpareBytes < 0) {
        r->setBitrateIndex(r->bitrateIndex() + 1);
        recompute(c);
    }
    if (c.m_outputSpareBytes < 0 && c.m_outputSpareBytes >= -n->newMainDataBegin) {
        n->newMainDataBegin = static_cast<int16_t>(n->newMainDataBegin + c.m_outputSpareBytes);
        recompute(c);
    }
}

int FrameSizer::Run()
{
    {
        OxMP3FrameListIterator it(m_list, false);
        while (it.MoveNext())
            it.Current.m_pGainChangeInfo->flags &= ~OxMP3GainChangeInfo::SilentLargeFrame;
    }

    bool firstFrame = true;
    bool restart = true;
    while (restart) {
        restart = false;
        OxMP3FrameListIterator frameListIterator(m_list, false);
        m_backingUp = false;
        while (Step(frameListIterator)) {
            OxMP3FramesItem& c = frameListIterator.Current;
            OxMP3GainChangeInfo* r = c.m_pGainChangeInfo;
            OxMP3GainChangeInfo* n = c.m_pNextGainChangeInfo;
            const qint64 listIndex = frameListIterator.GetListIndex();
            const int maxBitReservoir =
                oxmp3_max_main_data_begin(c.m_pFramesSizeInfo ? c.m_pFramesSizeInfo->m_version : 1);

            if (m_trial) {
                r->setBitrateIndex(14);
                if (!firstFrame && listIndex == m_cut && !m_saved) {
                    m_saved = r;
                    m_savedNoReservoir = r->flags & OxMP3GainChangeInfo::NoReservoir;
                    m_savedMainDataBegin = r->newMainDataBegin;
                    r->flags |= OxMP3GainChangeInfo::NoReservoir;
                    r->newMainDataBegin = 0;
                }
            }
            if (firstFrame) {
                r->flags |= OxMP3GainChangeInfo::NoReservoir;
                if (r->newMainDataBegin != 0) {
                    r->newMainDataBegin = 0;
                    restart = true;
                    break;
                }
                firstFrame = false;
            }
            if (r->flags & OxMP3GainChangeInfo::MakeSilent)
                OxMP3RepackInfo::MakeSilent(c);
            if (n->flags & OxMP3GainChangeInfo::NoReservoir)
                n->newMainDataBegin = 0;
            recompute(c);

            if (Fit(c) == Fits) {
                if (m_trial && listIndex == m_cut)
                    m_result = static_cast<int>(m_cut);
            } else if (m_trial && listIndex >= m_cut && m_saved) {
                m_saved->flags = static_cast<uint8_t>((m_saved->flags & ~OxMP3GainChangeInfo::NoReservoir)
                                                      | m_savedNoReservoir);
                m_saved->newMainDataBegin = m_savedMainDataBegin;
                m_saved = nullptr;
                m_result = 0;
                m_backupTarget = m_cut;
                RequestBackup();
                ++m_cut;
                continue;
            } else {
                DropData(c);
            }

            OX_ASSERT(frameListIterator.Current.m_pGainChangeInfo->newMainDataBegin <= maxBitReservoir);
            OX_ASSERT(frameListIterator.Current.m_outputSpareBytes >= 0);
        }
    }

    if (m_trial && m_saved) {
        m_saved->flags = static_cast<uint8_t>((m_saved->flags & ~OxMP3GainChangeInfo::NoReservoir)
                                              | m_savedNoReservoir);
        m_saved->newMainDataBegin = m_savedMainDataBegin;
    }
    return m_trial ? m_result : 0;
}

} // namespace

int OxMP3RepackInfoPtrList::CalcNewFrameSizes(OxRepackInfoPtrListPtr list, bool trial, int firstCut)
{
    if (!OX_ASSERT(firstCut >= 1))
        firstCut = 1;
    return FrameSizer(list, trial, firstCut).Run();
}

OxRepackInfoPtrListPtr OxMP3RepackInfoPtrList::NewList()
{
    return OxRepackInfoPtrListPtr(new OxMP3RepackInfoPtrList);
}

OxAudioListFileIO* OxMP3RepackInfoPtrList::NewStreamDevice()
{
    return new OxMP3AudioListFileIO;
}

int OxMP3RepackInfoPtrList::SizeOutputFrames(bool trial)
{
    // The sizing walks the list through iterators, which take it by shared
    // pointer; this one does not own it.
    return CalcNewFrameSizes(OxRepackInfoPtrListPtr(OxRepackInfoPtrListPtr(), this), trial);
}

void OxMP3RepackInfoPtrList::AddXingTocEntry(OxRepackInfoPtrListPtr list, qint64 frameIndex, qint64 byteOffset,
                                             int& tocIndex)
{
    auto* mp3List = dynamic_cast<OxMP3RepackInfoPtrList*>(list.get());
    if (!OX_ASSERT(mp3List != nullptr))
        return;
    OxCalcFrameSize& x = mp3List->m_xing;
    const qint64 frames = std::max<qint64>(1, x.m_frameCount);
    const qint64 bytes = std::max<qint64>(1, x.m_byteCount);
    const qint64 p = std::min<qint64>(100, 100 * frameIndex / frames);
    while (p >= tocIndex) {
        if (tocIndex + 1 <= 99)
            x.m_toc[tocIndex + 1] = static_cast<unsigned char>(std::min<qint64>(255, 256 * byteOffset / bytes));
        if (p <= tocIndex)
            break;
        ++tocIndex;
    }
}

void OxMP3RepackInfoPtrList::CalcXingToc(OxRepackInfoPtrListPtr list)
{
    auto* mp3List = dynamic_cast<OxMP3RepackInfoPtrList*>(list.get());
    if (!OX_ASSERT(mp3List != nullptr))
        return;
    OxCalcFrameSize& x = mp3List->m_xing;
    x.m_bVariableBitrate = false;
    x.m_toc[0] = 0;
    x.m_frameCount = 0;
    x.m_byteCount = 0;
    x.m_xingFrameSize = 0;
    x.m_bJointStereo = false;

    int firstIndex = -1;
    {
        OxMP3FrameListIterator it(list, false);
        while (it.MoveNext()) {
            ++x.m_frameCount;
            x.m_byteCount += output_frame_bytes(it.Current);
            if (it.Current.m_pGainFrameInfo->flags & OxMP3GainFrameInfo::JointStereo)
                x.m_bJointStereo = true;
            const int index = it.Current.m_pGainChangeInfo->bitrateIndex();
            if (firstIndex < 0)
                firstIndex = index;
            else if (index != firstIndex)
                x.m_bVariableBitrate = true;
        }
    }

    OxMP3FrameListIterator it(list, false);
    qint64 offset = 0;
    int tocIndex = 0;
    qint64 n = 0;
    while (it.MoveNext()) {
        if (n == 0) {
            OxMP3FrameSizeInfo* format = it.Current.m_pFramesSizeInfo;
            x.m_xingHeader = mp3Header();
            x.m_xingHeader.version_x = format->m_version;
            x.m_xingHeader.layer_description = 3;
            x.m_xingHeader.bitrate_index = x.m_bVariableBitrate ? xing_bitrate_index(it.Current) : firstIndex;
            x.m_xingHeader.sampling_frequency = format->m_samplingIndex;
            x.m_xingHeader.mode = format->m_mode;
            x.m_xingSideInfo = mp3SideInfo();
            // At 8 kbit/s some formats' frames are shorter than the tag they
            // must carry; such a frame goes out at the next rate that holds it.
            const int side = side_info_bytes(it.Current);
            const int contents = 4 + side + 16 + (x.m_bVariableBitrate ? 100 : 0);
            while (oxmp3_main_data_size(&x.m_xingHeader) + side + 4 < contents && x.m_xingHeader.bitrate_index < 14)
                ++x.m_xingHeader.bitrate_index;
            x.m_xingFrameSize = oxmp3_main_data_size(&x.m_xingHeader) + side + 4;
            x.m_frameCount += 1;
            x.m_byteCount += x.m_xingFrameSize;
            offset = x.m_xingFrameSize;
            AddXingTocEntry(list, 0, offset, tocIndex);
        }
        ++n;
        offset += output_frame_bytes(it.Current);
        AddXingTocEntry(list, n, offset, tocIndex);
    }
    AddXingTocEntry(list, x.m_frameCount, offset, tocIndex);
}
