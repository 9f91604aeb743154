/*
 * Passes PCM through unchanged behind a zeroed gap, and builds the header that belongs there.
 * InitMP3 resets the gap's state through ExitMP3, so each session reserves it anew with its first
 * data. WriteWavHeader shares no state with the encoder and needs only a seekable file and the
 * final data size.
 */
#include "audio_wavlib.h"

#include <QIODevice>
#include <QtEndian>

#include <cstring>

audio_wavlib::audio_wavlib(boost::shared_ptr<OxAudioFrameReader> reader)
    : audio_lib(std::move(reader))
{
}

audio_wavlib::~audio_wavlib()
{
    ExitMP3();
}

QString audio_wavlib::GetCodecName()
{
    return QStringLiteral("WAV Format");
}

bool audio_wavlib::InitMP3(int channels, int bitsPerSample, int sampleRate, int framesPerPacket, bitrate_mode mode,
                           int kbps, int, double rateFactor, int outChannels, int resampleRate, bool encoding)
{
    ExitMP3();
    SetBlockSizes(9216, 9216);
    return audio_lib::InitMP3(channels, bitsPerSample, sampleRate, framesPerPacket, mode, kbps, 0, rateFactor,
                              outChannels, resampleRate, encoding);
}

void audio_wavlib::ExitMP3()
{
    // Without this reset, a reused object would emit its next stream with no room for the header.
    m_headerBytesEmitted = 0;
}

supported_format* audio_wavlib::getSupportedFormat(int index)
{
    static const int rates[9] = {48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000};
    if (index < 0 || index >= 9)
        return nullptr;
    auto* format = new supported_format;
    format->index = index;
    format->channels = 0;
    format->sampleRate = rates[index];
    format->bitrate = 0;
    format->mode = bitrate_mode_cbr;
    format->vbrQuality = -1;
    format->description = QStringLiteral("WAV format: %1Hz").arg(rates[index]);
    return format;
}

int audio_wavlib::encodeMP3Worker(const uchar* in, int inLen, uchar* out, int outCap, int* outLen)
{
    *outLen = 0;
    // Comes before the header step, so a stream that ends without data produces no bytes.
    if (inLen == 0)
        return 0;
    int header = 0;
    // True only until the gap is out: a first block of 4096 bytes gives 4140, the next one 4096.
    if (m_headerBytesEmitted < WavHeaderSize()) {
        if (outCap < WavHeaderSize())
            return -1;
        std::memset(out, 0, WavHeaderSize());
        header = m_headerBytesEmitted = WavHeaderSize();
    }
    if (header + inLen > outCap)
        return -1;
    std::memcpy(out + header, in, inLen);
    *outLen = header + inLen;
    return 0;
}

int WavHeaderSize()
{
    return 44;
}

// Gives 4294967259.
quint32 WavMaxDataBytes()
{
    // The RIFF size (data + 36) is a 32-bit field too.
    return 0xFFFFFFFFu - 36;
}

bool WriteWavHeader(QIODevice* file, quint32 dataBytes, int sampleRate, int channels)
{
    if (!file || dataBytes > WavMaxDataBytes())
        return false;
    // The defaults are applied before the derived fields, so the byte rate and block size agree
    // with them.
    const quint16 count = static_cast<quint16>(channels == 0 ? 2 : channels);
    const quint32 rate = static_cast<quint32>(sampleRate == 0 ? 44100 : sampleRate);
    uchar header[44];
    std::memcpy(header, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, so 44 - 8 = 36 header bytes are added to the
    // data.
    qToLittleEndian<quint32>(dataBytes + 36, header + 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, header + 16);
    // Format tag 1 is uncompressed PCM.
    qToLittleEndian<quint16>(1, header + 20);
    qToLittleEndian<quint16>(count, header + 22);
    qToLittleEndian<quint32>(rate, header + 24);
    // Bytes per second: 44100 Hz stereo gives 44100 * 2 * 2 = 176400.
    qToLittleEndian<quint32>(rate * count * 2, header + 28);
    qToLittleEndian<quint16>(static_cast<quint16>(count * 2), header + 32);
    qToLittleEndian<quint16>(16, header + 34);
    std::memcpy(header + 36, "data", 4);
    qToLittleEndian<quint32>(dataBytes, header + 40);
    // If the seek fails, nothing is written; a short write counts as failure.
    return file->seek(0) && file->write(reinterpret_cast<const char*>(header), 44) == 44;
}
