/*
 * Pulls input through libavcodec and libswresample to turn MP3 or AAC packets into 16-bit PCM, or
 * 16-bit PCM into AAC packets. The constructor picks the direction, and FillComplexBuffer then
 * loops until the request is met, the input ends or a step fails, calling ProvideInput when
 * nothing buffered can serve. Decoding runs packet, decoder, resampler, carry buffer, caller;
 * encoding runs PCM, resampler, sample queue, encoder, caller. Both directions share the codec,
 * resampler, frame and packet objects and the end-of-input flag. At the end each stage is drained
 * in stream order, since a later stage may still receive samples from an earlier one.
 */
#include "CAAudioConverter.h"

#include "OxCodecLibrary.h"

#include <algorithm>
#include <cstring>

// Keeps the first 255 characters of the operation name as its own copy, so the text passed in need
// not outlive the exception.
CAXException::CAXException(const char* operation, OxStatus status)
    : m_operation(QString::fromLatin1(operation).left(255))
    , m_status(status)
{
}

namespace {

bool IsCompressed(quint32 format)
{
    return format == kAudioFormatMPEGLayer3 || format == kAudioFormatMPEG4AAC || format == kAudioFormatMPEG4AAC_HE;
}

// Drops any fraction: 44100.5 becomes 44100, and a rate below 1 becomes 0, which the constructor
// refuses for an output.
int Rate(const OxAudioStreamBasicDescription& d)
{
    return static_cast<int>(d.mSampleRate);
}

} // namespace

// The two format ids choose the direction, and AAC-HE is taken as input only. Sample width and
// flags in the descriptions are not examined: PCM is handled as interleaved 16-bit samples
// throughout, so callers must describe and supply just that.
CAAudioConverter::CAAudioConverter(const OxAudioStreamBasicDescription& input,
                                   const OxAudioStreamBasicDescription& output, const QByteArray& decoderConfig)
    : m_av(OxCodecLibrary::Loaded())
    , m_input(input)
    , m_output(output)
{
    // Thrown before anything is allocated, so there is nothing to release here.
    if (!m_av.IsAvailable())
        throw CAXException("AudioConverterNew", kOxConverterErr_CodecLibraryMissing);
    m_pFrame = m_av.av_frame_alloc();
    m_pPacket = m_av.av_packet_alloc();
    bool opened = false;
    if (m_pFrame && m_pPacket && output.mChannelsPerFrame > 0 && Rate(output) > 0) {
        if (IsCompressed(input.mFormatID) && output.mFormatID == kAudioFormatLinearPCM)
            opened = OpenDecoder(decoderConfig);
        else if (input.mFormatID == kAudioFormatLinearPCM && output.mFormatID == kAudioFormatMPEG4AAC
                 && input.mChannelsPerFrame > 0 && Rate(input) > 0) {
            m_bEncoder = true;
            opened = OpenEncoder(0);
        }
    }
    if (!opened) {
        // A constructor that throws never reaches its destructor, so whatever was opened so far
        // has to be freed by hand.
        Release();
        throw CAXException("AudioConverterNew", kAudioConverterErr_FormatNotSupported);
    }
}

CAAudioConverter::~CAAudioConverter()
{
    Release();
}

// Also serves a half-built converter: members not yet created are still null and pass through
// without effect.
void CAAudioConverter::Release()
{
    m_av.avcodec_free_context(&m_pCodec);
    m_av.swr_free(&m_pResampler);
    m_av.av_frame_free(&m_pFrame);
    m_av.av_packet_free(&m_pPacket);
    if (m_pQueue)
        m_av.av_audio_fifo_free(m_pQueue);
    m_pQueue = nullptr;
    // The samples of all channels lie in one block that starts at the first plane, so freeing that
    // pointer frees them all. The array of plane pointers is a separate allocation and must go
    // second, because it holds the address of the block.
    if (m_pPlanes)
        m_av.av_freep(&m_pPlanes[0]);
    m_av.av_freep(&m_pPlanes);
}

