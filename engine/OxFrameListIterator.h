// OxFrameListIterator: a forward cursor over every frame of an edit list.
//
// A new iterator stands before the first frame. Gain and silence changes act
// on the fragments' own change records, so they change the list walked.
#pragma once

class OxRepackInfo;

class OxFrameListIterator
{
public:
    virtual ~OxFrameListIterator() = default;
    // Steps onto the next frame, crossing fragments; false when there is none.
    virtual bool MoveNext() = 0;
    virtual void IncCurrentGainChange(int delta) = 0;
    virtual bool GetCurrentCanMakeSilent() = 0;
    virtual bool GetCurrentMakeSilentFlag() = 0;
    virtual void SetCurrentMakeSilentFlag(bool silent) = 0;
    virtual int GetCurrentGainChange() = 0;
    // True while the current frame is the first frame of its fragment.
    virtual bool NewFileInfo() = 0;
    // The fragment of the current frame; not owned.
    virtual OxRepackInfo* GetRepackInfo() = 0;
};
