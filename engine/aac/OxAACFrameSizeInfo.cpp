/*
 * The getters and format tests read one private copy of the stream configuration. Clone copies
 * that configuration, while GetAACType gives out a pointer to it, so a write through the pointer
 * changes this format.
 */
#include "OxAACFrameSizeInfo.h"

OxAACFrameSizeInfo::OxAACFrameSizeInfo(const OxMPEG4AudioConfig& config)
    : m_config(config)
{
}

int OxAACFrameSizeInfo::GetSamplesPerFrame()
{
    return m_config.frame_length;
}

int OxAACFrameSizeInfo::GetSampleRate()
{
    return m_config.sample_rate;
}

int OxAACFrameSizeInfo::GetChannels()
{
    return m_config.channels;
}

QString OxAACFrameSizeInfo::AdditionalFormatString()
{
    return QString();
}

int OxAACFrameSizeInfo::GetFormatType()
{
    // Object type 2, for example, gives 12.
    return m_config.object_type + 10;
}

int OxAACFrameSizeInfo::GetSampleRateCode()
{
    return GetSampleRate();
}

int OxAACFrameSizeInfo::GetChannelModeCode()
{
    return GetChannels();
}

boost::shared_ptr<OxAACFrameSizeInfo> OxAACFrameSizeInfo::Clone()
{
    return boost::shared_ptr<OxAACFrameSizeInfo>(new OxAACFrameSizeInfo(m_config));
}

OxMPEG4AudioConfig* OxAACFrameSizeInfo::GetAACType()
{
    return &m_config;
}

bool OxAACFrameSizeInfo::HasSbrOrPs() const
{
    return m_config.sbr == 1 || m_config.ps == 1;
}

bool OxAACFrameSizeInfo::IsHEAAC() const
{
    // Without the SBR or PS flag, even object type 5 gives false.
    return (m_config.object_type == 2 || m_config.object_type == 5) && HasSbrOrPs();
}
