/*
 * Encodes 16-bit PCM to AAC at a constant bit rate taken from a table. InitMP3 picks the rate,
 * then builds the converter and the ADTS writer; encodeMP3Worker needs both and returns -1 without
 * them. ExitMP3 drops both. The same table feeds ListedBitRate and getSupportedFormat, so the
 * formats offered and the rates used agree.
 */
#include "audio_macrlib.h"

#include "OxLibavLoad.h"
#include "audio_macrconv.h"


#include <initializer_list>

namespace {

// Must stay in ascending order, because ListedBitRate stops at the first listed entry that reaches
// the request. The position n of an entry is also its bit number in the masks.
constexpr int kBitRates[17] = {16, 20, 24, 32, 40, 48, 56, 64, 80, 96, 128, 160, 192, 224, 256, 288, 320};

// Turns a list of bit rates into bits by their position in kBitRates. Mask({32, 24}) sets bits 3
// and 2, which gives 12; a rate that is not in kBitRates sets no bit.
constexpr quint32 Mask(std::initializer_list<int> kbps)
{
    quint32 mask = 0;
    for (int rate : kbps)
        for (int n = 0; n < 17; ++n)
            if (kBitRates[n] == rate)
                mask |= 1u << n;
    return mask;
}

struct RateRow
{
    int sampleRate;
    quint32 mono;
    quint32 stereo;
};

// Per rate, the bit rates for mono and for stereo output; those in both
// masks serve either.
constexpr quint32 k48Either = Mask({256, 224, 192, 160, 128, 96, 80, 64});
constexpr quint32 k32Either = Mask({96, 80, 64, 56, 48});
constexpr quint32 k24Either = Mask({64, 56, 48, 40, 32});
constexpr quint32 k16Either = Mask({48, 40, 32, 24});
constexpr quint32 k12Either = Mask({32, 24});
constexpr quint32 k11Either = Mask({32, 24, 20, 16});
constexpr quint32 k8Either = Mask({24, 20, 16});
// The order of the rows fixes the indexes of getSupportedFormat. The 48000 Hz row yields 14
// formats (eight for either, four mono only, two stereo only), so index 14 is the first one of
// 44100 Hz.
constexpr RateRow kRates[] = {
    {48000, k48Either | Mask({56, 48, 40, 32}), k48Either | Mask({320, 288})},
    {44100, k48Either | Mask({56, 48, 40, 32}), k48Either | Mask({320, 288})},
    {32000, k32Either | Mask({40, 32, 24}), k32Either | Mask({192, 160, 128})},
    {24000, k24Either | Mask({24, 20, 16}), k24Either | Mask({128, 96, 80})},
    {22050, k24Either | Mask({24, 20, 16}), k24Either | Mask({128, 96, 80})},
    {16000, k16Either | Mask({20, 16}), k16Either | Mask({96, 80, 64, 56})},
    {12000, k12Either | Mask({20, 16}), k12Either | Mask({64, 56, 48, 40})},
    {11025, k11Either, k11Either | Mask({64, 56, 48, 40})},
    {8000, k8Either, k8Either | Mask({48, 40, 32})},
};

// Matches exactly, without rounding to a near rate: 96000 gives null.
const RateRow* FindRate(int sampleRate)
{
    for (const RateRow& row : kRates)
        if (row.sampleRate == sampleRate)
            return &row;
    return nullptr;
}

} // namespace

audio_macrlib::audio_macrlib(boost::shared_ptr<OxAudioFrameReader> reader)
    : audio_lib(std::move(reader))
    , m_packetBuffer(16384)
{
}

audio_macrlib::~audio_macrlib()
{
    // Inside a destructor this binds to this class's own ExitMP3, not to an override in a derived
    // class.
    ExitMP3();
}

QString audio_macrlib::GetCodecName()
{
    return QStringLiteral("Core Audio AAC Encoder");
}

