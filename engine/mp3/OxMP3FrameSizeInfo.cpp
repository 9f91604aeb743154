#include "OxMP3FrameSizeInfo.h"

#include "pvmp3_tables.h"

OxMP3FrameSizeInfo::OxMP3FrameSizeInfo() = default;

OxMP3FrameSizeInfo::OxMP3FrameSizeInfo(int versionIndex, int samplingIndex, int mode)
    : m_version(versionIndex)
    , m_samplingIndex(samplingIndex)
    , m_mode(mode)
{
    // The codes may come from a project file: only valid ones index the tables.
    if (versionIndex >= 0 && versionIndex <= 2) {
        m_samplesPerFrame = mp3_samples_per_frame[versionIndex];
        if (samplingIndex >= 0 && samplingIndex <= 3)
            m_sampleRate = mp3_s_freq[versionIndex][samplingIndex];
    }
    m_header.version_x = versionIndex;
    m_header.layer_description = 3;
    m_header.sampling_frequency = samplingIndex;
    m_header.mode = mode;
}

int OxMP3FrameSizeInfo::GetSamplesPerFrame()
{
    return m_samplesPerFrame;
}

int OxMP3FrameSizeInfo::GetSampleRate()
{
    return m_sampleRate;
}

int OxMP3FrameSizeInfo::GetChannels()
{
    return m_mode == 3 ? 1 : 2;
}

QString OxMP3FrameSizeInfo::AdditionalFormatString()
{
    const QString mode = (m_mode == 2 || m_mode == 3) ? QString::number(m_mode) : QStringLiteral("STEREO-OR-JSTEREO");
    return QStringLiteral("MP3: ver:%1 mode:%2").arg(m_version).arg(mode);
}

int OxMP3FrameSizeInfo::GetFormatType()
{
    return m_version;
}

int OxMP3FrameSizeInfo::GetSampleRateCode()
{
    return m_samplingIndex;
}

int OxMP3FrameSizeInfo::GetChannelModeCode()
{
    return m_mode;
}

boost::shared_ptr<OxMP3FrameSizeInfo> OxMP3FrameSizeInfo::Clone()
{
    return boost::shared_ptr<OxMP3FrameSizeInfo>(new OxMP3FrameSizeInfo(*this));
}
