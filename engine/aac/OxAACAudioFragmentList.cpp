/*
 * The constructor gives the base class's m_pList an AAC list.
 */
#include "OxAACAudioFragmentList.h"

#include "OxAACRepackInfoPtrList.h"

OxAACAudioFragmentList::OxAACAudioFragmentList()
{
    m_pList.reset(new OxAACRepackInfoPtrList);
}