QString CAAudioConverter::StatusText(OxStatus status)
{
    switch (status) {
    case kAudioConverterErr_FormatNotSupported:
        return QStringLiteral("Audio Converter returned kAudioConverterErr_FormatNotSupported!");
    case kAudioConverterErr_PropertyNotSupported:
        return QStringLiteral("Audio Converter returned kAudioConverterErr_PropertyNotSupported!");
    case kAudioConverterErr_InvalidOutputSize:
        return QStringLiteral("Audio Converter returned kAudioConverterErr_InvalidOutputSize!");
    case kOxConverterErr_InputFailed:
        return QStringLiteral("Failed to read the source audio frames.");
    case kOxConverterErr_CodecLibraryMissing:
        return QStringLiteral("Audio Converter could not load FFmpeg: %1").arg(OxCodecLibrary::Loaded().Missing());
    // Also catches statuses without a line of their own, such as kOxConverterNeedInput or a value
    // made up by a subclass.
    default:
        return QStringLiteral("Audio Converter returned kAudioConverterErr_UnspecifiedError!");
    }
}

bool CAAudioConverter::OpenDecoder(const QByteArray& decoderConfig)
{
    const AVCodec* codec =
        m_av.avcodec_find_decoder_by_name(m_input.mFormatID == kAudioFormatMPEGLayer3 ? "mp3float" : "aac");
    if (!codec || !(m_pCodec = m_av.avcodec_alloc_context3(codec)))
        return false;
    m_pCodec->sample_rate = Rate(m_input);
    m_av.av_channel_layout_default(&m_pCodec->ch_layout, static_cast<int>(m_input.mChannelsPerFrame));
    if (!decoderConfig.isEmpty()) {
        // The decoder may read a little past the end of the configuration, hence the extra zeroed
        // bytes. The codec context owns this memory and frees it, so it must come from FFmpeg's
        // allocator.
        m_pCodec->extradata =
            static_cast<uint8_t*>(m_av.av_mallocz(decoderConfig.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!m_pCodec->extradata)
            return false;
        std::memcpy(m_pCodec->extradata, decoderConfig.constData(), decoderConfig.size());
        m_pCodec->extradata_size = decoderConfig.size();
    }
    return m_av.avcodec_open2(m_pCodec, codec, nullptr) >= 0;
}

// Runs once from the constructor and again for each bit rate change. A bitRate of 0 leaves the
// library's default in place.
bool CAAudioConverter::OpenEncoder(qint64 bitRate)
{
    const AVCodec* codec = m_av.avcodec_find_encoder_by_name("aac");
    if (!codec || !(m_pCodec = m_av.avcodec_alloc_context3(codec)))
        return false;
    m_pCodec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    m_pCodec->sample_rate = Rate(m_output);
    m_av.av_channel_layout_default(&m_pCodec->ch_layout, static_cast<int>(m_output.mChannelsPerFrame));
    // One tick is one sample, which lets SendEncoderFrame use a plain sample count as the
    // timestamp.
    m_pCodec->time_base = AVRational{1, Rate(m_output)};
    m_pCodec->profile = FF_PROFILE_AAC_LOW;
    if (bitRate > 0)
        m_pCodec->bit_rate = bitRate;
    if (m_av.avcodec_open2(m_pCodec, codec, nullptr) < 0)
        return false;

    // Resampler and queue depend on rates and channels, not on the bit rate, so a reopened encoder
    // goes on using the first pair.
    if (!m_pResampler) {
        AVChannelLayout inLayout;
        m_av.av_channel_layout_default(&inLayout, static_cast<int>(m_input.mChannelsPerFrame));
        const int ok = m_av.swr_alloc_set_opts2(&m_pResampler, &m_pCodec->ch_layout, AV_SAMPLE_FMT_FLTP, Rate(m_output),
                                           &inLayout, AV_SAMPLE_FMT_S16, Rate(m_input), 0, nullptr);
        if (ok < 0 || m_av.swr_init(m_pResampler) < 0)
            return false;
        m_pQueue =
            m_av.av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, m_pCodec->ch_layout.nb_channels, 4 * m_pCodec->frame_size);
        if (!m_pQueue)
            return false;
    }
    // The frame is rebuilt for the newly opened encoder; its old buffer must be let go before
    // another is attached. It is allocated at full frame size and reused for every frame sent.
    m_av.av_frame_unref(m_pFrame);
    m_pFrame->format = AV_SAMPLE_FMT_FLTP;
    m_pFrame->sample_rate = m_pCodec->sample_rate;
    m_pFrame->nb_samples = m_pCodec->frame_size;
    return m_av.av_channel_layout_copy(&m_pFrame->ch_layout, &m_pCodec->ch_layout) >= 0
        && m_av.av_frame_get_buffer(m_pFrame, 0) >= 0;
}

