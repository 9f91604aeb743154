/*
 * Walks the frames of an edit list one at a time and keeps Current pointing at the records of the
 * frame it stands on. MoveNext must succeed before Current is read. Each move updates the
 * position, enters a neighbouring fragment through SetThisNextRepackInfoPtr when it crosses a
 * boundary, and then refreshes the flags and record pointers in Current. Gain and silence changes
 * go straight into the list's own change records, so they outlast the iterator.
 */
#include "OxMP3FrameListIterator.h"

#include "OxAssert.h"
#include "OxMP3FrameRepacker.h"
#include "OxMP3FrameSizeInfo.h"
#include "OxMP3GainChangeInfo.h"
#include "OxMP3RepackInfo.h"

OxMP3FrameListIterator::OxMP3FrameListIterator(OxRepackInfoPtrListPtr list, bool withPreFrames)
    : m_bWithPreFrames(withPreFrames)
    , m_pList(list)
{
}

// Source frame number at which the visit of this fragment begins: with start 100 and 2 pre-frames
// it is 98 when pre-frames are visited, else 100. It dereferences m_pRepackInfo, so a fragment
// must be entered.
qint64 OxMP3FrameListIterator::FirstGainFrame() const
{
    return m_pRepackInfo->m_startFrame - (m_bWithPreFrames ? m_pRepackInfo->m_preFrames : 0);
}

bool OxMP3FrameListIterator::SetThisNextRepackInfoPtr()
{
    m_pRepackInfo = dynamic_cast<OxMP3RepackInfo*>(m_node->get());
    // A fragment that is not MP3, or reaches past its source, ends the
    // stream here.
    if (!OX_ASSERT(m_pRepackInfo != nullptr)
        || !OX_ASSERT(m_pRepackInfo->m_startFrame + m_pRepackInfo->m_numFrames
                      <= m_pRepackInfo->GetFrameRepacker()->GetTotalFileFrames())) {
        // A null fragment is the end state: later moves in either direction test it and return
        // false.
        m_pRepackInfo = nullptr;
        return false;
    }
    m_nextNode = std::next(m_node);
    m_pNextRepackInfo = m_nextNode != m_pList->GetStdList()->end()
        ? dynamic_cast<OxMP3RepackInfo*>(m_nextNode->get())
        : nullptr;

    OxMP3GainFrameInfo* frames = m_pRepackInfo->GetMP3GainFrameInfo();
    m_bSilent = frames == nullptr;
    if (m_bSilent)
        FillGeneratedRecords();

    OxMP3GainChangeInfo* changes = m_pRepackInfo->GetMP3GainChangeInfo();
    // The two tables are indexed differently: frame records by source frame number, change records
    // by position in the fragment with its pre-frames first. For start 100 and 2 pre-frames, a
    // walk without pre-frames begins at frame record 100 but change record 2.
    m_pFirstGainFrameInfo = m_bSilent ? &m_generated : frames + FirstGainFrame();
    m_pFirstGainChangeInfo = changes + (m_bWithPreFrames ? 0 : m_pRepackInfo->m_preFrames);
    // The next fragment's pre-frames are skipped even when this iterator visits them, so the link
    // leads to the record of its first real frame.
    m_pNextFirstGainChangeInfo = m_pNextRepackInfo
        ? m_pNextRepackInfo->GetMP3GainChangeInfo() + m_pNextRepackInfo->m_preFrames
        : changes + m_pRepackInfo->m_totalFrames;

    // Null pointers tell MoveNext to load the fragment's first records instead of incrementing
    // pointers into the previous fragment's tables.
    Current.m_pGainFrameInfo = nullptr;
    Current.m_pGainChangeInfo = nullptr;
    Current.m_pNextGainChangeInfo = nullptr;
    // Works for entry from either side. For start 100, 50 frames and no pre-frames, as first in
    // the list, entry forwards has index 0 and gives 100; entry backwards has index 49 and gives
    // 149, the last frame.
    m_listFrameNum = FirstGainFrame() + m_listIndex - m_iteraforFrameCount;
    const qint64 firstGainFrame = FirstGainFrame();
    // A fragment without any frame to visit fails here too and ends the walk.
    if (!OX_ASSERT(m_listFrameNum >= firstGainFrame
                   && m_listFrameNum < m_pRepackInfo->m_startFrame + m_pRepackInfo->m_numFrames)) {
        m_pRepackInfo = nullptr;
        return false;
    }
    return true;
}

