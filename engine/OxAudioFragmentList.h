// OxAudioFragmentList: the document's view of one edit list.
//
// Answers in document frame positions: total frames, display levels for
// drawing (through a sequential cursor, constant time per step), edit
// points, the fragment at a frame (through a one-entry cache) and whether a
// new source may join. It owns no fragments. The cursor and the cache are
// dropped whenever the edit list changed since they were filled (the list
// counts its changes), when the list is replaced and on
// AudioFragmentListUpdated, so no view ever answers from a stale fragment.
// A position outside the document (one left over from a replaced list) is
// a failed assertion: in release builds the answer is then a level of 0, no
// edit point (-1) or no fragment.
#pragma once

#include "OxRepackInfoPtrList.h"

class OxAudioFragmentList
{
public:
    OxAudioFragmentList() = default;
    virtual ~OxAudioFragmentList() = default;
    OxAudioFragmentList(const OxAudioFragmentList&) = delete;
    OxAudioFragmentList& operator=(const OxAudioFragmentList&) = delete;

    // 0 when there is no list.
    virtual qint64 GetTotalNumFrames();
    virtual qint16 GetPowerLevel(qint64 nIndex);
    // The level of the frame; positions the drawing cursor on it. isStart
    // (may be NULL) tells whether the frame begins its fragment.
    virtual qint16 GetFirstPowerLevel(qint64 nIndex, bool* isStart);
    // The level of the frame after the cursor; 0 with the cursor invalid
    // after the last frame. After a change of the list the cursor is found
    // again by its position.
    virtual qint16 GetNextPowerLevel(bool* isStart);
    // The nearest fragment boundary after the position, or -1.
    virtual qint64 GetNextEditPoint(qint64 currentPos);
    // The nearest fragment boundary before the position, or -1.
    virtual qint64 GetPrevEditPoint(qint64 currentPos);
    virtual OxFrameSizeInfoPtr GetFirstFramesSizeInfo();
    virtual bool IsCompatibleFragment(OxFrameSizeInfoPtr format);
    virtual OxRepackInfoPtrListPtr GetRepackInfoPtrList();
    // Replaces the list; drops the cache and the cursor.
    virtual void SetRepackInfoPtrList(OxRepackInfoPtrListPtr list);
    // The fragment (not a clone) holding the position, its offset inside it
    // and its 1-based number; empty with number 0 at the total.
    virtual OxRepackInfoPtr GetCurrentRepackInfo(qint64 currentPos, qint64& offset, qint64& number);
    // Drops the lookup cache and the cursor's place in the list.
    virtual void AudioFragmentListUpdated();

protected:
    OxRepackInfoPtrListPtr m_pList;

private:
    // The position lies in 0..total and there is a list; logs (or ends
    // the program, see OxAssert.h) when it does not.
    bool CheckPosition(qint64 currentPos);
    // Drops cursor and cache when the list changed since they were filled.
    void DropIfStale();

    // What the cursor and the cache were filled from.
    OxRepackInfoPtrList* m_pFilledList = nullptr;
    quint64 m_filledChangeCount = 0;
    // The cursor's document position; its place in the list is valid only
    // while m_bPowerIteratorValid.
    bool m_bPowerPositionSet = false;
    qint64 m_nPowerDocPosition = 0;
    bool m_bPowerIteratorValid = false;
    OxRepackInfoPtrList::FragmentList::iterator m_powerIterator;
    qint64 m_nPowerPosition = 0;
    qint64 m_nPowerFragmentFrames = 0;
    OxRepackInfoPtr m_pPowerRepackInfo;
    OxRepackInfoPtr m_pCurrentRepackInfo;
    qint64 m_nCurrentRepackInfoStart = 0;
    qint64 m_nCurrentRepackInfoNumber = 0;
};
