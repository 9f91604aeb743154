// audio_lib: the one interface of every encoder and decoder.
//
// Design: a codec is a subclass that moves raw bytes in three workers
// (push decode, encode, pull decode); the base class owns the PCM pipeline
// between a worker and its caller. Decoding takes the worker's 16-bit PCM,
// measures its peaks, applies the volume gain and the channel mapping and,
// once rate, pitch or tempo leave their neutral values, SoundTouch; encoding
// runs the same stages before the encode worker. While every effect is
// neutral the pipeline does not touch the samples at all: SoundTouch alters
// audio even at unity settings, so it stays out until it is needed and then
// stays in (its latency would otherwise come and go). Codecs are made only by
// AudioLibFactory and held by shared pointer; one object serves one stream
// at a time (InitMP3 starts the next, as conversion does for each track) and
// one thread at a time, and has no lock. Failures are results: InitMP3
// returns false with a reason in errorText(), processing calls return a
// negative value.
//
// PCM is interleaved, signed 16-bit, native byte order; channel counts are
// 1 or 2 on the input side.
#pragma once

#include "oxlibavlib.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <boost/shared_ptr.hpp>

#include <memory>
#include <vector>

class CAAudioConverter;
class OxAudioFrameReader;
namespace soundtouch {
class SoundTouch;
}

// The encoding mode of InitMP3 and of a supported_format.
enum bitrate_mode {
    bitrate_mode_vbr = 1, // variable bit rate, with a quality 0..9
    bitrate_mode_cbr = 2,
    bitrate_mode_abr = 3
};

// One output format an encoder offers; getSupportedFormat allocates it and
// the caller deletes it.
struct supported_format
{
    int index = 0;        // the index it was asked for
    int channels = 0;     // 0 mono or stereo, 1 mono only, 2 stereo only
    int sampleRate = 0;   // Hz; 0 keeps the input's rate
    bool accepts24Bit = false;
    int bitrate = 0;      // kbps; -1 variable, 0 uncompressed
    bitrate_mode mode = bitrate_mode_cbr;
    int vbrQuality = -1;  // 0..9 for variable bit rate, else -1
    QString description;  // the line shown in format lists
};

class audio_lib : public QObject
{
public:
    using Ptr = boost::shared_ptr<audio_lib>;

    explicit audio_lib(boost::shared_ptr<OxAudioFrameReader> reader);
    ~audio_lib() override;
    audio_lib(const audio_lib&) = delete;
    audio_lib& operator=(const audio_lib&) = delete;

    // The usable codecs for a request, in the order they are offered.
    // Decoders: one, for the audio type "mp3" the MP3 decoder, for any other
    // type the AAC decoder. Encoders (reader empty): LAME (the library, else
    // the program, when found), the AAC encoder, then WAV when the type is
    // exactly "wav".
    static QList<Ptr> AudioLibFactory(boost::shared_ptr<OxAudioFrameReader> reader, bool encoder, const QString& type);
    // Appends the codec when it is valid; returns IsValid().
    static bool AppendValidLib(QList<Ptr>& list, Ptr codec);

    // The codec can be used here.
    virtual bool IsValid() = 0;
    // The name shown in the encoder list.
    virtual QString GetCodecName() = 0;
    // Prepares one stream, leaving nothing of an earlier one. Subclasses
    // release what they set up before, set themselves up and finish with
    // this base body, which stores the arguments, checks
    // the channel combination (output equal to input, stereo to mono, or more
    // output channels when decoding) and allocates the pipeline. False leaves
    // the codec unusable, with a reason in errorText() when one is known.
    // outChannels 0 means as many as the input; rateFactor is output rate /
    // input rate.
    virtual bool InitMP3(int channels, int bitsPerSample, int sampleRate, int framesPerPacket, bitrate_mode mode,
                         int kbps, int quality, double rateFactor, int outChannels, int resampleRate,
                         bool encoding) = 0;
    // Push decoding: feeds inLen compressed bytes and writes at most outCap
    // bytes of processed PCM; 0, or the worker's negative result.
    virtual int decodeMP3(const uchar* in, int inLen, uchar* out, int outCap, int* outLen);
    // Encoding: processes inLen bytes of PCM and writes the encoded bytes;
    // an input length of 0 ends the stream (call until nothing comes out).
    // 0, or a negative result when the encoder failed; out never receives
    // more than outCap bytes.
    virtual int encodeMP3(const uchar* in, int inLen, uchar* out, int outCap, int* outLen);
    // Releases what InitMP3 set up in the subclass.
    virtual void ExitMP3() = 0;
    // Once the stream has ended (the last encodeMP3 call gave nothing):
    // the bytes that belong over the start of the encoded output, where the
    // encoder reserved room for a header it can only write at the end
    // (LAME's Xing or Info frame with its tag). Empty when there is none.
    virtual QByteArray EncodedStreamHeader() { return QByteArray(); }
    // Makes an encoder that waits for something outside this program (the
    // lame program) stop waiting: its current and later encodeMP3 calls of
    // this stream fail at once and the outside work is ended. Callable from
    // any thread while another encodes; InitMP3 clears it. Codecs that never
    // wait ignore it.
    virtual void CancelEncoding() {}
    // True for decoders that read the frame reader themselves.
    virtual bool IsPullDecoder() = 0;
    // Pull decoding: at most outCap bytes of processed PCM. 0 only when the
    // reader's data has ended (or failed: see errorText()); -1 when input
    // was taken but nothing came out yet, so ask again.
    virtual int readDecodedMP3(char* out, int outCap);
    // The index-th output format, or null past the end (decoders: null).
    virtual supported_format* getSupportedFormat(int index) = 0;
    // "mp3", "aac" or "wav"; only encoders are asked.
    virtual QString GetFileType() = 0;
    // True without a reader or at the end of its stream.
    virtual bool oxfeof();
    // Sample frames given to the rate/pitch/tempo stage, and taken from it.
    // While the stage is bypassed both advance together.
    virtual qint64 getTotalPutSamples();
    virtual qint64 getTotalReceivedSamples();
    // Peak levels 0..32767 since the previous call; -1 when nothing was
    // decoded since. Mono input reports its one channel on both sides.
    virtual void getDecodedVolLevels(short& left, short& right);
    // The highest peaks since the codec was made (right stays 0 for mono).
    virtual void getDecodedMaxVol(short& left, short& right);

