#include "OxMP3CopyPlan.h"

#include "OxMP3FrameRepacker.h"
#include "OxMP3FrameSizeInfo.h"
#include "OxMP3RepackInfo.h"
#include "OxMP3RepackInfoPtrList.h"
#include "oxmp3_get_main_data_size.h"

#include <algorithm>
#include <limits>

namespace {

// A repacked frame's main data begins at most this many bytes before its
// slot (main_data_begin has 9 bits).
constexpr qint64 kReservoirReach = 512;
constexpr qint64 kFar = std::numeric_limits<qint64>::max() / 4;

// One output frame as the plan sees it.
struct OwnFrame
{
    const OxMP3GainChangeInfo* record = nullptr;
    const OxMP3GainFrameInfo* source = nullptr; // none: generated silence
    const OxMP3FrameRepacker* table = nullptr;
    const OxMP3FrameSizeInfo* format = nullptr;
    qint64 sourceFrame = 0;
    qint64 visit = 0;
    // Slot bytes the stream has parsed in this fragment before the frame:
    // main data further back than this is not the source's.
    qint64 reach = 0;
};

bool silenced(const OxMP3GainChangeInfo& r)
{
    return r.flags & (OxMP3GainChangeInfo::MakeSilent | OxMP3GainChangeInfo::SilentLargeFrame);
}

// The frame's main data comes out as in the source, at the source's place
// in the reservoir.
bool dataKept(const OwnFrame& f)
{
    return f.source && !f.source->isUnusable() && !silenced(*f.record)
        && f.record->newMainDataBegin == f.source->mainDataBegin && f.source->mainDataBegin <= f.reach;
}

// Header, CRC and side information come out as in the source, and the frame
// is as long as its header says.
bool headerKept(const OwnFrame& f, bool forceJointStereo)
{
    if (!dataKept(f))
        return false;
    const OxMP3GainChangeInfo& r = *f.record;
    const OxMP3GainFrameInfo& s = *f.source;
    if (r.gainChange[0] != 0 || r.gainChange[1] != 0 || r.bitrateIndex() != s.bitrateIndex()
        || r.newMainDataSize != s.slotSize)
        return false;
    // A frame without main data goes out with global gains of 0.
    if (s.hasNoMainData() && (s.maxGain[0] != 0 || s.maxGain[1] != 0))
        return false;
    // Stereo frames may go out as joint stereo.
    if (forceJointStereo && !(s.flags & OxMP3GainFrameInfo::JointStereo))
        return false;
    const int32_t crc = (s.flags & OxMP3GainFrameInfo::Protected) ? 2 : 0;
    const int32_t padding = (s.flags & OxMP3GainFrameInfo::Padding) ? 1 : 0;
    return 4 + crc + side_info_bytes(*f.format) + s.slotSize
        == oxmp3_frame_length(f.format->m_version, f.format->m_samplingIndex, s.bitrateIndex(), padding);
}

// Every byte of frame k's output slot is main data of frames that come out
// as in the source, in the source's layout, without stuffing between them.
bool slotKept(const std::vector<OwnFrame>& own, size_t k)
{
    const OwnFrame& first = own[k];
    const qint64 size = first.source->slotSize;
    qint64 position = 0; // of frame j's slot, from the start of frame k's
    for (size_t j = k; j < own.size(); ++j) {
        const OwnFrame& f = own[j];
        const qint64 start = position - f.record->newMainDataBegin;
        if (!dataKept(f) || f.table != first.table || f.sourceFrame != first.sourceFrame + qint64(j - k))
            return false;
        const qint64 end = start + f.source->dataLength;
        if (end >= size)
            return true;
        // Later frames keep their source places only behind slots of the
        // source's size.
        if (f.record->newMainDataSize != f.source->slotSize || j + 1 == own.size())
            return false;
        position += f.source->slotSize;
        const qint64 nextStart = position - own[j + 1].record->newMainDataBegin;
        if (std::min(nextStart, size) > std::max<qint64>(end, 0))
            return false;
        if (nextStart >= size)
            return true;
    }
    return false;
}

} // namespace

OxMP3CopyPlan::OxMP3CopyPlan(OxRepackInfoPtrList& list, bool forceJointStereo)
{
    std::vector<OwnFrame> own;
    own.reserve(static_cast<size_t>(list.GetTotalFrames()));
    // Per visit: its slot size; -1 at the first visit of a fragment.
    std::vector<qint64> slotSizes;
    for (const OxRepackInfoPtr& fragment : *list.GetStdList()) {
        auto* mp3 = static_cast<OxMP3RepackInfo*>(fragment.get());
        const OxMP3GainChangeInfo* records = mp3->GetMP3GainChangeInfo();
        const OxMP3GainFrameInfo* frames = mp3->GetMP3GainFrameInfo();
        const qint64 firstParsed = mp3->m_startFrame - mp3->m_preFrames;
        qint64 reach = 0;
        for (qint64 i = 0; i < mp3->m_totalFrames; ++i) {
            const OxMP3GainFrameInfo* source = frames ? frames + firstParsed + i : nullptr;
            if (i >= mp3->m_preFrames) {
                OwnFrame f;
                f.record = records + i;
                f.source = source;
                f.table = mp3->GetMP3FrameRepacker();
                f.format = mp3->GetMP3FramesSizeInfo();
                f.sourceFrame = firstParsed + i;
                f.visit = static_cast<qint64>(slotSizes.size());
                f.reach = reach;
                own.push_back(f);
            }
            const qint64 slot = source ? source->slotSize : 0;
            slotSizes.push_back(i == 0 ? -1 : slot);
            reach = std::min(reach + slot, kFar);
        }
    }

    m_flags.assign(slotSizes.size(), 0);
    for (size_t k = 0; k < own.size(); ++k)
        if (headerKept(own[k], forceJointStereo) && slotKept(own, k))
            m_flags[static_cast<size_t>(own[k].visit)] |= Verbatim;

    // Backwards: the slot bytes between each frame's slot and the next
    // repacked frame's in the same fragment (the stream starts every
    // fragment afresh).
    size_t next = own.size();
    qint64 gap = kFar;
    for (size_t v = slotSizes.size(); v-- > 0;) {
        while (next > 0 && own[next - 1].visit >= static_cast<qint64>(v))
            --next;
        const bool repacked = next < own.size() && own[next].visit == static_cast<qint64>(v)
            && !(m_flags[v] & Verbatim);
        if (gap >= kReservoirReach)
            m_flags[v] |= Skippable;
        gap = slotSizes[v] < 0 ? kFar : repacked ? 0 : std::min(gap + slotSizes[v], kFar);
    }
}
