// OxMP3AudioFragmentList: the document's view of an MP3 edit list; it only
// starts with an empty MP3 list of its own.
#pragma once

#include "OxAudioFragmentList.h"

class OxMP3AudioFragmentList : public OxAudioFragmentList
{
public:
    OxMP3AudioFragmentList();
};
