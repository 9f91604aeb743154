/*
 * Answers questions by frame position over a list of fragments: power levels, edit points and the
 * fragment at a position. A fragment's start is stored nowhere in the list, so lookups walk it and
 * sum the frame counts. Two caches save repeated walks: a cursor for reading power levels in
 * sequence, set by GetFirstPowerLevel and moved by GetNextPowerLevel, and the fragment found last.
 * DropIfStale ties both to the list's address and change count, and runs before either is used.
 */
#include "OxAudioFragmentList.h"

#include "OxAssert.h"
#include "OxRepackInfo.h"

qint64 OxAudioFragmentList::GetTotalNumFrames()
{
    return m_pList ? m_pList->GetTotalFrames() : 0;
}

qint16 OxAudioFragmentList::GetPowerLevel(qint64 nIndex)
{
    // A null list counts 0 frames, so this also keeps the loop from a null list.
    if (!OX_ASSERT(nIndex >= 0 && nIndex < GetTotalNumFrames()))
        return 0;
    qint64 start = 0;
    for (const OxRepackInfoPtr& fragment : *m_pList->GetStdList()) {
        const qint64 n = fragment->GetNumFrames();
        // With fragments of 10 and 5 frames, index 12 fails 12 < 10, then passes 12 < 15 and asks
        // the second fragment for its frame 2.
        if (nIndex < start + n)
            return fragment->GetPowerLevel(nIndex - start);
        start += n;
    }
    return 0;
}

void OxAudioFragmentList::DropIfStale()
{
    // The address alone is not enough, since a list can change in place; two null lists count as
    // unchanged.
    if (m_pFilledList == m_pList.get() && (!m_pList || m_filledChangeCount == m_pList->ChangeCount()))
        return;
    AudioFragmentListUpdated();
    m_pFilledList = m_pList.get();
    m_filledChangeCount = m_pList ? m_pList->ChangeCount() : 0;
}

qint16 OxAudioFragmentList::GetFirstPowerLevel(qint64 nIndex, bool* isStart)
{
    DropIfStale();
    // Cleared before the index is checked, so a refused index leaves no old cursor for
    // GetNextPowerLevel to go on from.
    m_bPowerIteratorValid = false;
    m_bPowerPositionSet = false;
    if (isStart)
        *isStart = false;
    if (!OX_ASSERT(nIndex >= 0 && nIndex < GetTotalNumFrames()))
        return 0;
    OxRepackInfoPtrList::FragmentListPtr list = m_pList->GetStdList();
    qint64 start = 0;
    for (auto it = list->begin(); it != list->end(); ++it) {
        const qint64 n = (*it)->GetNumFrames();
        if (nIndex < start + n) {
            m_powerIterator = it;
            m_pPowerRepackInfo = *it;
            m_nPowerPosition = nIndex - start;
            m_nPowerFragmentFrames = n;
            m_bPowerIteratorValid = true;
            m_bPowerPositionSet = true;
            m_nPowerDocPosition = nIndex;
            if (isStart)
                *isStart = m_nPowerPosition == 0;
            return m_pPowerRepackInfo->GetPowerLevel(m_nPowerPosition);
        }
        start += n;
    }
    return 0;
}

qint16 OxAudioFragmentList::GetNextPowerLevel(bool* isStart)
{
    DropIfStale();
    // The position outlives a list change while the iterator does not; only a missing position
    // means that no walk was begun or that it has ended.
    if (!OX_ASSERT(m_bPowerPositionSet)) {
        if (isStart)
            *isStart = false;
        return 0;
    }
    if (!m_bPowerIteratorValid) {
        // The list changed under the cursor: find the next frame again.
        const qint64 next = m_nPowerDocPosition + 1;
        // The changed list may now be shorter. That is an ordinary end, answered here before
        // GetFirstPowerLevel would assert on the index.
        if (next >= GetTotalNumFrames()) {
            if (isStart)
                *isStart = false;
            m_bPowerPositionSet = false;
            return 0;
        }
        return GetFirstPowerLevel(next, isStart);
    }
    ++m_nPowerDocPosition;
    ++m_nPowerPosition;
    // A loop, because fragments without frames must be stepped over: position 10 in a fragment of
    // 10 becomes 0 in the next, and if that one has 0 frames, 0 >= 0 moves on again.
    while (m_nPowerPosition >= m_nPowerFragmentFrames) {
        m_nPowerPosition -= m_nPowerFragmentFrames;
        ++m_powerIterator;
        if (m_powerIterator == m_pList->GetStdList()->end()) {
            if (isStart)
                *isStart = false;
            m_bPowerIteratorValid = false;
            m_bPowerPositionSet = false;
            m_pPowerRepackInfo.reset();
            return 0;
        }
        m_pPowerRepackInfo = *m_powerIterator;
        m_nPowerFragmentFrames = m_pPowerRepackInfo->GetNumFrames();
    }
    if (isStart)
        *isStart = m_nPowerPosition == 0;
    return m_pPowerRepackInfo->GetPowerLevel(m_nPowerPosition);
}

