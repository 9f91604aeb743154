/*
 * Decodes by pulling: InitMP3 builds a converter from the compressed format to 16-bit PCM at the
 * same rate and channel count, and the worker asks it for PCM, which makes it fetch its own input.
 * Volume, channel mapping and rate changes are left to the base class. Two virtual hooks, for the
 * input format and the decoder configuration, let a subclass reuse the rest for another codec.
 */
#include "audio_maclib.h"

#include "audio_macconv.h"

#include <algorithm>
#include <cstdio>

audio_maclib::audio_maclib(boost::shared_ptr<OxAudioFrameReader> reader)
    : audio_lib(std::move(reader))
{
}

audio_maclib::~audio_maclib()
{
    ExitMP3();
}

QString audio_maclib::GetCodecName()
{
    return QStringLiteral("Core Audio MP3 Decoder");
}

quint32 audio_maclib::InputFormatID(int)
{
    return kAudioFormatMPEGLayer3;
}

QByteArray audio_maclib::DecoderConfig(int, int)
{
    return QByteArray();
}

bool audio_maclib::InitMP3(int channels, int bitsPerSample, int sampleRate, int framesPerPacket, bitrate_mode mode,
                           int kbps, int, double rateFactor, int outChannels, int resampleRate, bool encoding)
{
    ExitMP3();
    OxAudioStreamBasicDescription input;
    input.mSampleRate = sampleRate;
    input.mFormatID = InputFormatID(framesPerPacket);
    input.mFramesPerPacket = static_cast<quint32>(framesPerPacket);
    input.mChannelsPerFrame = static_cast<quint32>(channels);
    OxAudioStreamBasicDescription output;
    output.mSampleRate = sampleRate;
    output.mFormatID = kAudioFormatLinearPCM;
    output.mFormatFlags = kLinearPCMFormatFlagIsSignedInteger;
    output.mBytesPerPacket = output.mBytesPerFrame = static_cast<quint32>(2 * channels);
    output.mFramesPerPacket = 1;
    output.mChannelsPerFrame = static_cast<quint32>(channels);
    output.mBitsPerChannel = 16;
    try {
        m_pConverter.reset(new audio_macconv(input, output, m_pReader, DecoderConfig(channels, sampleRate)));
    } catch (const CAXException& e) {
        SetErrorText(QStringLiteral("%1: %2").arg(e.operation(), CAAudioConverter::StatusText(e.status())));
        return false;
    }
    m_framesPerPacket = framesPerPacket;
    // Must come before the base InitMP3, which refuses block sizes of 0. In stereo, 9216 bytes
    // hold 2304 frames of 4 bytes.
    SetBlockSizes(9216, 9216);
    return audio_lib::InitMP3(channels, bitsPerSample, sampleRate, framesPerPacket, mode, kbps, 0, rateFactor,
                              outChannels, resampleRate, encoding);
}

void audio_maclib::ExitMP3()
{
    m_pConverter.reset();
}

int audio_maclib::readDecodedMP3Worker(char* out, int outCap)
{
    // An error recorded by an earlier call ends the stream here, so a failed converter is not
    // asked again.
    if (!m_pConverter || !errorText().isEmpty())
        return 0;
    // One compressed frame's worth per call, or what fits.
    const quint32 bytesPerFrame = m_pConverter->OutputFormat().mBytesPerFrame;
    // For stereo with 1152 frames per packet, 9216 bytes of room give min(2304, 1152) = 1152
    // frames; fewer than 4 bytes give none.
    quint32 frames = std::min<quint32>(static_cast<quint32>(outCap) / bytesPerFrame, m_framesPerPacket);
    if (frames == 0)
        return 0;
    OxAudioBuffer buffer;
    buffer.mNumberChannels = m_pConverter->OutputFormat().mChannelsPerFrame;
    buffer.mDataByteSize = frames * bytesPerFrame;
    buffer.mData = out;
    const OxStatus status = m_pConverter->FillComplexBuffer(frames, buffer, nullptr);
    if (status != 0) {
        const QString line = CAAudioConverter::StatusText(status);
        std::printf("%s\n", qPrintable(line));
        SetErrorText(line);
    }
    // Returned after an error too, so PCM the buffer still reports is delivered before the next
    // call gives 0.
    return static_cast<int>(buffer.mDataByteSize);
}
