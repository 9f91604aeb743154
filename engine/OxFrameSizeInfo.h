// OxFrameSizeInfo: the stream format of a frame table or of a silent source.
//
// Two sources may share an edit list only when their formats agree (the
// families decide how, see IsCompatibleFragment). The three codes are what
// OxFrameSizeInfo_Factory needs to rebuild an equal format from a project
// or clipboard text.
#pragma once

#include <QString>

class OxFrameSizeInfo
{
public:
    virtual ~OxFrameSizeInfo() = default;
    // PCM samples per channel in one frame.
    virtual int GetSamplesPerFrame() = 0;
    virtual int GetSampleRate() = 0;
    virtual int GetChannels() = 0;
    // Must be equal for two sources to be joined in one document.
    virtual QString AdditionalFormatString() = 0;
    // MP3: MPEG version index 0..2; AAC: object type + 10.
    virtual int GetFormatType() = 0;
    // MP3: sampling_frequency index; AAC: the sample rate.
    virtual int GetSampleRateCode() = 0;
    // MP3: channel mode; AAC: the channel count.
    virtual int GetChannelModeCode() = 0;
};
