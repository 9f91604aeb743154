// audio_dlllib: MP3 encoding through the libmp3lame shared library, loaded
// at run time by path (never linked).
//
// Where it looks: the location set in "Settings/LameAppLocation"; when that
// names the lame program, libmp3lame.so.0 beside it and, for a program in a
// bin folder, in ../lib and ../lib/<multiarch> of that folder. Without a
// setting: ../lib/framelace/ beside this program, /usr/local/lib, then the
// system's multiarch library folder. A candidate counts when it exists and
// is readable. Making the codec loads the library once to check it (the
// required functions, 24-bit input, the version for the name) and unloads
// it; InitMP3 loads it again for the stream.
//
// The stream starts with a blank frame that LAME reserves for its Xing or
// Info frame; EncodedStreamHeader gives that frame once the stream has been
// flushed, for the caller to write over the blank one.
#pragma once

#include "audio_lamelib.h"

#include <QString>

#include <memory>
#include <vector>

class audio_dlllib : public audio_lamelib
{
public:
    explicit audio_dlllib(boost::shared_ptr<OxAudioFrameReader> reader);
    ~audio_dlllib() override;

    // The library was found and has every required function.
    bool IsValid() override { return m_bLoaded; }
    // "LAME MP3 Library: <file name> (<LAME version>)".
    QString GetCodecName() override { return m_displayName; }
    // Loads the library and starts one stream. Refuses decoding and a change
    // of channel count; a failed load leaves the loader's message in
    // errorText().
    bool InitMP3(int channels, int bitsPerSample, int sampleRate, int framesPerPacket, bitrate_mode mode, int kbps,
                 int quality, double rateFactor, int outChannels, int resampleRate, bool encoding) override;
    // 16 or 24-bit PCM in; an input length of 0 flushes LAME once (later
    // calls give nothing). -1 when LAME fails.
    int encodeMP3(const uchar* in, int inLen, uchar* out, int outCap, int* outLen) override;
    // Closes the encoder and unloads the library.
    void ExitMP3() override { UnloadLAME(); }
    // After the flush: the Xing or Info frame with the LAME tag for the
    // first frame of the stream, which the library left blank; empty before
    // the flush or from a library that cannot make it (it then reserves no
    // frame).
    QByteArray EncodedStreamHeader() override;

    // The library this program would use without a setting, or "".
    static QString DefaultLameCheckLocation();
    // Opens the library and looks up its functions; false only when it
    // could not be opened (errorText() says why).
    bool LoadLAME(const QString& path);
    void UnloadLAME();

protected:
    QString Location() const override { return m_location; }
    bool Accepts24Bit() const override { return m_b24Bit; }

private:
    struct Functions;

    bool InitLibMp3LameDll(int channels, int sampleRate, bitrate_mode mode, int kbps, int quality, double rateFactor,
                           int resampleRate);
    int encodeLibMp3Lame(const uchar* in, int inLen, uchar* out, int outCap, int* outLen);

    QString m_location;
    int m_bitsPerSample = 0;
    int m_channels = 0;
    std::vector<long> m_left;
    std::vector<long> m_right;
    std::vector<short> m_stereo;
    void* m_pHandle = nullptr;
    std::unique_ptr<Functions> m_pFunctions;
    void* m_pContext = nullptr;
    bool m_bFlushed = false;
    bool m_bLoaded = false;
    bool m_b24Bit = false;
    QString m_displayName;
};
