/*
 * Takes a cover image out of the artwork registry when destroyed.
 */
#include "OxByteArray.h"

#include "OxTagInfo.h"

OxByteArray::~OxByteArray()
{
    OxTagInfo::DeleteArtwork(this);
}
