// OxAACAudioFragmentList: the document's view of an AAC edit list; it only
// starts with an empty AAC list of its own.
#pragma once

#include "OxAudioFragmentList.h"

class OxAACAudioFragmentList : public OxAudioFragmentList
{
public:
    OxAACAudioFragmentList();
};
