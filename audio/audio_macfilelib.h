// audio_macfilelib: the AAC decoder.
//
// The edit list hands out raw AAC frames without headers, so the decoder
// starts from an AudioSpecificConfig built from the stream description the
// owner sets (SetAACStreamDescription) before InitMP3; without one it
// assumes AAC LC at the rate and channel count given. SBR doubles the rate
// the decoder produces and parametric stereo makes stereo of one channel;
// the converter still delivers exactly the described rate and channel count.
#pragma once

#include "audio_maclib.h"

class audio_macfilelib : public audio_maclib
{
public:
    explicit audio_macfilelib(boost::shared_ptr<OxAudioFrameReader> reader);

    QString GetCodecName() override;

protected:
    // 'aac ' for 1024 samples per frame, 'aacp' (HE-AAC) otherwise.
    quint32 InputFormatID(int framesPerPacket) override;
    QByteArray DecoderConfig(int channels, int sampleRate) override;
};
