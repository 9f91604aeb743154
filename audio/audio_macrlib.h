// audio_macrlib: the AAC encoder, writing ADTS.
//
// PCM from the pipeline goes through its converter (audio_macrconv) into raw
// AAC packets, and each packet through the AAC helper library's memory
// writer into one ADTS frame in the caller's buffer. The writer describes
// the encoded output (its rate and channel count). Bit rates follow the
// program's table of formats per rate: a request is rounded up to the next
// listed rate (100 kbps gives 128), or down to the highest listed one. An
// input length of 0 ends the stream: what is left of the last block goes
// out as a short frame and the encoder is drained. Without the helper
// library InitMP3 fails with a reason.
#pragma once

#include "audio_lib.h"

#include <vector>

class audio_macrlib : public audio_lib
{
public:
    explicit audio_macrlib(boost::shared_ptr<OxAudioFrameReader> reader);
    ~audio_macrlib() override;

    bool IsValid() override { return true; }
    QString GetCodecName() override;
    QString GetFileType() override { return QStringLiteral("aac"); }
    bool InitMP3(int channels, int bitsPerSample, int sampleRate, int framesPerPacket, bitrate_mode mode, int kbps,
                 int quality, double rateFactor, int outChannels, int resampleRate, bool encoding) override;
    void ExitMP3() override;
    bool IsPullDecoder() override { return false; }
    // 93 formats, from 48000 Hz down to 8000 Hz, each rate's bit rates from
    // the highest down.
    supported_format* getSupportedFormat(int index) override;

    // The bit rate the encoder uses for a request: the first listed rate not
    // below kbps for that sample rate and channel count, else the highest
    // listed one; 0 when the sample rate has none.
    static int ListedBitRate(int sampleRate, int channels, int kbps);

protected:
    int decodeMP3Worker(const uchar*, int, uchar*, int, int*) override { return -1; }
    int encodeMP3Worker(const uchar* in, int inLen, uchar* out, int outCap, int* outLen) override;
    int readDecodedMP3Worker(char*, int) override { return 0; }

private:
    std::vector<uchar> m_packetBuffer;
    void* m_pWriter = nullptr;
};