    // Volume 0..1, linear in dB from -60 dB to unity; 0 is silence.
    void VolumeChanged(double value);
    void PitchChanged(double semitones);
    // Tempo as a factor (1 + percent / 100).
    void TempoChanged(double tempo);
    // Samples SoundTouch holds unprocessed; 0 while it is bypassed.
    unsigned NumUnprocessedSamples();
    // The AAC stream the encoder writes, or the decoder reads; a decoder
    // needs it before InitMP3.
    void SetAACStreamDescription(const OxMPEG4AudioConfig& config) { m_aacConfig = config; }
    const OxMPEG4AudioConfig& AACStreamDescription() const { return m_aacConfig; }
    // Why InitMP3 failed, or why decoding ended early; empty otherwise.
    QString errorText() const { return m_errorText; }

    // Largest absolute sample per channel of the frames, into peaks[0..1];
    // -32768 counts as 32767.
    static void FindMaxVols(short* peaks, const char* pcm, int channels, long long bytes);
    // Folds the current peaks into the level and maximum peaks.
    void SetNextMaxVol();

protected:
    // Workers: negative on failure, 0 (pull: the bytes delivered) on
    // success; push workers store their output length. A worker a codec
    // does not have returns -1 (the pull worker 0).
    virtual int decodeMP3Worker(const uchar* in, int inLen, uchar* out, int outCap, int* outLen) = 0;
    virtual int encodeMP3Worker(const uchar* in, int inLen, uchar* out, int outCap, int* outLen) = 0;
    virtual int readDecodedMP3Worker(char* out, int outCap) = 0;

    // Input block and work block sizes of the pipeline; 0 refuses InitMP3.
    void SetBlockSizes(int inputBlock, int workBlock);
    void SetErrorText(const QString& text) { m_errorText = text; }
    // The MPEG-4 sampling-frequency index of a rate (15: not listed).
    static int SamplingIndex(int sampleRate);

    // The codec's converter, for the codecs that have one; deleted by their
    // ExitMP3.
    std::unique_ptr<CAAudioConverter> m_pConverter;
    boost::shared_ptr<OxAudioFrameReader> m_pReader;
    int m_inChannels = 0;
    int m_outChannels = 0;
    int m_resampleRate = 0;
    double m_rateFactor = 1.0;
    // The AAC stream description; an encoder's writer keeps a pointer to it.
    OxMPEG4AudioConfig m_aacConfig = {};

private:
    // Moves the staged PCM through gain, channel mapping and SoundTouch into
    // out; the output frames written. Consumed input leaves the staging
    // buffer, the rest stays for the next call.
    int ProcessDecoded(uchar* out, int outCap);
    // Converts frames of 16-bit PCM to floats with the gain, mixing stereo
    // to mono when the output has one channel.
    void ToFloat(const qint16* in, int frames, float* out) const;
    // Writes processed frames (floats of `channels` channels) interleaved
    // by the output channel count.
    void WriteFloatOutput(const float* in, int frames, int channels, qint16* out) const;
    // Gain 1 without mixing: copies, repeating a mono channel.
    void WriteExactOutput(const qint16* in, int frames, qint16* out) const;
    // Channels after mixing: what SoundTouch and the float buffers carry.
    int ProcessChannels() const;
    // Output frames decoded and waiting, before any new decoding.
    int ReadyFrames() const;
    // SoundTouch joins the pipeline for good once an effect is not neutral.
    void Engage();

    std::unique_ptr<soundtouch::SoundTouch> m_pSoundTouch;
    bool m_bSoundTouchEngaged = false;
    double m_volumeGain = 1.0;
    int m_stagingCapacity = 0;
    int m_receiveCapacity = 0;
    int m_stagingFill = 0;
    int m_pendingOutput = 0;
    std::vector<uchar> m_staging;
    std::vector<qint16> m_outputStaging;
    std::vector<float> m_conversion;
    std::vector<float> m_receive;
    bool m_bGotInput = false;
    int m_inputBlock = 0;
    int m_workBlock = 0;
    bool m_bInitialised = false;
    bool m_bFlushed = false;
    QString m_errorText;
    qint64 m_samplesPut = 0;
    qint64 m_samplesReceived = 0;
    qint64 m_bytesEncoded = 0;
    short m_currentPeaks[2] = {0, 0};
    short m_levelPeaks[2] = {-1, -1};
    short m_maxPeaks[2] = {0, 0};
};
