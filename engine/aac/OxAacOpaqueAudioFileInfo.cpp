#include "OxAacOpaqueAudioFileInfo.h"

#include "OxLibavLoad.h"

OxAacOpaqueAudioFileInfo::OxAacOpaqueAudioFileInfo(void* handle)
    : m_opaqueAacFramesHandle(handle)
{
}

OxAacOpaqueAudioFileInfo::~OxAacOpaqueAudioFileInfo()
{
    // A handle exists only when the library made it, so the loader is there.
    if (m_opaqueAacFramesHandle && gp_OxLibavLoad)
        gp_OxLibavLoad->close_aac_handle(m_opaqueAacFramesHandle);
}

bool OxAacOpaqueAudioFileInfo::unchangedSinceOpen()
{
    const int changed = m_opaqueAacFramesHandle && gp_OxLibavLoad
        ? gp_OxLibavLoad->aac_source_changed(m_opaqueAacFramesHandle)
        : -1;
    return changed < 0 ? OxOpaqueAudioFileInfo::unchangedSinceOpen() : changed == 0;
}