OxStatus CAAudioConverter::SetEncodeBitRate(quint32 bitsPerSecond)
{
    if (!m_bEncoder || m_bStarted)
        return kAudioConverterErr_PropertyNotSupported;
    // The bit rate takes effect when the codec is opened, so a change means a new context. This is
    // possible only while no input has been taken, as nothing encoded can be lost then.
    m_av.avcodec_free_context(&m_pCodec);
    return OpenEncoder(bitsPerSecond) ? 0 : kAudioConverterErr_PropertyNotSupported;
}

OxStatus CAAudioConverter::FillComplexBuffer(quint32& ioPackets, OxAudioBuffer& data,
                                             OxAudioStreamPacketDescription* description)
{
    if (!m_pCodec) {
        ioPackets = 0;
        return kAudioConverterErr_UnspecifiedError;
    }
    return m_bEncoder ? FillEncoded(ioPackets, data, description) : FillDecoded(ioPackets, data);
}

// ---- decoding

OxStatus CAAudioConverter::FillDecoded(quint32& ioFrames, OxAudioBuffer& data)
{
    const size_t channels = m_output.mChannelsPerFrame;
    // The smaller of the request and what the buffer holds: 4096 bytes of stereo take 4096 / (2 *
    // 2) = 1024 frames, even if 2000 were asked for.
    const quint32 wanted = std::min<quint32>(ioFrames, data.mDataByteSize / (2 * channels));
    auto* target = static_cast<qint16*>(data.mData);
    quint32 done = 0;
    OxStatus status = 0;
    while (done < wanted) {
        // m_carryRead and m_carryFill count single samples, not frames. With 1152 stereo frames
        // decoded the fill is 2304; after 1000 frames are handed out the read position is 2000 and
        // (2304 - 2000) / 2 = 152 frames wait for the next call.
        const size_t waiting = (m_carryFill - m_carryRead) / channels;
        if (waiting > 0) {
            const size_t n = std::min<size_t>(waiting, wanted - done);
            std::memcpy(target + done * channels, m_carry.data() + m_carryRead, n * channels * 2);
            m_carryRead += n * channels;
            done += static_cast<quint32>(n);
            continue;
        }
        // The carry is used up here, so the next decoded samples can start at its beginning and
        // the vector does not grow with the stream.
        m_carryRead = m_carryFill = 0;
        // Tested after the carry, so that the tail produced while draining is handed out before
        // the loop ends.
        if (m_bInputEnded)
            break;
        if ((status = DecodeNextInput()) != 0)
            break;
    }
    // Set on failure too: frames copied before a non-zero status are reported along with it.
    ioFrames = done;
    data.mDataByteSize = done * 2 * static_cast<quint32>(channels);
    return status;
}

OxStatus CAAudioConverter::DecodeNextInput()
{
    quint32 packets = 1;
    OxAudioBuffer buffer;
    OxAudioStreamPacketDescription* descriptions = nullptr;
    OxStatus status = ProvideInput(packets, buffer, &descriptions);
    if (status != 0)
        return status;
    if (packets == 0) {
        m_bInputEnded = true;
        // A null packet switches the decoder to draining. Its delayed frames must pass through the
        // resampler before the resampler itself is emptied, or the tail would be out of order.
        // Without a single decoded frame there is no resampler to empty.
        m_av.avcodec_send_packet(m_pCodec, nullptr);
        if ((status = ReceiveDecoded()) != 0)
            return status;
        return m_pResampler ? Resample(nullptr) : 0;
    }
    const auto* bytes = static_cast<const uchar*>(buffer.mData);
    for (quint32 i = 0; i < packets; ++i) {
        // Without descriptions the whole buffer counts as one packet.
        status = descriptions ? DecodePacket(bytes + descriptions[i].mStartOffset, int(descriptions[i].mDataByteSize))
                              : DecodePacket(bytes, int(buffer.mDataByteSize));
        if (status != 0)
            return status;
    }
    return 0;
}

OxStatus CAAudioConverter::DecodePacket(const uchar* bytes, int size)
{
    m_av.av_packet_unref(m_pPacket);
    // The bytes are copied into a packet with the padding FFmpeg requires, so the subclass's
    // buffer need not have any.
    if (m_av.av_new_packet(m_pPacket, size) < 0)
        return kAudioConverterErr_UnspecifiedError;
    std::memcpy(m_pPacket->data, bytes, size);
    const int result = m_av.avcodec_send_packet(m_pCodec, m_pPacket);
    if (result == AVERROR(ENOMEM))
        return kAudioConverterErr_UnspecifiedError;
    if (result < 0) {
        // Silence in place of a damaged packet keeps later audio at its proper time; only running
        // out of memory ends the conversion.
        AppendSilence();
        return 0;
    }
    return ReceiveDecoded();
}