int audio_macrlib::ListedBitRate(int sampleRate, int channels, int kbps)
{
    const RateRow* row = FindRate(sampleRate);
    if (!row)
        return 0;
    // Any channel count other than 1 uses the stereo mask.
    const quint32 mask = channels == 1 ? row->mono : row->stereo;
    int chosen = 0;
    for (int n = 0; n < 17; ++n) {
        if (!(mask & (1u << n)))
            continue;
        // Keeps the last listed rate seen, so running off the end leaves the highest one. At 16000
        // Hz mono, a request for 30 stops at 32, and one for 60 ends with 48.
        chosen = kBitRates[n];
        if (chosen >= kbps)
            break;
    }
    return chosen;
}

supported_format* audio_macrlib::getSupportedFormat(int index)
{
    if (index < 0)
        return nullptr;
    int position = 0;
    for (const RateRow& row : kRates) {
        for (int n = 16; n >= 0; --n) {
            const bool mono = row.mono & (1u << n);
            const bool stereo = row.stereo & (1u << n);
            if (!mono && !stereo)
                continue;
            // Only listed rates advance the position, which makes the indexes run without gaps
            // across the rows.
            if (position++ != index)
                continue;
            // Each call allocates a new object and keeps no pointer to it, so releasing it is up
            // to the caller.
            auto* format = new supported_format;
            format->index = index;
            // 0 stands for a rate that serves mono and stereo alike.
            format->channels = mono && stereo ? 0 : (stereo ? 2 : 1);
            format->sampleRate = row.sampleRate;
            format->bitrate = kBitRates[n];
            format->mode = bitrate_mode_cbr;
            format->vbrQuality = -1;
            // QString::arg fills the lowest-numbered marker first, so the bit rate goes to %1
            // although it stands second in the text.
            format->description =
                QStringLiteral("Core Audio AAC encoder: %2Hz, %1 kbps (CBR)").arg(kBitRates[n]).arg(row.sampleRate);
            return format;
        }
    }
    return nullptr;
}

bool audio_macrlib::InitMP3(int channels, int bitsPerSample, int sampleRate, int framesPerPacket, bitrate_mode mode,
                            int kbps, int, double rateFactor, int outChannels, int resampleRate, bool encoding)
{
    // Clears any earlier session first, so that a failure further down cannot leave an old
    // converter or writer in use.
    ExitMP3();
    OxLibavLoad* library = OxAvailableLibav();
    if (!library) {
        SetErrorText(tr("The AAC library is not available."));
        return false;
    }
    // The pipeline hands the encoder its output channel count (stereo is
    // mixed to mono before), at the rate it was given.
    const int pcmChannels = outChannels > 0 ? outChannels : channels;
    const int outRate = resampleRate > 0 ? resampleRate : sampleRate;
    const int bitRate = ListedBitRate(outRate, pcmChannels, kbps);
    if (bitRate == 0) {
        SetErrorText(tr("The AAC encoder does not support a sample rate of %1 Hz.").arg(outRate));
        return false;
    }

    OxAudioStreamBasicDescription input;
    // The input keeps the source rate while the output gets outRate, so a change such as 48000 to
    // 44100 is left to the converter.
    input.mSampleRate = sampleRate;
    input.mFormatID = kAudioFormatLinearPCM;
    input.mFormatFlags = kLinearPCMFormatFlagIsSignedInteger | kLinearPCMFormatFlagIsPacked;
    // Two bytes per sample: 4 bytes a frame for stereo, 2 for mono. encodeMP3Worker divides by
    // this to count frames.
    input.mBytesPerPacket = input.mBytesPerFrame = static_cast<quint32>(2 * pcmChannels);
    input.mFramesPerPacket = 1;
    input.mChannelsPerFrame = static_cast<quint32>(pcmChannels);
    input.mBitsPerChannel = 16;
    OxAudioStreamBasicDescription output;
    output.mSampleRate = outRate;
    output.mFormatID = kAudioFormatMPEG4AAC;
    output.mFramesPerPacket = static_cast<quint32>(framesPerPacket);
    output.mChannelsPerFrame = static_cast<quint32>(pcmChannels);
    try {
        // The constructor reports failure by throwing. Nothing else has been set up by then, so
        // the handler has nothing to release.
        m_pConverter.reset(new audio_macrconv(input, output));
    } catch (const CAXException& e) {
        SetErrorText(QStringLiteral("%1: %2").arg(e.operation(), CAAudioConverter::StatusText(e.status())));
        return false;
    }
    // The table is in kbps and the converter takes bits per second: 128 becomes 128000.
    if (const OxStatus status = m_pConverter->SetEncodeBitRate(static_cast<quint32>(bitRate) * 1000)) {
        SetErrorText(CAAudioConverter::StatusText(status));
        ExitMP3();
        return false;
    }

    m_aacConfig = OxMPEG4AudioConfig{};
    // Object type 2 is AAC LC in MPEG-4 Audio.
    m_aacConfig.object_type = 2;
    m_aacConfig.sampling_index = SamplingIndex(outRate);
    m_aacConfig.sample_rate = outRate;
    m_aacConfig.channels = pcmChannels;
    m_aacConfig.frame_length = 1024;
    m_pWriter = library->init_aac_write_next_file_frames(nullptr, nullptr, "", 0, 2147483647, 0, &m_aacConfig);
    if (!m_pWriter) {
        SetErrorText(tr("Failed to set up the AAC writer."));
        ExitMP3();
        return false;
    }
    SetBlockSizes(9216, 9216);
    // The caller's quality is not used; the base gets 0 in its place.
    return audio_lib::InitMP3(channels, bitsPerSample, sampleRate, framesPerPacket, mode, kbps, 0, rateFactor,
                              outChannels, resampleRate, encoding);
}

