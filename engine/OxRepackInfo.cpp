#include "OxRepackInfo.h"

#include "OxAssert.h"

OxRepackInfo::OxRepackInfo()
{
    m_usedGains.fill(0);
}

OxFrameRepackerPtr OxRepackInfo::GetFrameRepacker()
{
    return m_pFrameRepacker;
}

void OxRepackInfo::ResetUsedGains()
{
    m_usedGains.fill(0);
}

qint64 OxRepackInfo::GetUsedGainCount(int level)
{
    OX_ASSERT(level >= 0 && level < 256);
    return m_usedGains[level];
}

int OxRepackInfo::GetUsedGainsSize()
{
    return static_cast<int>(m_usedGains.size());
}

void OxRepackInfo::IncUsedGain(int level)
{
    OX_ASSERT(level >= 0 && level < 256);
    ++m_usedGains[level];
}