void OxMP3FrameListIterator::FillGeneratedRecords()
{
    // The record is filled once, from the first silent fragment entered, and reused afterwards.
    if (m_bGeneratedFilled)
        return;
    // Silent frames are coded at bitrate_index 1 with an empty slot of that size.
    m_generated = OxMP3GainFrameInfo();
    m_generated.flags = static_cast<uint16_t>(1 << OxMP3GainFrameInfo::BitrateShift);
    m_generated.slotSize = m_pRepackInfo->GetMP3GainChangeInfo()->newMainDataSize;
    m_bGeneratedFilled = true;
}

void OxMP3FrameListIterator::FillCurrent()
{
    const qint64 c = m_listFrameNum;
    const qint64 s = m_pRepackInfo->m_startFrame;
    const qint64 p = m_bWithPreFrames ? m_pRepackInfo->m_preFrames : 0;
    const qint64 e = s + m_pRepackInfo->m_numFrames;
    Current.m_bSilent = m_bSilent;
    Current.m_frameNumberBase = s;
    Current.m_outputSpareBytes = 0;
    Current.m_bPreFrame = c < s;
    // For start 100, 2 pre-frames and 50 frames, 98 is the first parsed and first pre-frame, 99
    // the last pre-frame, 100 the first frame and 149 the last.
    Current.m_bFirstParsed = p > 0 ? c == s - p : c == s;
    Current.m_bFirstPreFrame = p > 0 && c == s - p;
    Current.m_bLastPreFrame = c == s - 1;
    Current.m_bFirstFrame = c == s;
    Current.m_bLastFrame = c == e - 1;
}

void OxMP3FrameListIterator::SetNextPointers()
{
    const qint64 e = m_pRepackInfo->m_startFrame + m_pRepackInfo->m_numFrames;
    // The last frame of a fragment links across the boundary, as the next record in its own table
    // does not belong to the following fragment.
    Current.m_pNextGainChangeInfo =
        m_listFrameNum + 1 < e ? Current.m_pGainChangeInfo + 1 : m_pNextFirstGainChangeInfo;
}

bool OxMP3FrameListIterator::MoveNext()
{
    m_bNewFileInfo = false;
    if (!m_bStarted) {
        if (m_pList->GetStdList()->empty())
            return false;
        m_node = m_pList->GetStdList()->begin();
        m_listIndex = 0;
        m_iteraforFrameCount = 0;
        // Set before the entry, so that a failed first fragment is not tried again by the next
        // call.
        m_bStarted = true;
        if (!SetThisNextRepackInfoPtr())
            return false;
        m_bNewFileInfo = true;
    } else {
        if (!m_pRepackInfo)
            return false;
        ++m_listFrameNum;
        ++m_listIndex;
    }

    if (m_listFrameNum >= m_pRepackInfo->m_startFrame + m_pRepackInfo->m_numFrames) {
        // Must be added before the next fragment is entered, because the entry subtracts this
        // total from m_listIndex to find its frame number.
        m_iteraforFrameCount += m_pRepackInfo->m_numFrames + (m_bWithPreFrames ? m_pRepackInfo->m_preFrames : 0);
        ++m_node;
        m_pRepackInfo = nullptr;
        if (m_node == m_pList->GetStdList()->end() || !SetThisNextRepackInfoPtr())
            return false;
        m_bNewFileInfo = true;
    }

    FillCurrent();
    if (!Current.m_pGainFrameInfo) {
        const qint64 firstGainFrame = FirstGainFrame();
        OX_ASSERT(m_listFrameNum == firstGainFrame);
        OX_ASSERT(Current.m_pGainChangeInfo == nullptr);
        Current.m_pGainFrameInfo = m_pFirstGainFrameInfo;
        Current.m_pGainChangeInfo = m_pFirstGainChangeInfo;
        Current.m_pFramesSizeInfo = m_pRepackInfo->GetMP3FramesSizeInfo();
    } else {
        // All silent frames share the one generated record, so just the change record advances.
        if (!m_bSilent)
            ++Current.m_pGainFrameInfo;
        ++Current.m_pGainChangeInfo;
    }
    SetNextPointers();
    return true;
}