void audio_macrlib::ExitMP3()
{
    if (m_pWriter && gp_OxLibavLoad)
        gp_OxLibavLoad->close_aac_handle(m_pWriter);
    // Clearing both members makes repeated calls harmless, which matters because InitMP3, its
    // failure paths and the destructor all come through here.
    m_pWriter = nullptr;
    m_pConverter.reset();
}

int audio_macrlib::encodeMP3Worker(const uchar* in, int inLen, uchar* out, int outCap, int* outLen)
{
    *outLen = 0;
    // The cast holds because InitMP3 puts nothing but an audio_macrconv into m_pConverter.
    auto* converter = static_cast<audio_macrconv*>(m_pConverter.get());
    if (!converter || !m_pWriter)
        return -1;
    // Converts bytes to frames: 4096 bytes of stereo are 1024 frames. The converter gets only the
    // pointer, so the block must stay in place during the loop below.
    if (inLen > 0)
        converter->SetInput(in, inLen / static_cast<int>(converter->InputFormat().mBytesPerFrame));
    else
        converter->EndInput();
    for (;;) {
        // The count and the buffer size carry limits in and results out, so they must be set
        // afresh for each packet.
        quint32 packets = 1;
        OxAudioBuffer packet;
        packet.mNumberChannels = converter->OutputFormat().mChannelsPerFrame;
        packet.mDataByteSize = static_cast<quint32>(m_packetBuffer.size());
        packet.mData = m_packetBuffer.data();
        OxAudioStreamPacketDescription description;
        const OxStatus status = converter->FillComplexBuffer(packets, packet, &description);
        // The normal end of a call: the block is used up and the converter wants the next one. The
        // output may be empty if no packet was completed.
        if (status == kOxConverterNeedInput)
            return 0;
        if (status != 0) {
            SetErrorText(CAAudioConverter::StatusText(status));
            return -1;
        }
        // Reached after EndInput, once the converter has nothing left to give.
        if (packets == 0)
            return 0;
        int written = 0;
        // Each frame goes behind those already written in this call, with the capacity reduced by
        // the same amount.
        if (gp_OxLibavLoad->aac_write_frame(m_pWriter, m_packetBuffer.data(), static_cast<int>(packet.mDataByteSize),
                                            out + *outLen, outCap - *outLen, &written) < 0) {
            SetErrorText(tr("failed to write aac frame"));
            return -1;
        }
        *outLen += written;
    }
}
