// OxAACFrameListIterator: the AAC cursor over every frame of an edit list.
//
// It walks the fragments' change records with a raw pointer, one step per
// frame; gain and silence changes made through it change the list walked.
// Silent fragments (no source behind them) cannot be made silent or loud.
#pragma once

#include "OxFrameListIterator.h"
#include "OxRepackInfoPtrList.h"

class OxAACRepackInfo;
struct OxAACGainChangeInfo;

class OxAACFrameListIterator : public OxFrameListIterator
{
public:
    // withPreFrames is the MP3 iterator's switch; AAC has no pre-frames.
    OxAACFrameListIterator(OxRepackInfoPtrListPtr list, bool withPreFrames = false);

    bool MoveNext() override;
    void IncCurrentGainChange(int delta) override;
    bool GetCurrentCanMakeSilent() override;
    bool GetCurrentMakeSilentFlag() override;
    void SetCurrentMakeSilentFlag(bool silent) override;
    int GetCurrentGainChange() override;
    bool NewFileInfo() override;
    OxRepackInfo* GetRepackInfo() override;

private:
    // Whether the current frame is one whose gain the scan could not read.
    bool CurrentGainUnknown() const;
    bool EnterFragment();

    OxRepackInfoPtrListPtr m_pList;
    bool m_bStarted = false;
    OxRepackInfoPtrList::FragmentList::iterator m_node;
    OxAACRepackInfo* m_pRepackInfo = nullptr;
    qint64 m_listFrameNum = 0; // source frame number of the current frame
    OxAACGainChangeInfo* m_pGainChangeInfo = nullptr;
    bool m_bCanMakeSilent = false;
    bool m_bNewFileInfo = false;
};
