/*
 * Default answers for a source: its shared frame table, that table's frame count, and no
 * sandboxing.
 */
#include "OxAudioFile.h"

#include "OxFrameRepacker.h"

OxFrameRepackerPtr OxAudioFile::GetFrameRepacker()
{
    return m_pFrameRepacker;
}

qint64 OxAudioFile::GetTotalFrames()
{
    return m_pFrameRepacker ? m_pFrameRepacker->GetTotalFileFrames() : 0;
}

bool OxAudioFile::NeedsSandboxing()
{
    return false;
}

bool OxAudioFile::IsSandboxed()
{
    return false;
}