OxStatus CAAudioConverter::ReceiveDecoded()
{
    // One packet may yield no frame or several. Reading until the decoder asks for more also
    // ensures that it can accept the next packet.
    for (;;) {
        const int result = m_av.avcodec_receive_frame(m_pCodec, m_pFrame);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return 0;
        if (result == AVERROR(ENOMEM))
            return kAudioConverterErr_UnspecifiedError;
        if (result < 0) {
            AppendSilence();
            continue;
        }
        const OxStatus status = Resample(m_pFrame);
        m_av.av_frame_unref(m_pFrame);
        if (status != 0)
            return status;
    }
}

// Returns the place to write but leaves m_carryFill alone; the caller advances it by what was
// really written. Growing may move the data, so the pointer holds only until the next call.
qint16* CAAudioConverter::ReserveCarry(int frames)
{
    const size_t needed = m_carryFill + size_t(frames) * m_output.mChannelsPerFrame;
    if (m_carry.size() < needed)
        m_carry.resize(needed);
    return m_carry.data() + m_carryFill;
}

OxStatus CAAudioConverter::Resample(const AVFrame* frame)
{
    // The resampler is set up from the decoded frame, not from the input description, because the
    // decoder may deliver another rate or channel count, as with HE-AAC. It is rebuilt whenever
    // one of the three values changes.
    if (frame && (!m_pResampler || frame->format != m_resamplerFormat || frame->sample_rate != m_resamplerRate
                  || frame->ch_layout.nb_channels != m_resamplerChannels)) {
        AVChannelLayout outLayout;
        m_av.av_channel_layout_default(&outLayout, static_cast<int>(m_output.mChannelsPerFrame));
        m_av.swr_free(&m_pResampler);
        if (m_av.swr_alloc_set_opts2(&m_pResampler, &outLayout, AV_SAMPLE_FMT_S16, Rate(m_output),
                                const_cast<AVChannelLayout*>(&frame->ch_layout),
                                AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr) < 0
            || m_av.swr_init(m_pResampler) < 0) {
            m_av.swr_free(&m_pResampler);
            return kAudioConverterErr_UnspecifiedError;
        }
        m_resamplerFormat = frame->format;
        m_resamplerRate = frame->sample_rate;
        m_resamplerChannels = frame->ch_layout.nb_channels;
    }
    const int inFrames = frame ? frame->nb_samples : 0;
    // An upper bound that includes samples held from earlier calls. Only the number actually
    // converted is added to the fill below.
    const int room = m_av.swr_get_out_samples(m_pResampler, inFrames);
    if (room < 0)
        return kAudioConverterErr_UnspecifiedError;
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(ReserveCarry(room))};
    const int converted = m_av.swr_convert(m_pResampler, out, room,
                                      frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr, inFrames);
    if (converted < 0)
        return kAudioConverterErr_UnspecifiedError;
    m_carryFill += size_t(converted) * m_output.mChannelsPerFrame;
    return 0;
}

void CAAudioConverter::AppendSilence()
{
    // The packet's length at the output rate: 1152 frames at 44100 Hz become 1152 * 48000 / 44100
    // = 1253 frames at 48000 Hz, rounded down. The lower limit of 1 avoids dividing by a zero
    // input rate.
    const int frames = static_cast<int>(qint64(m_input.mFramesPerPacket) * Rate(m_output) / std::max(Rate(m_input), 1));
    std::memset(ReserveCarry(frames), 0, size_t(frames) * m_output.mChannelsPerFrame * 2);
    m_carryFill += size_t(frames) * m_output.mChannelsPerFrame;
}

// ---- encoding

