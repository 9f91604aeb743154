/*
 * Answers for the source's file from the info object it holds, giving empty results while there is
 * none.
 */
#include "OxFrameRepacker.h"

QString OxFrameRepacker::fileName()
{
    return m_pOpaqueAudioFileInfo ? m_pOpaqueAudioFileInfo->fileName() : QString();
}

OxFile* OxFrameRepacker::fileHandle()
{
    return m_pOpaqueAudioFileInfo ? &m_pOpaqueAudioFileInfo->m_file : nullptr;
}

OxOpaqueAudioFileInfo* OxFrameRepacker::GetOpaqueAudioFileInfo()
{
    return m_pOpaqueAudioFileInfo.get();
}
