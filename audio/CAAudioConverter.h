// CAAudioConverter: the converter beneath the system codecs.
//
// Design: one object converts one stream between two descriptions, either
// compressed MP3 or AAC packets into 16-bit PCM (decoding) or 16-bit PCM into
// raw AAC packets (encoding). libavcodec does the coding and libswresample
// delivers exactly the rate, channel count and sample format the output
// description names (an HE-AAC decoder's doubled rate or parametric stereo
// included; float becomes 16-bit as FFmpeg rounds it: nearest, clipped).
// Input is pulled: the converter calls ProvideInput whenever it needs more,
// and the subclass answers with packets (several in one buffer carry
// descriptions) or with a block of PCM frames. The first converter loads
// FFmpeg (OxCodecLibrary). Creation throws CAXException when FFmpeg cannot
// be loaded or no codec serves the pair of descriptions; later calls return
// a status, 0 for success. Not thread-safe; one stream per object.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <vector>

struct AVAudioFifo;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;
class OxCodecLibrary;

using OxStatus = qint32;

constexpr OxStatus OxFourCC(const char (&code)[5])
{
    return OxStatus(quint32(quint8(code[0])) << 24 | quint32(quint8(code[1])) << 16 | quint32(quint8(code[2])) << 8
                    | quint32(quint8(code[3])));
}

// Stream formats.
constexpr quint32 kAudioFormatLinearPCM = OxFourCC("lpcm");
constexpr quint32 kAudioFormatMPEGLayer3 = OxFourCC(".mp3");
constexpr quint32 kAudioFormatMPEG4AAC = OxFourCC("aac ");
constexpr quint32 kAudioFormatMPEG4AAC_HE = OxFourCC("aacp");
constexpr quint32 kLinearPCMFormatFlagIsSignedInteger = 4;
constexpr quint32 kLinearPCMFormatFlagIsPacked = 8;

// Statuses.
constexpr OxStatus kAudioConverterErr_FormatNotSupported = OxFourCC("fmt?");
constexpr OxStatus kAudioConverterErr_PropertyNotSupported = OxFourCC("prop");
constexpr OxStatus kAudioConverterErr_InvalidOutputSize = OxFourCC("otsz");
constexpr OxStatus kAudioConverterErr_UnspecifiedError = OxFourCC("what");
// ProvideInput: the compressed input could not be read.
constexpr OxStatus kOxConverterErr_InputFailed = OxFourCC("rdin");
// Creation: FFmpeg could not be loaded (the text names what is missing).
constexpr OxStatus kOxConverterErr_CodecLibraryMissing = OxFourCC("lib?");
// ProvideInput: nothing more to give during this call (not the end).
constexpr OxStatus kOxConverterNeedInput = OxFourCC("more");

// A stream's format: for PCM one frame per packet; for compressed formats
// bytes are 0 and frames per packet the samples one packet decodes to.
struct OxAudioStreamBasicDescription
{
    double mSampleRate = 0;
    quint32 mFormatID = 0;
    quint32 mFormatFlags = 0;
    quint32 mBytesPerPacket = 0;
    quint32 mFramesPerPacket = 0;
    quint32 mBytesPerFrame = 0;
    quint32 mChannelsPerFrame = 0;
    quint32 mBitsPerChannel = 0;
};

// One buffer of data and its size in bytes.
struct OxAudioBuffer
{
    quint32 mNumberChannels = 0;
    quint32 mDataByteSize = 0;
    void* mData = nullptr;
};

// Where one packet lies inside a buffer.
struct OxAudioStreamPacketDescription
{
    qint64 mStartOffset = 0;
    quint32 mVariableFramesInPacket = 0;
    quint32 mDataByteSize = 0;
};

// Thrown when a converter cannot be made: the operation and its status.
class CAXException
{
public:
    CAXException(const char* operation, OxStatus status);
    QString operation() const { return m_operation; }
    OxStatus status() const { return m_status; }

private:
    QString m_operation;
    OxStatus m_status;
};

