/*
 * The cursor moves the source frame number and the change record pointer in step, and goes to the
 * next list node when a fragment runs out. MoveNext has to be called once before the first frame
 * is read. EnterFragment reloads the state for each fragment; when it fails, m_pRepackInfo stays
 * null and further MoveNext calls return false.
 */
#include "OxAACFrameListIterator.h"

#include "OxAACRepackInfo.h"
#include "OxAssert.h"
#include "OxFrameRepacker.h"

OxAACFrameListIterator::OxAACFrameListIterator(OxRepackInfoPtrListPtr list, bool)
    : m_pList(list)
{
    OX_ASSERT(m_pList);
}

bool OxAACFrameListIterator::EnterFragment()
{
    if (m_node == m_pList->GetStdList()->end()) {
        m_pRepackInfo = nullptr;
        m_pGainChangeInfo = nullptr;
        return false;
    }
    m_pRepackInfo = dynamic_cast<OxAACRepackInfo*>(m_node->get());
    m_pGainChangeInfo = nullptr;
    // A fragment that is not AAC, or reaches past its source, ends the
    // stream here.
    if (!OX_ASSERT(m_pRepackInfo != nullptr)
        || !OX_ASSERT(m_pRepackInfo->m_startFrame + m_pRepackInfo->m_numFrames
                      <= m_pRepackInfo->GetFrameRepacker()->GetTotalFileFrames())) {
        m_pRepackInfo = nullptr;
        return false;
    }
    m_listFrameNum = m_pRepackInfo->m_startFrame;
    // Change records count from the fragment's start, so this is record 0 even when m_startFrame
    // is not 0; the gain records are indexed by source frame number instead.
    m_pGainChangeInfo = m_pRepackInfo->GetAACGainChangeInfo();
    if (!OX_ASSERT(m_pGainChangeInfo != nullptr)) {
        m_pRepackInfo = nullptr;
        return false;
    }
    // A silent fragment has no gain records and gets false. The lookup can block until the library
    // has completed the source's gains.
    m_bCanMakeSilent = m_pRepackInfo->GetAACGainFrameInfo() != nullptr;
    // Holds for the fragment's first frame alone; the next MoveNext clears it.
    m_bNewFileInfo = true;
    return true;
}

bool OxAACFrameListIterator::MoveNext()
{
    if (!m_bStarted) {
        m_bStarted = true;
        if (!m_pList)
            return false;
        m_node = m_pList->GetStdList()->begin();
        return EnterFragment();
    }
    if (!m_pRepackInfo)
        return false;
    m_bNewFileInfo = false;
    ++m_listFrameNum;
    ++m_pGainChangeInfo;
    // A fragment of 50 frames from source frame 100 covers 100 to 149 and is left when the number
    // reaches 150.
    if (m_listFrameNum < m_pRepackInfo->m_startFrame + m_pRepackInfo->m_numFrames)
        return true;
    ++m_node;
    return EnterFragment();
}

bool OxAACFrameListIterator::CurrentGainUnknown() const
{
    const OxAACGainFrameInfo* frames = m_pRepackInfo ? m_pRepackInfo->GetAACGainFrameInfo() : nullptr;
    return frames && frames[m_listFrameNum].gainUnknown();
}

void OxAACFrameListIterator::IncCurrentGainChange(int delta)
{
    // A frame of unknown gain is passed over without an error, so a change applied to a whole
    // selection leaves it as it is.
    if (OX_ASSERT(m_pGainChangeInfo != nullptr) && !CurrentGainUnknown())
        m_pGainChangeInfo->gainChange += delta;
}

bool OxAACFrameListIterator::GetCurrentCanMakeSilent()
{
    return m_bCanMakeSilent && !CurrentGainUnknown();
}

bool OxAACFrameListIterator::GetCurrentMakeSilentFlag()
{
    return OX_ASSERT(m_pGainChangeInfo != nullptr) && m_pGainChangeInfo->makeSilent != 0;
}

void OxAACFrameListIterator::SetCurrentMakeSilentFlag(bool silent)
{
    if (OX_ASSERT(m_pGainChangeInfo != nullptr) && !CurrentGainUnknown())
        m_pGainChangeInfo->makeSilent = silent ? 1 : 0;
}

int OxAACFrameListIterator::GetCurrentGainChange()
{
    if (!OX_ASSERT(m_pGainChangeInfo != nullptr))
        return 0;
    return m_pGainChangeInfo->gainChange;
}

bool OxAACFrameListIterator::NewFileInfo()
{
    return m_bNewFileInfo;
}

OxRepackInfo* OxAACFrameListIterator::GetRepackInfo()
{
    return m_pRepackInfo;
}
