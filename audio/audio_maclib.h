// audio_maclib: the MP3 decoder, and the base of the AAC decoder.
//
// A pull decoder: its converter (audio_macconv) reads the compressed frames
// of the edit list from the frame reader, and the base pipeline turns the
// 16-bit PCM into what playback or the decode thread asked for. A frame the
// decoder rejects comes out as one frame of silence, so lengths and
// positions hold; a reader or decoder failure ends the data early and
// leaves its reason in errorText().
#pragma once

#include "audio_lib.h"

struct OxAudioStreamBasicDescription;

class audio_maclib : public audio_lib
{
public:
    explicit audio_maclib(boost::shared_ptr<OxAudioFrameReader> reader);
    ~audio_maclib() override;

    bool IsValid() override { return true; }
    QString GetCodecName() override;
    bool InitMP3(int channels, int bitsPerSample, int sampleRate, int framesPerPacket, bitrate_mode mode, int kbps,
                 int quality, double rateFactor, int outChannels, int resampleRate, bool encoding) override;
    void ExitMP3() override;
    bool IsPullDecoder() override { return true; }
    supported_format* getSupportedFormat(int) override { return nullptr; }
    QString GetFileType() override { return QString(); }

protected:
    int decodeMP3Worker(const uchar*, int, uchar*, int, int*) override { return -1; }
    int encodeMP3Worker(const uchar*, int, uchar*, int, int*) override { return -1; }
    int readDecodedMP3Worker(char* out, int outCap) override;

    // The compressed side of the stream.
    virtual quint32 InputFormatID(int framesPerPacket);
    // The configuration the decoder starts from; none for MP3.
    virtual QByteArray DecoderConfig(int channels, int sampleRate);

private:
    int m_framesPerPacket = 0;
};
