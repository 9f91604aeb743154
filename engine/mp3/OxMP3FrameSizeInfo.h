// OxMP3FrameSizeInfo: the stream format of an MP3 source.
//
// Version, sampling index, sample rate, mode and samples per frame come from
// the first frame; the scan also records whether the bit rate varies, whether
// joint stereo occurs and the sum of the frames' bit rates.
#pragma once

#include "OxFrameSizeInfo.h"
#include "pvmp3_header.h"

#include <QtGlobal>
#include <boost/shared_ptr.hpp>

class OxMP3FrameSizeInfo : public OxFrameSizeInfo
{
public:
    OxMP3FrameSizeInfo();
    // A format rebuilt from its stored codes (silent sources, projects,
    // the clipboard).
    OxMP3FrameSizeInfo(int versionIndex, int samplingIndex, int mode);

    int GetSamplesPerFrame() override;
    int GetSampleRate() override;
    int GetChannels() override;
    QString AdditionalFormatString() override;
    int GetFormatType() override;
    int GetSampleRateCode() override;
    int GetChannelModeCode() override;
    virtual boost::shared_ptr<OxMP3FrameSizeInfo> Clone();

    int32_t m_version = 0;
    int32_t m_samplingIndex = 0;
    int32_t m_sampleRate = 0;
    int32_t m_mode = 0;
    int32_t m_samplesPerFrame = 0;
    mp3Header m_header = {};
    bool m_bVariableBitrate = false;
    bool m_bJointStereo = false;
    int32_t m_firstBitrateIndex = -1;
    qint64 m_bitrateSum = 0;
};
