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
constexpr int32_t kReservoirReach = 512;
constexpr qint64 kFar = std::numeric_limits<qint64>::max() / 4;

// The records of one fragment: its parsed frame p (pre-frames first) has
// change record records[p] and source record sources[p].
struct Fragment
{
    const OxMP3GainChangeInfo* records;
    const OxMP3GainFrameInfo* sources; // NULL: generated silence
    const OxMP3FrameSizeInfo* format;
    qint64 preFrames;
    qint64 parsed;                     // pre-frames and own frames
    qint64 firstVisit;
};

// An own frame: fragment and parsed-frame index.
struct Frame
{
    const std::vector<Fragment>* fragments;
    size_t fragment;
    qint64 parsed;

    const Fragment& f() const { return (*fragments)[fragment]; }
    const OxMP3GainChangeInfo& record() const { return f().records[parsed]; }
    const OxMP3GainFrameInfo* source() const { return f().sources ? f().sources + parsed : nullptr; }
    // The next own frame of the list; false at the end.
    bool next()
    {
        if (++parsed < f().parsed)
            return true;
        if (++fragment == fragments->size())
            return false;
        parsed = f().preFrames;
        return true;
    }
    // Slot bytes the stream has parsed in this fragment before the frame,
    // up to the reservoir's reach: main data further back is not the
    // source's.
    int32_t reach() const
    {
        int32_t bytes = 0;
        for (qint64 p = parsed - 1; p >= 0 && bytes < kReservoirReach; --p)
            bytes += f().sources[p].slotSize;
        return bytes;
    }
};

bool silenced(const OxMP3GainChangeInfo& r)
{
    return r.flags & (OxMP3GainChangeInfo::MakeSilent | OxMP3GainChangeInfo::SilentLargeFrame);
}

// The frame's main data comes out as in the source, at the source's place
// in the reservoir.
bool dataKept(const Frame& frame)
{
    const OxMP3GainFrameInfo* s = frame.source();
    const OxMP3GainChangeInfo& r = frame.record();
    return s && !s->isUnusable() && !silenced(r) && r.newMainDataBegin == s->mainDataBegin
        && s->mainDataBegin <= frame.reach();
}

// Header, CRC and side information come out as in the source, and the frame
// is as long as its header says.
bool headerKept(const Frame& frame, bool forceJointStereo)
{
    if (!dataKept(frame))
        return false;
    const OxMP3GainChangeInfo& r = frame.record();
    const OxMP3GainFrameInfo& s = *frame.source();
    const OxMP3FrameSizeInfo& format = *frame.f().format;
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
    return 4 + crc + side_info_bytes(format) + s.slotSize
        == oxmp3_frame_length(format.m_version, format.m_samplingIndex, s.bitrateIndex(), padding);
}

// Every byte of the frame's output slot is main data of frames that come
// out as in the source, in the source's layout, without stuffing between
// them.
bool slotKept(Frame frame)
{
    const OxMP3GainFrameInfo* first = frame.source();
    const qint64 size = first->slotSize;
    qint64 position = 0; // of the current frame's slot, from the start of the first's
    for (qint64 n = 0;; ++n) {
        const OxMP3GainChangeInfo& r = frame.record();
        const OxMP3GainFrameInfo* s = frame.source();
        const qint64 start = position - r.newMainDataBegin;
        // Source neighbours: a frame table's records lie in one array.
        if (!dataKept(frame) || s != first + n)
            return false;
        const qint64 end = start + s->dataLength;
        if (end >= size)
            return true;
        // Later frames keep their source places only behind slots of the
        // source's size.
        if (r.newMainDataSize != s->slotSize || !frame.next())
            return false;
        position += s->slotSize;
        const qint64 nextStart = position - frame.record().newMainDataBegin;
        if (std::min(nextStart, size) > std::max<qint64>(end, 0))
            return false;
        if (nextStart >= size)
            return true;
    }
}

} // namespace

OxMP3CopyPlan::OxMP3CopyPlan(OxRepackInfoPtrList& list, bool forceJointStereo)
{
    std::vector<Fragment> fragments;
    qint64 visits = 0;
    for (const OxRepackInfoPtr& fragment : *list.GetStdList()) {
        auto* mp3 = static_cast<OxMP3RepackInfo*>(fragment.get());
        const OxMP3GainFrameInfo* frames = mp3->GetMP3GainFrameInfo();
        fragments.push_back({mp3->GetMP3GainChangeInfo(),
                             frames ? frames + mp3->m_startFrame - mp3->m_preFrames : nullptr,
                             mp3->GetMP3FramesSizeInfo(), mp3->m_preFrames, mp3->m_totalFrames, visits});
        visits += mp3->m_totalFrames;
    }
    m_flags.assign(static_cast<size_t>(visits), 0);
    if (fragments.empty())
        return;

    Frame frame{&fragments, 0, fragments[0].preFrames};
    do {
        if (headerKept(frame, forceJointStereo) && slotKept(frame))
            m_flags[static_cast<size_t>(frame.f().firstVisit + frame.parsed)] |= Verbatim;
    } while (frame.next());

    // Backwards through each fragment (the stream starts every fragment
    // afresh): the slot bytes between a frame's slot and the next repacked
    // frame's.
    for (const Fragment& f : fragments) {
        qint64 gap = kFar;
        for (qint64 p = f.parsed - 1; p >= 0; --p) {
            uint8_t& flags = m_flags[static_cast<size_t>(f.firstVisit + p)];
            if (gap >= kReservoirReach)
                flags |= Skippable;
            const bool repacked = p >= f.preFrames && !(flags & Verbatim);
            gap = repacked ? 0 : std::min(gap + (f.sources ? f.sources[p].slotSize : 0), kFar);
        }
    }
}
