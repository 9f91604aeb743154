/*
 * Gives the base view's list pointer an empty MP3 list.
 */
#include "OxMP3AudioFragmentList.h"

#include "OxMP3RepackInfoPtrList.h"

OxMP3AudioFragmentList::OxMP3AudioFragmentList()
{
    m_pList.reset(new OxMP3RepackInfoPtrList);
}