class CAAudioConverter
{
public:
    // decoderConfig: the AudioSpecificConfig an AAC decoder starts from.
    CAAudioConverter(const OxAudioStreamBasicDescription& input, const OxAudioStreamBasicDescription& output,
                     const QByteArray& decoderConfig = QByteArray());
    virtual ~CAAudioConverter();
    CAAudioConverter(const CAAudioConverter&) = delete;
    CAAudioConverter& operator=(const CAAudioConverter&) = delete;

    // Decoding: fills data with up to ioPackets PCM frames (not more than
    // its byte size holds) and sets ioPackets and the byte size to what was
    // written; fewer only at the end of the input. Frames decoded beyond the
    // request wait for the next call. A packet the decoder rejects becomes
    // one packet's length of silence.
    // Encoding: fills data with one AAC packet (ioPackets 1), or sets
    // ioPackets to 0 once the input has ended and the encoder is drained.
    // Input ending before a whole packet's worth goes out as a short packet.
    // A non-zero status from ProvideInput is returned as it is, with
    // whatever was produced until then.
    OxStatus FillComplexBuffer(quint32& ioPackets, OxAudioBuffer& data, OxAudioStreamPacketDescription* description);
    // The encoder's bit rate; only before the first packet.
    OxStatus SetEncodeBitRate(quint32 bitsPerSecond);

    const OxAudioStreamBasicDescription& InputFormat() const { return m_input; }
    const OxAudioStreamBasicDescription& OutputFormat() const { return m_output; }
    // The line a status is reported with.
    static QString StatusText(OxStatus status);

protected:
    // Decoding: sets ioPackets to the packets in data (0 at the end of the
    // input) and, for more than one, points descriptions at one description
    // each. Encoding: sets ioPackets to the PCM frames in data (0 at the end).
    virtual OxStatus ProvideInput(quint32& ioPackets, OxAudioBuffer& data,
                                  OxAudioStreamPacketDescription** descriptions) = 0;

private:
    bool OpenDecoder(const QByteArray& decoderConfig);
    bool OpenEncoder(qint64 bitRate);
    void Release();

    OxStatus FillDecoded(quint32& ioFrames, OxAudioBuffer& data);
    OxStatus DecodeNextInput();
    OxStatus DecodePacket(const uchar* bytes, int size);
    OxStatus ReceiveDecoded();
    // Converts a decoded frame (null: what the resampler holds) into the
    // waiting PCM.
    OxStatus Resample(const AVFrame* frame);
    void AppendSilence();
    qint16* ReserveCarry(int frames);

    OxStatus FillEncoded(quint32& ioPackets, OxAudioBuffer& data, OxAudioStreamPacketDescription* description);
    // Converts PCM frames (null: what the resampler holds) into the queue
    // of samples waiting for the encoder.
    OxStatus QueueForEncoder(const void* pcm, int frames);
    OxStatus SendEncoderFrame();

    const OxCodecLibrary& m_av;
    OxAudioStreamBasicDescription m_input;
    OxAudioStreamBasicDescription m_output;
    bool m_bEncoder = false;
    AVCodecContext* m_pCodec = nullptr;
    SwrContext* m_pResampler = nullptr;
    AVFrame* m_pFrame = nullptr;
    AVPacket* m_pPacket = nullptr;

    // Decoding: PCM decoded but not yet handed out.
    std::vector<qint16> m_carry;
    size_t m_carryRead = 0;
    size_t m_carryFill = 0;
    int m_resamplerFormat = -1;
    int m_resamplerRate = 0;
    int m_resamplerChannels = 0;
    bool m_bInputEnded = false;

    // Encoding: resampled planes and the queue in front of the encoder.
    AVAudioFifo* m_pQueue = nullptr;
    uint8_t** m_pPlanes = nullptr;
    int m_planeCapacity = 0;
    qint64 m_nextPts = 0;
    bool m_bDrainSent = false;
    bool m_bStarted = false;
};
