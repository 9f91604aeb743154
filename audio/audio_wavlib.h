// audio_wavlib: the WAV "encoder", and the RIFF/WAVE header.
//
// The encoder passes 16-bit PCM through behind 44 reserved bytes, emitted
// with the first data (no data, no bytes). The encoder sink writes the real
// header over them once the data size is known (AudioInfo::
// CopyTempFileHeaderAndFrames). Sizes are unsigned 32-bit, as the format
// has them: a WAV file holds at most WavMaxDataBytes() of audio.
#pragma once

#include "audio_lib.h"

class QIODevice;

class audio_wavlib : public audio_lib
{
public:
    explicit audio_wavlib(boost::shared_ptr<OxAudioFrameReader> reader);
    ~audio_wavlib() override;

    bool IsValid() override { return true; }
    QString GetCodecName() override;
    QString GetFileType() override { return QStringLiteral("wav"); }
    bool InitMP3(int channels, int bitsPerSample, int sampleRate, int framesPerPacket, bitrate_mode mode, int kbps,
                 int quality, double rateFactor, int outChannels, int resampleRate, bool encoding) override;
    void ExitMP3() override;
    bool IsPullDecoder() override { return false; }
    // Nine formats at the input's channel count, 48000 Hz down to 8000 Hz.
    supported_format* getSupportedFormat(int index) override;

protected:
    int decodeMP3Worker(const uchar*, int, uchar*, int, int*) override { return -1; }
    // -1 when the output cannot hold the reserved header and the data.
    int encodeMP3Worker(const uchar* in, int inLen, uchar* out, int outCap, int* outLen) override;
    int readDecodedMP3Worker(char*, int) override { return 0; }

private:
    int m_headerBytesEmitted = 0;
};

// 44.
int WavHeaderSize();
// The most audio bytes a WAV header can describe.
quint32 WavMaxDataBytes();
// Writes the 44-byte header of 16-bit PCM at the start of the file and
// leaves the position behind it; a rate of 0 is written as 44100 and 0
// channels as 2. False when the file is null, or the seek or the write
// failed.
bool WriteWavHeader(QIODevice* file, quint32 dataBytes, int sampleRate, int channels);