OxStatus CAAudioConverter::FillEncoded(quint32& ioPackets, OxAudioBuffer& data,
                                       OxAudioStreamPacketDescription* description)
{
    ioPackets = 0;
    for (;;) {
        // Finished packets are fetched before more input is taken, so PCM is pulled only when the
        // encoder has nothing to give.
        const int result = m_av.avcodec_receive_packet(m_pCodec, m_pPacket);
        if (result == 0) {
            const quint32 size = static_cast<quint32>(m_pPacket->size);
            if (size > data.mDataByteSize) {
                m_av.av_packet_unref(m_pPacket);
                return kAudioConverterErr_InvalidOutputSize;
            }
            std::memcpy(data.mData, m_pPacket->data, size);
            data.mDataByteSize = size;
            if (description)
                *description = OxAudioStreamPacketDescription{0, 0, size};
            m_av.av_packet_unref(m_pPacket);
            ioPackets = 1;
            return 0;
        }
        // The encoder stays at this point once drained, so further calls report 0 packets again.
        if (result == AVERROR_EOF) {
            data.mDataByteSize = 0;
            return 0;
        }
        if (result != AVERROR(EAGAIN))
            return kAudioConverterErr_UnspecifiedError;

        // The encoder wants input: a queued frame, the end, or more PCM.
        const int queued = m_av.av_audio_fifo_size(m_pQueue);
        // Full frames go first; a shorter rest is sent only after the input has ended, since only
        // the last frame may be short.
        if (queued >= m_pCodec->frame_size || (m_bInputEnded && queued > 0)) {
            if (const OxStatus status = SendEncoderFrame())
                return status;
            continue;
        }
        if (m_bInputEnded) {
            // The end is signalled once. An encoder that still asks for input after that counts as
            // failed, which keeps the loop from running forever.
            if (m_bDrainSent || m_av.avcodec_send_frame(m_pCodec, nullptr) < 0)
                return kAudioConverterErr_UnspecifiedError;
            m_bDrainSent = true;
            continue;
        }
        quint32 frames = 0;
        OxAudioBuffer pcm;
        const OxStatus status = ProvideInput(frames, pcm, nullptr);
        if (status != 0)
            return status;
        // Set even when the first answer is the end of the input; from here on the bit rate is
        // fixed.
        m_bStarted = true;
        if (frames == 0) {
            m_bInputEnded = true;
            // Moves the resampler's remaining samples into the queue before its rest is sent as
            // the last frame.
            if (const OxStatus flushed = QueueForEncoder(nullptr, 0))
                return flushed;
        } else if (const OxStatus queuedStatus = QueueForEncoder(pcm.mData, static_cast<int>(frames))) {
            return queuedStatus;
        }
    }
}

OxStatus CAAudioConverter::QueueForEncoder(const void* pcm, int frames)
{
    const int room = m_av.swr_get_out_samples(m_pResampler, frames);
    if (room < 0)
        return kAudioConverterErr_UnspecifiedError;
    // The planes are reused and replaced only by larger ones. The capacity is zeroed first so that
    // a failed allocation is not mistaken for usable room.
    if (room > m_planeCapacity) {
        if (m_pPlanes)
            m_av.av_freep(&m_pPlanes[0]);
        m_av.av_freep(&m_pPlanes);
        m_planeCapacity = 0;
        if (m_av.av_samples_alloc_array_and_samples(&m_pPlanes, nullptr, m_pCodec->ch_layout.nb_channels, room,
                                               AV_SAMPLE_FMT_FLTP, 0) < 0)
            return kAudioConverterErr_UnspecifiedError;
        m_planeCapacity = room;
    }
    const uint8_t* in[1] = {static_cast<const uint8_t*>(pcm)};
    const int converted = m_av.swr_convert(m_pResampler, m_pPlanes, room, pcm ? in : nullptr, frames);
    if (converted < 0)
        return kAudioConverterErr_UnspecifiedError;
    if (converted > 0 && m_av.av_audio_fifo_write(m_pQueue, reinterpret_cast<void**>(m_pPlanes), converted) < converted)
        return kAudioConverterErr_UnspecifiedError;
    return 0;
}

OxStatus CAAudioConverter::SendEncoderFrame()
{
    // The encoder may still hold the previous frame's buffer, in which case a new one is allocated
    // by this count. It must therefore be the full size here, even if the frame before was short.
    m_pFrame->nb_samples = m_pCodec->frame_size;
    if (m_av.av_frame_make_writable(m_pFrame) < 0)
        return kAudioConverterErr_UnspecifiedError;
    const int frames = std::min(m_av.av_audio_fifo_size(m_pQueue), m_pCodec->frame_size);
    m_pFrame->nb_samples = frames;
    if (m_av.av_audio_fifo_read(m_pQueue, reinterpret_cast<void**>(m_pFrame->data), frames) < frames)
        return kAudioConverterErr_UnspecifiedError;
    // The timestamp is the number of samples sent before this frame. If 2500 samples are queued at
    // the end, with a frame size of 1024, the frames hold 1024, 1024 and 452 samples, each stamped
    // 1024 after the one before.
    m_pFrame->pts = m_nextPts;
    m_nextPts += frames;
    return m_av.avcodec_send_frame(m_pCodec, m_pFrame) < 0 ? kAudioConverterErr_UnspecifiedError : 0;
}