bool OxAudioFragmentList::CheckPosition(qint64 currentPos)
{
    // The position just behind the last frame is allowed. Position 0 passes the range test even
    // without a list, hence the second test.
    return OX_ASSERT(currentPos >= 0 && currentPos <= GetTotalNumFrames()) && m_pList;
}

qint64 OxAudioFragmentList::GetNextEditPoint(qint64 currentPos)
{
    if (!CheckPosition(currentPos))
        return -1;
    qint64 sum = 0;
    for (const OxRepackInfoPtr& fragment : *m_pList->GetStdList()) {
        sum += fragment->GetNumFrames();
        // Strictly greater, so an edit point never answers itself: with fragments of 10 and 5
        // frames, 9 gives 10, 10 gives 15 and 15 gives -1.
        if (sum > currentPos)
            return sum;
    }
    return -1;
}

qint64 OxAudioFragmentList::GetPrevEditPoint(qint64 currentPos)
{
    if (!CheckPosition(currentPos) || currentPos == 0)
        return -1;
    qint64 start = 0;
    for (const OxRepackInfoPtr& fragment : *m_pList->GetStdList()) {
        const qint64 n = fragment->GetNumFrames();
        // Here equality counts, so that a position on an edit point goes back a whole fragment:
        // with 10 and 5 frames, 10 gives 0 and 12 gives 10.
        if (start + n >= currentPos)
            return start;
        start += n;
    }
    return -1;
}

OxFrameSizeInfoPtr OxAudioFragmentList::GetFirstFramesSizeInfo()
{
    if (m_pList && m_pList->GetTotalFrames() != 0)
        return m_pList->GetFirstFramesSizeInfo();
    return OxFrameSizeInfoPtr();
}

bool OxAudioFragmentList::IsCompatibleFragment(OxFrameSizeInfoPtr format)
{
    return m_pList->IsCompatibleFragment(format);
}

OxRepackInfoPtrListPtr OxAudioFragmentList::GetRepackInfoPtrList()
{
    return m_pList;
}

void OxAudioFragmentList::SetRepackInfoPtrList(OxRepackInfoPtrListPtr list)
{
    m_pList = list;
    DropIfStale();
}

OxRepackInfoPtr OxAudioFragmentList::GetCurrentRepackInfo(qint64 currentPos, qint64& offset, qint64& number)
{
    // Fragments are numbered from 1, so 0 tells that none was found; offset is then left as the
    // caller set it.
    number = 0;
    DropIfStale();
    if (m_pCurrentRepackInfo && currentPos >= m_nCurrentRepackInfoStart
        && currentPos < m_nCurrentRepackInfoStart + m_pCurrentRepackInfo->GetNumFrames()) {
        offset = currentPos - m_nCurrentRepackInfoStart;
        number = m_nCurrentRepackInfoNumber;
        return m_pCurrentRepackInfo;
    }
    if (!CheckPosition(currentPos))
        return OxRepackInfoPtr();
    qint64 start = 0;
    qint64 k = 1;
    for (const OxRepackInfoPtr& fragment : *m_pList->GetStdList()) {
        const qint64 n = fragment->GetNumFrames();
        if (start <= currentPos && currentPos < start + n) {
            m_pCurrentRepackInfo = fragment;
            m_nCurrentRepackInfoStart = start;
            m_nCurrentRepackInfoNumber = k;
            offset = currentPos - start;
            number = k;
            return fragment;
        }
        start += n;
        ++k;
    }
    // Reached for the position just behind the last frame, which CheckPosition accepts but no
    // fragment contains.
    AudioFragmentListUpdated();
    return OxRepackInfoPtr();
}

void OxAudioFragmentList::AudioFragmentListUpdated()
{
    // The cursor's document position and its set flag are kept on purpose: GetNextPowerLevel uses
    // them to find its place again in the changed list.
    m_pCurrentRepackInfo.reset();
    m_bPowerIteratorValid = false;
    m_pPowerRepackInfo.reset();
}
