// OxMP3FrameListIterator: the MP3 cursor over every frame of an edit list.
//
// It crosses fragment boundaries, optionally visits each fragment's
// pre-frames (the edited stream does, to refill the reservoir), keeps the
// OxMP3FramesItem of the current frame up to date and, without pre-frames,
// also steps backwards for the output sizing. Silent frames have no source
// records; two generated records stand in for them.
#pragma once

#include "OxFrameListIterator.h"
#include "OxMP3FramesItem.h"
#include "OxMP3GainFrameInfo.h"
#include "OxRepackInfoPtrList.h"

class OxMP3RepackInfo;
struct OxMP3GainChangeInfo;

class OxMP3FrameListIterator : public OxFrameListIterator
{
public:
    OxMP3FrameListIterator(OxRepackInfoPtrListPtr list, bool withPreFrames);

    bool MoveNext() override;
    void IncCurrentGainChange(int delta) override;
    bool GetCurrentCanMakeSilent() override;
    bool GetCurrentMakeSilentFlag() override;
    void SetCurrentMakeSilentFlag(bool silent) override;
    int GetCurrentGainChange() override;
    bool NewFileInfo() override;
    OxRepackInfo* GetRepackInfo() override;
    // Steps back one frame; only on iterators without pre-frames.
    virtual bool MovePreviousOrFirst();

    // Frames visited before the current one.
    qint64 GetListIndex() const { return m_listIndex; }

    OxMP3FramesItem Current;

private:
    // Enters the fragment at m_node; false (and no fragment) when it cannot
    // be streamed (a failed assertion).
    bool SetThisNextRepackInfoPtr();
    qint64 FirstGainFrame() const;
    void FillCurrent();
    void SetNextPointers();
    void FillGeneratedRecords();

    bool m_bWithPreFrames;
    bool m_bNewFileInfo = false;
    OxRepackInfoPtrListPtr m_pList;
    bool m_bStarted = false;
    OxRepackInfoPtrList::FragmentList::iterator m_node;
    OxRepackInfoPtrList::FragmentList::iterator m_nextNode;
    OxMP3RepackInfo* m_pRepackInfo = nullptr;
    OxMP3RepackInfo* m_pNextRepackInfo = nullptr;
    OxMP3GainFrameInfo* m_pFirstGainFrameInfo = nullptr;
    OxMP3GainChangeInfo* m_pFirstGainChangeInfo = nullptr;
    OxMP3GainChangeInfo* m_pNextFirstGainChangeInfo = nullptr;
    bool m_bSilent = false;
    OxMP3GainFrameInfo m_generated = {};
    bool m_bGeneratedFilled = false;
    qint64 m_listFrameNum = 0;
    qint64 m_listIndex = 0;
    qint64 m_iteraforFrameCount = 0;
};