bool OxMP3FrameListIterator::MovePreviousOrFirst()
{
    m_bNewFileInfo = false;
    if (!OX_ASSERT(m_bStarted && !m_bWithPreFrames) || !m_pRepackInfo)
        return false;
    const qint64 before = m_listFrameNum;
    --m_listFrameNum;
    --m_listIndex;

    bool entered = false;
    if (before <= FirstGainFrame()) {
        if (m_node == m_pList->GetStdList()->begin()) {
            // Already at the list's first frame: the position is restored and Current still
            // describes that frame, so MoveNext can carry on from it.
            ++m_listFrameNum;
            ++m_listIndex;
            return false;
        }
        --m_node;
        // Takes back what MoveNext added on leaving that fragment; this matches because pre-frames
        // are excluded here.
        m_iteraforFrameCount -= (*m_node)->GetNumFrames();
        if (!SetThisNextRepackInfoPtr())
            return false;
        m_bNewFileInfo = true;
        entered = true;
    }
    if (m_listFrameNum >= m_pRepackInfo->m_startFrame + m_pRepackInfo->m_numFrames)
        return false;

    FillCurrent();
    if (entered) {
        const qint64 lastRepackFrame = m_pRepackInfo->m_startFrame + m_pRepackInfo->m_numFrames - 1;
        OX_ASSERT(m_listFrameNum == lastRepackFrame);
        OX_ASSERT(Current.m_pGainChangeInfo == nullptr);
        // Entry from behind starts at the last records, not at the first ones that
        // SetThisNextRepackInfoPtr prepared.
        Current.m_pGainFrameInfo = m_bSilent ? &m_generated
                                             : m_pRepackInfo->GetMP3GainFrameInfo() + lastRepackFrame;
        Current.m_pGainChangeInfo = m_pRepackInfo->GetMP3GainChangeInfo() + m_pRepackInfo->m_totalFrames - 1;
        Current.m_pFramesSizeInfo = m_pRepackInfo->GetMP3FramesSizeInfo();
    } else {
        if (!m_bSilent)
            --Current.m_pGainFrameInfo;
        --Current.m_pGainChangeInfo;
    }
    SetNextPointers();
    return true;
}

void OxMP3FrameListIterator::IncCurrentGainChange(int delta)
{
    Current.m_pGainChangeInfo->gainChange[0] += delta;
    Current.m_pGainChangeInfo->gainChange[1] += delta;
}

bool OxMP3FrameListIterator::GetCurrentCanMakeSilent()
{
    // Silent fragments are tested first; they and unusable frames cannot be made silent.
    if (m_bSilent || Current.m_pGainFrameInfo->isUnusable())
        return false;
    return !(Current.m_pGainChangeInfo->flags & OxMP3GainChangeInfo::SilentLargeFrame);
}

bool OxMP3FrameListIterator::GetCurrentMakeSilentFlag()
{
    return Current.m_pGainChangeInfo->flags & OxMP3GainChangeInfo::MakeSilent;
}

void OxMP3FrameListIterator::SetCurrentMakeSilentFlag(bool silent)
{
    if (silent)
        Current.m_pGainChangeInfo->flags |= OxMP3GainChangeInfo::MakeSilent;
    else
        Current.m_pGainChangeInfo->flags &= ~OxMP3GainChangeInfo::MakeSilent;
}

int OxMP3FrameListIterator::GetCurrentGainChange()
{
    // The mean of both values, truncated toward zero: 3 and 4 give 3, -3 and -4 give -3.
    return (Current.m_pGainChangeInfo->gainChange[0] + Current.m_pGainChangeInfo->gainChange[1]) / 2;
}

bool OxMP3FrameListIterator::NewFileInfo()
{
    // True just for the move that entered a fragment, forwards or backwards; the next move clears
    // it.
    return m_bNewFileInfo;
}

OxRepackInfo* OxMP3FrameListIterator::GetRepackInfo()
{
    // Null before the first MoveNext and after the walk has ended.
    return m_pRepackInfo;
}
