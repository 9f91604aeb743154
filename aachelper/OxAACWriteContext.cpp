/*
 * Scans an AAC source into a table of frames, then copies a window of those frames to a file, to
 * memory or to the caller as bare frames, with a gain change or replaced by silence.
 * FindGainsOffsets fills m_records and m_positions, which share one index, the frame number.
 * InitAppendAACFileFragments ties a writer to a source context, writes the header and seeks; each
 * WriteNextFrame call then takes one frame through the filter chain, and CloseWriteContext ends
 * the output. Seeking and reading use the scan's table to find the same frames again. ADTS input
 * is read through its own frame reader, other input through the demuxer.
 */
#include "OxAACWriteContext.h"

#include "OxAacVolChange.h"
#include "OxAudioSpecificConfig.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace {
constexpr int kIoBufferSize = 32768;
// The write callback refuses a write that would bring the total up to this size, so the buffer
// holds at most 131071 muxed bytes.
constexpr int kMemoryBufferSize = 131072;
constexpr int64_t kMaxInitialRecords = 1 << 20;
// The order matters: the ADTS header comes off first, so that the gain step is given a bare AAC
// frame.
constexpr const char* kFilterList = "aac_adtstoasc,aac_volchange";
// How many bytes a writer reads from its source between two checks that the
// source is unchanged.
constexpr int64_t kCheckEveryBytes = 1 << 20;

// Raw frames of digital silence: one SCE, or one CPE, with no bands coded.
constexpr uint8_t kSilentMono[] = {0x00, 0xD0, 0x00, 0x07};
constexpr uint8_t kSilentStereo[] = {0x21, 0x19, 0x93, 0x40, 0x7C, 0xE1, 0xA0, 0x3E, 0x71, 0xC0};

// Packets that outlive their function, m_pPending and m_pUndelivered, are handed on with release()
// and freed with av_packet_free.
struct PacketDeleter {
    void operator()(AVPacket* pkt) const { av_packet_free(&pkt); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

// A plain end of file is logged as a warning, which the AV_LOG_ERROR level set in InitLibrary
// hides; other read failures show.
void LogReadEnd(int ret)
{
    if (ret == AVERROR_EOF) {
        av_log(nullptr, AV_LOG_WARNING, "ret:%s", "-EOF");
        return;
    }
    // The longest number, -2147483648, takes 11 characters and the terminator, so 16 bytes hold
    // every label.
    char label[16];
    if (ret == AVERROR(EINVAL))
        std::snprintf(label, sizeof(label), "-EINVAL");
    else if (ret == AVERROR(ENOMEM))
        std::snprintf(label, sizeof(label), "-ENOMEM");
    else if (ret == AVERROR(EIO))
        std::snprintf(label, sizeof(label), "-EIO");
    else
        std::snprintf(label, sizeof(label), "%2d", ret);
    av_log(nullptr, AV_LOG_ERROR, "ret:%s", label);
}

void LogFilterFailure(const OxBitstreamFilter& filter, int streamIndex, const AVStream* stream, int ret)
{
    av_log(nullptr, AV_LOG_ERROR, "%s failed for stream %d, codec %s", filter.Name(), streamIndex,
           stream ? avcodec_get_name(stream->codecpar->codec_id) : "copy");
    av_log(nullptr, AV_LOG_ERROR, "Error: %d", ret);
}

// Tests the channel count as ReadInputConfig settled it, so a one-channel stream that decodes to
// stereo counts as 2 here. A config refused here makes FindGainsOffsets return 0.
bool IsSupported(const OxMPEG4AudioConfig& config)
{
    return (config.object_type == 2 || config.object_type == 5) && (config.channels == 1 || config.channels == 2);
}

// The bytes 00 00 01 20 give 0x120, which is 288. More than 8 bytes would push the first ones out
// of the value.
uint64_t BigEndian(const uint8_t* b, int bytes)
{
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | b[i];
    return value;
}

// Where the media data boxes of an MPEG-4 file hold their bytes, cut at
// the end of the file: the top-level "mdat" boxes. Empty unless the boxes
// lead from the start of the file to its end.
std::vector<std::pair<int64_t, int64_t>> MediaData(int fd)
{
    std::vector<std::pair<int64_t, int64_t>> boxes;
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return boxes;
    const int64_t fileSize = st.st_size;
    int64_t pos = 0;
    while (pos < fileSize) {
        // Room for the longest box header: a 4-byte size, a 4-byte type and an optional 8-byte
        // size.
        uint8_t b[16];
        const int64_t got = OxAacSourceFile::ReadAt(fd, pos, b, sizeof(b));
        int64_t header = 8;
        // Fewer than 8 bytes leave the size at 0, which fails the header test below and ends the
        // walk with an empty list.
        uint64_t size = got >= 8 ? BigEndian(b, 4) : 0;
        // A size of 1 says that the real size is in the 8 bytes after the type.
        if (size == 1 && got >= 16) {
            header = 16;
            size = BigEndian(b + 8, 8);
        } else if (size == 0 && got >= 8) {
            // A size of 0 means that the box runs to the end of the file.
            size = static_cast<uint64_t>(fileSize - pos);
        }
        // A box smaller than its own header would leave the walk standing still or stepping into
        // the header. The empty list returned turns off the media data test in FindGainsOffsets.
        if (size < static_cast<uint64_t>(header))
            return {};
        // Compared as unsigned before the cast, so that a huge size cannot turn negative. In a
        // file of 1000 bytes, a box at 600 that claims 5000 ends at 1000.
        const int64_t end = size < static_cast<uint64_t>(fileSize - pos) ? pos + static_cast<int64_t>(size) : fileSize;
        if (std::memcmp(b + 4, "mdat", 4) == 0)
            boxes.emplace_back(pos + header, end);
        pos = end;
    }
    return boxes;
}
} // namespace

OxAACWriteContext::OxAACWriteContext() : m_memory(kMemoryBufferSize), m_chain(OxBitstreamFilterChain::AllocBitstreamFilters(kFilterList)) {}

OxAACWriteContext::~OxAACWriteContext()
{
    // The fill was given pointers to this object's vectors, so it has to stop before they are
    // destroyed.
    m_fill.Stop();
    av_packet_free(&m_pUndelivered);
    CloseOutput();
    CloseInput();
}

int OxAACWriteContext::InitLibrary()
{
    // Formats and codecs register themselves in current FFmpeg.
    av_log_set_level(AV_LOG_ERROR);
    return 1;
}

// Nothing to free: the array FindGainsOffsets hands out is the storage of m_records, which this
// object owns.
void OxAACWriteContext::FreeGainsOffsets(OxFindAacGainsBitrate_s*) {}

// ---------------------------------------------------------------- input side

int OxAACWriteContext::input_aac_open(const char* path, int fd)
{
    if (!m_pDemuxer) {
        if (!path || !*path) {
            av_log(nullptr, AV_LOG_ERROR, "input open: invalid input file or context\n");
            return -1;
        }
        // A source that is still open is used again. SeekToFrame relies on this when it rebuilds
        // the demuxer without passing a descriptor.
        int ret = m_source.IsOpen() ? 0 : m_source.Open(path, fd);
        if (ret >= 0) {
            m_pInputIo = m_source.NewIo();
            m_pDemuxer = m_pInputIo ? avformat_alloc_context() : nullptr;
            if (m_pDemuxer) {
                m_pDemuxer->pb = m_pInputIo;
                // Marks the I/O context as the caller's own: closing the demuxer leaves it alone,
                // and CloseInput frees it separately.
                m_pDemuxer->flags |= AVFMT_FLAG_CUSTOM_IO;
                // Frees the demuxer when it fails.
                ret = avformat_open_input(&m_pDemuxer, path, nullptr, nullptr);
            } else {
                ret = AVERROR(ENOMEM);
            }
        }
        if (ret < 0) {
            av_log(nullptr, AV_LOG_ERROR, "input open: cannot open %s\n", path);
            return ret;
        }
        ret = avformat_find_stream_info(m_pDemuxer, nullptr);
        if (ret < 0) {
            av_log(nullptr, AV_LOG_ERROR, "input open: %s: could not find codec parameters\n", path);
            return ret;
        }
    }
    const char* name = m_pDemuxer->url ? m_pDemuxer->url : "";
    if (m_pDemuxer->nb_streams == 0) {
        av_log(nullptr, AV_LOG_ERROR, "input open: %s: could not find first audio stream\n", name);
        return -1;
    }
    // The first AAC audio stream is taken. With video at 0 and AAC at 1 and 2, the index becomes
    // 1, and 0 and 2 are discarded.
    for (unsigned i = 0; i < m_pDemuxer->nb_streams; ++i) {
        const AVCodecParameters* par = m_pDemuxer->streams[i]->codecpar;
        if (m_inputStreamIndex < 0 && par->codec_type == AVMEDIA_TYPE_AUDIO && par->codec_id == AV_CODEC_ID_AAC) {
            m_inputStreamIndex = static_cast<int>(i);
            m_pInputStream = m_pDemuxer->streams[i];
        } else {
            // Cover art, chapters and other tracks are never read.
            m_pDemuxer->streams[i]->discard = AVDISCARD_ALL;
        }
    }
    if (!m_pInputStream) {
        av_log(nullptr, AV_LOG_ERROR, "input open: %s: could not find aac codec audio stream\n", name);
        return -1;
    }
    if (!m_pDecoder) {
        // Without a decoder the configuration comes from the headers alone.
        if (const AVCodec* codec = avcodec_find_decoder(m_pInputStream->codecpar->codec_id)) {
            // A decoder that cannot be set up is freed and its pointer set to null. Opening the
            // input still succeeds, and ReadInputConfig then does without decoding.
            m_pDecoder = avcodec_alloc_context3(codec);
            if (m_pDecoder && (avcodec_parameters_to_context(m_pDecoder, m_pInputStream->codecpar) < 0 ||
                               avcodec_open2(m_pDecoder, codec, nullptr) < 0))
                avcodec_free_context(&m_pDecoder);
        }
    }
    return 0;
}

// Frees the demuxer before the I/O context it reads through. m_source stays open, so that
// input_aac_open can build a new demuxer over the same file; resetting the index lets it choose
// the stream afresh.
void OxAACWriteContext::CloseInput()
{
    av_packet_free(&m_pPending);
    avcodec_free_context(&m_pDecoder);
    avformat_close_input(&m_pDemuxer);
    OxAacSourceFile::FreeIo(&m_pInputIo);
    m_pInputStream = nullptr;
    m_inputStreamIndex = -1;
}

// FFmpeg calls its demuxer for raw ADTS streams "aac"; containers such as MPEG-4 have other names.
bool OxAACWriteContext::IsAdtsInput() const
{
    return m_pDemuxer && std::strcmp(m_pDemuxer->iformat->name, "aac") == 0;
}

// Needs the packet as it was read, before the filter chain: without usable extradata the
// configuration comes from the ADTS header at the packet's start.
void OxAACWriteContext::ReadInputConfig(const AVPacket* first)
{
    OxMPEG4AudioConfig config{};
    const AVCodecParameters* par = m_pInputStream->codecpar;
    const bool parsed =
        (par->extradata_size > 0 &&
         OxAudioSpecificConfig::ParseAudioSpecificConfig(par->extradata, static_cast<size_t>(par->extradata_size), &config)) ||
        OxAudioSpecificConfig::ParseAdtsHeader(first->data, static_cast<size_t>(first->size), &config);
    if (parsed && m_pDecoder) {
        // Implicit SBR and PS only show in what the decoder makes of the first frame.
        AVFrame* frame = av_frame_alloc();
        if (frame && avcodec_send_packet(m_pDecoder, first) >= 0 && avcodec_receive_frame(m_pDecoder, frame) >= 0) {
            const int channels = frame->ch_layout.nb_channels;
            // A configuration of 22050 Hz whose first frame decodes at 44100 Hz has SBR that the
            // headers did not signal, so 44100 becomes the extended rate. Where sbr is already 1,
            // the parsed values stand.
            if (config.sbr != 1 && config.sample_rate > 0 && frame->sample_rate == 2 * config.sample_rate) {
                config.sbr = 1;
                config.ext_sample_rate = frame->sample_rate;
            }
            // One coded channel that decodes to two is parametric stereo.
            if (config.chan_config == 1 && channels == 2) {
                config.ps = 1;
                config.channels = 2;
            }
            // Channel configuration 0 names no count of its own, so the decoder's count is taken.
            if (config.chan_config == 0 && channels > 0)
                config.channels = channels;
        }
        av_frame_free(&frame);
    }
    // Counts samples at the core rate; output_aac_open doubles it when the extended rate is the
    // higher one.
    config.frame_length = 1024;
    config.file_type = 0;
    m_inputConfig = config;
}

void OxAACWriteContext::get_compare_type(OxMPEG4AudioConfig* config) const
{
    *config = m_inputConfig;
    config->frame_length = 1024;
    config->file_type = 0;
}

// Returns the number of frames kept, a negative error if the input cannot be opened, or 0 if the
// scan was cancelled or the format is refused. The array in records belongs to this object and is
// valid until the next scan or its destruction.
long long OxAACWriteContext::FindGainsOffsets(const char* path, OxFindAacGainsBitrate_s** records,
                                              OxMPEG4AudioConfig* config, int (*cancel)(void), bool background,
                                              int fd)
{
    // Has to come before the vectors are cleared below, because a running fill holds pointers to
    // them.
    m_fill.Stop();
    m_inputPath = path ? path : "";
    *records = nullptr;
    // The demuxer and the ADTS reader both work on the source's descriptor, so they go before the
    // source is closed.
    CloseInput();
    m_pAdts.reset();
    m_source.Close();
    m_records.clear();
    m_damagedPlaces.clear();
    m_positions.clear();
    m_fingerprints.clear();
    // The scan has a chain of its own; m_chain is the writer's and is bound in
    // InitAppendAACFileFragments.
    OxBitstreamFilterChain chain = OxBitstreamFilterChain::AllocBitstreamFilters(kFilterList);
    int ret = input_aac_open(path, fd);
    if (ret < 0)
        return ret;
    // If the fill cannot open the source, the scan reads every gain itself.
    background = background && m_fill.Open(m_source.Fd());
    // Stands only until the first frame is read, when get_compare_type sets it to 0.
    config->file_type = 1;
    // The container's frame count is only a hint: a broken file may declare
    // billions, so the first allocation is capped and the array grows as read.
    const int64_t declared = m_pInputStream->nb_frames;
    // A declared 5,000,000 frames reserves 1,048,576 records, and a count of 0 reserves 1024.
    m_records.reserve(static_cast<size_t>(declared > 0 ? std::min<int64_t>(declared, kMaxInitialRecords) : 1024));
    m_positions.reserve(m_records.capacity());

    // ADTS frames are found here rather than by the demuxer.
    std::vector<std::pair<int64_t, int64_t>> mediaData;
    if (IsAdtsInput())
        m_pAdts = std::make_unique<OxAdtsFrameReader>(m_source.Fd());
    else
        mediaData = MediaData(m_source.Fd());
    // A packet the end of the file cuts short, or that runs out of the
    // media data into other boxes, is no whole frame.
    const auto cutShort = [&mediaData](const AVPacket& packet) {
        if (packet.flags & AV_PKT_FLAG_CORRUPT)
            return true;
        // With a box from 48 to 1000, a packet of 20 bytes at 990 would end at 1010 and is cut
        // short. A packet without a position, or a file without a usable box list, passes.
        return packet.pos >= 0 && !mediaData.empty()
            && std::none_of(mediaData.begin(), mediaData.end(), [&packet](const std::pair<int64_t, int64_t>& box) {
                   return packet.pos >= box.first && packet.pos + packet.size <= box.second;
               });
    };
    PacketPtr pkt(av_packet_alloc());
    int64_t total = 0;
    unsigned skipped = 0;
    int64_t skippedBytes = 0;
    int failedReads = 0;
    bool cancelled = false;
    // A first look reads only the first channel's gain; the fill does the rest.
    bool firstLook = false;
    for (;;) {
        if (m_pAdts) {
            OxAdtsFrameReader::Frame frame{};
            const OxAdtsFrameReader::Result next = m_pAdts->Next(&frame);
            // Every ADTS header names its own rate and channels; a stream
            // that changes them ends here rather than be relabelled.
            if (next == OxAdtsFrameReader::kNewFormat && !m_records.empty())
                m_records.back().flags |= OX_AAC_FRAME_STREAM_CHANGES;
            if (next != OxAdtsFrameReader::kFrame) {
                // At the end of the data this adds the bytes passed over behind the last frame.
                // They are reported after the loop, as no further record will carry them.
                if (next == OxAdtsFrameReader::kEnd)
                    skippedBytes += frame.skipped;
                ret = AVERROR_EOF;
                break;
            }
            if (!m_pAdts->Read(frame.pos, frame.size, pkt.get())) {
                ret = AVERROR(EIO);
                break;
            }
            pkt->stream_index = m_inputStreamIndex;
            skippedBytes += frame.skipped;
        } else {
            ret = av_read_frame(m_pDemuxer, pkt.get());
            if (ret < 0) {
                // Damaged data: the demuxer has stepped past it; go on while it
                // still moves through the file.
                if (ret != AVERROR_EOF && ret != AVERROR_EXIT && !avio_feof(m_pDemuxer->pb) && ++failedReads < 1000) {
                    ++skipped;
                    continue;
                }
                break;
            }
            failedReads = 0;
            if (pkt->stream_index != m_inputStreamIndex) {
                av_packet_unref(pkt.get());
                continue;
            }
            // Its bytes are damaged data, named as such.
            if (pkt->size > 0 && cutShort(*pkt)) {
                skippedBytes += pkt->size;
                av_packet_unref(pkt.get());
                continue;
            }
            // An empty packet has no bytes to report as damaged, so it raises just the skipped
            // count.
            if (pkt->size <= 0) {
                ++skipped;
                av_packet_unref(pkt.get());
                continue;
            }
        }
        // Position and size are noted before the filters run, since these may change the packet.
        // ReadSourcePacket gets the size of an ADTS frame back from these totals and needs the
        // size as it is in the file.
        const FramePosition position{pkt->pos, pkt->dts};
        const int streamIndex = pkt->stream_index;
        const int size = pkt->size;
        // Runs again for the next packet as long as no frame has been kept, for example when the
        // first one was damaged. A refused format leaves through the cancelled path, so the result
        // is 0.
        if (m_records.empty()) {
            ReadInputConfig(pkt.get());
            get_compare_type(config);
            if (!IsSupported(*config) || chain.Bind(m_pInputStream, m_inputConfig) < 0) {
                cancelled = true;
                break;
            }
            // With a single coded channel the first channel's gain is the only one, so a second
            // pass would find nothing more.
            firstLook = background && OxAudioSpecificConfig::CoreChannels(m_inputConfig) > 1
                && m_fill.Bind(m_pInputStream, m_inputConfig) >= 0;
        }
        // Taken from the bytes as read, before the filters can change them.
        const uint32_t fingerprint = firstLook ? OxAacGainFill::Fingerprint(pkt->data, pkt->size) : 0;
        bool damaged = false;
        uint8_t flags = 0;
        int16_t level = 0;
        for (const auto& filter : chain.Filters()) {
            // The scan runs the filters in mode 1; WriteNextFrame runs them in mode 2.
            set_vol_initial(1, filter.get());
            // The fill finds a frame by its position; one without is read in full now.
            set_vol_first_channel_only(firstLook && position.pos >= 0, filter.get());
            const int fret = filter->Filter(pkt.get());
            // A result of 0 is how this loop recognises the gain step. A failure there only sets a
            // flag on the frame, while a failure in another filter drops the frame.
            const bool gainStep = get_vol_initial(&level, filter.get()) == 0;
            if (fret < 0 && !gainStep) {
                LogFilterFailure(*filter, streamIndex, m_pInputStream, fret);
                damaged = true;
                break;
            }
            // A frame the gain step cannot read is kept as it is.
            if (fret < 0) {
                flags |= OX_AAC_FRAME_GAIN_UNKNOWN;
                level = 0;
            }
        }
        av_packet_unref(pkt.get());
        // A dropped frame gets no record and adds nothing to total. It is counted on the next
        // frame kept, and skippedBytes waits for that frame as well.
        if (damaged) {
            ++skipped;
            continue;
        }
        total += size;
        // Comes before the record is added, so the place carries the number of the frame behind
        // the damage: 300 bad bytes after frames 0 to 4 give {5, 300}.
        if (skippedBytes > 0)
            m_damagedPlaces.push_back(OxAacDamagedPlace_s{static_cast<int64_t>(m_records.size()), skippedBytes});
        // Frames of 300 and 310 bytes get the end offsets 300 and 610. The gain is stored as its
        // low byte, so -1 becomes 255, and the skipped count stops at 65535.
        m_records.push_back(OxFindAacGainsBitrate_s{static_cast<uint8_t>(level & 0xff), flags,
                                                    static_cast<uint16_t>(std::min(skipped, 0xffffu)), total});
        // Added in step with m_records, because later lookups use one index for both. The
        // fingerprints keep step too, since firstLook is settled before the first record is added.
        m_positions.push_back(position);
        if (firstLook)
            m_fingerprints.push_back(fingerprint);
        skipped = 0;
        skippedBytes = 0;
        // Asked once per 100 frames kept.
        if (cancel && m_records.size() % 100 == 0 && cancel()) {
            cancelled = true;
            break;
        }
    }
    if (!cancelled)
        LogReadEnd(ret);
    // Damaged data behind the last frame too.
    if (!cancelled && !m_records.empty() && skippedBytes > 0)
        m_damagedPlaces.push_back(OxAacDamagedPlace_s{static_cast<int64_t>(m_records.size()), skippedBytes});
    if (firstLook && !cancelled) {
        // From here on the fill holds pointers to these three vectors, so they may not be cleared
        // or resized before it has been stopped.
        m_fill.Start(&m_records, &m_positions, &m_fingerprints,
                     [path = m_inputPath](int fd, std::vector<OxFindAacGainsBitrate_s>& full, int (*stop)(void)) {
                         // A full scan in a context of its own, which leaves this object's input
                         // alone. It passes false for background, so it does not start a fill in
                         // turn.
                         OxAACWriteContext walk;
                         OxFindAacGainsBitrate_s* records = nullptr;
                         OxMPEG4AudioConfig config{};
                         const long long count =
                             walk.FindGainsOffsets(path.c_str(), &records, &config, stop, false, fd);
                         // Copied out here because records points into walk, which is destroyed
                         // when the lambda returns.
                         if (count > 0)
                             full.assign(records, records + count);
                         return count > 0;
                     });
    } else {
        // Gives up a fill that was opened above but has nothing to do, or whose scan was
        // cancelled.
        m_fill.Stop();
    }
    *records = m_records.data();
    return cancelled ? 0 : static_cast<long long>(m_records.size());
}

// Gives 1 for a changed source, 0 for an unchanged one and -1 if none is open. ReadUnchanged stops
// only on 1, so a source that is not open passes.
int OxAACWriteContext::SourceChanged() const
{
    if (!m_source.IsOpen())
        return -1;
    return m_source.Unchanged() ? 0 : 1;
}

bool OxAACWriteContext::ReadUnchanged(int bytes)
{
    // The bytes of a file written over since its scan are not the frames
    // the scan found. A check costs a system call: one is made for the
    // first frame of a window and then one a megabyte.
    if (m_uncheckedBytesLeft <= 0) {
        if (SourceChanged() == 1)
            return false;
        m_uncheckedBytesLeft = kCheckEveryBytes;
    }
    // With frames of 400 bytes the count falls to -224 after 2622 frames, and the next frame
    // brings a new check. InitAppendAACFileFragments sets it to 0 so that a window starts with
    // one.
    m_uncheckedBytesLeft -= bytes;
    return true;
}

void OxAACWriteContext::WaitForGains()
{
    m_fill.Wait();
}

// Tells whether a packet is the frame that the scan stored under this number. Numbers outside the
// table are accepted, so a source that was not scanned can still be read. For ADTS the position
// alone decides.
bool OxAACWriteContext::IsRecordedFrame(const AVPacket* pkt, long long index) const
{
    if (index < 0 || index >= static_cast<long long>(m_positions.size()))
        return true;
    const FramePosition& frame = m_positions[static_cast<size_t>(index)];
    return pkt->pos == frame.pos && (IsAdtsInput() || pkt->dts == frame.dts);
}

// A number outside the table counts as known, so its gain change is applied. WriteNextFrame waits
// for the fill before it asks.
bool OxAACWriteContext::GainUnknown(long long index) const
{
    return index >= 0 && index < static_cast<long long>(m_records.size())
        && (m_records[static_cast<size_t>(index)].flags & OX_AAC_FRAME_GAIN_UNKNOWN);
}

// Delivers the next packet of the chosen stream: for ADTS from the scan's table, otherwise first
// the packet that ReadUntil set aside and then from the demuxer.
int OxAACWriteContext::ReadSourcePacket(AVPacket* pkt)
{
    if (m_pAdts) {
        // The scan's frames, where it found them.
        const long long index = m_nextAdtsFrame;
        if (index < 0 || index >= static_cast<long long>(m_records.size()))
            return AVERROR_EOF;
        // With end offsets 300 and 610, frame 1 is 310 bytes long; frame 0 starts from 0.
        const int64_t end = m_records[static_cast<size_t>(index)].end_offset;
        const int64_t start = index > 0 ? m_records[static_cast<size_t>(index - 1)].end_offset : 0;
        if (!m_pAdts->Read(m_positions[static_cast<size_t>(index)].pos, static_cast<int>(end - start), pkt))
            return AVERROR(EIO);
        pkt->stream_index = m_inputStreamIndex;
        ++m_nextAdtsFrame;
        return 0;
    }
    // This is the frame that SeekToFrame looked for. The demuxer has already moved past it, so it
    // would be lost if it did not go out first.
    if (m_pPending) {
        av_packet_move_ref(pkt, m_pPending);
        av_packet_free(&m_pPending);
        return 0;
    }
    int failedReads = 0;
    for (;;) {
        const int ret = av_read_frame(m_pDemuxer, pkt);
        // The same limits as in the scan, so that the same damage is stepped over.
        if (ret < 0 && ret != AVERROR_EOF && ret != AVERROR_EXIT && !avio_feof(m_pDemuxer->pb)
            && ++failedReads < 1000)
            continue;
        if (ret < 0 || pkt->stream_index == m_inputStreamIndex)
            return ret;
        av_packet_unref(pkt);
    }
}

bool OxAACWriteContext::SeekTo(const FramePosition& position)
{
    // Equal lower and upper bounds ask for exactly this byte.
    if (IsAdtsInput())
        return avformat_seek_file(m_pDemuxer, m_inputStreamIndex, position.pos, position.pos, position.pos,
                                  AVSEEK_FLAG_BYTE) >= 0;
    // The target is also the upper bound, so the seek may land before the frame but not behind it;
    // ReadUntil covers the rest. A frame without a timestamp cannot be sought this way.
    return position.dts != AV_NOPTS_VALUE &&
           avformat_seek_file(m_pDemuxer, m_inputStreamIndex, INT64_MIN, position.dts, position.dts, 0) >= 0;
}

bool OxAACWriteContext::ReadUntil(const FramePosition& target)
{
    // ADTS timestamps restart after a byte seek; the byte position is enough there.
    const bool adts = IsAdtsInput();
    PacketPtr pkt(av_packet_alloc());
    while (av_read_frame(m_pDemuxer, pkt.get()) >= 0) {
        if (pkt->stream_index != m_inputStreamIndex) {
            av_packet_unref(pkt.get());
            continue;
        }
        if (pkt->pos == target.pos && (adts || pkt->dts == target.dts)) {
            // The context owns the packet now, until ReadSourcePacket moves it out or SeekToFrame
            // or CloseInput frees it.
            m_pPending = pkt.release();
            return true;
        }
        // Once a packet lies behind the target, reading stops rather than run through the rest of
        // the file.
        const bool past = adts ? pkt->pos > target.pos : pkt->dts > target.dts;
        av_packet_unref(pkt.get());
        if (past)
            break;
    }
    return false;
}

// On true, the next ReadSourcePacket call gives the frame numbered start. On false, the caller
// leaves its count at 0 and WriteNextFrame counts its way to the window.
bool OxAACWriteContext::SeekToFrame(long long start)
{
    // A packet set aside by an earlier seek would otherwise come out ahead of the new target.
    av_packet_free(&m_pPending);
    if (m_positions.empty())
        return false;
    start = std::max(start, 0LL);
    if (m_pAdts) {
        const bool inside = start < static_cast<long long>(m_positions.size());
        // With 200 frames, a start of 500 goes back to frame 0 and returns false.
        m_nextAdtsFrame = inside ? start : 0;
        return inside;
    }
    if (start < static_cast<long long>(m_positions.size())) {
        const FramePosition& target = m_positions[static_cast<size_t>(start)];
        if (SeekTo(target) && ReadUntil(target))
            return true;
        // The seek landed behind the frame: read on from the first one.
        if (start > 0 && SeekTo(m_positions[0]) && ReadUntil(target))
            return true;
    }
    // Leave the input at its start, so that counting frames still works: a
    // container whose timestamps do not tell the frames apart cannot seek
    // back to its first one, so the demuxer is opened again over the file.
    CloseInput();
    // The source is still open and is used again. If this fails, m_pInputStream stays null, and
    // WriteNextFrame returns -1 for a scanned source.
    input_aac_open(m_inputPath.c_str());
    return false;
}

// --------------------------------------------------------------- output side

bool OxAACWriteContext::CreateCustomIo()
{
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    if (!buffer)
        return false;
    m_pCustomIo = avio_alloc_context(buffer, kIoBufferSize, 1, this, nullptr, aac_context_write_packet, aac_context_seek);
    if (!m_pCustomIo) {
        // Until the I/O context exists nothing else owns the buffer. Afterwards it is freed
        // through the context in CloseOutput, since FFmpeg may have replaced it.
        av_free(buffer);
        return false;
    }
    // Tells the muxer that it cannot go back and patch bytes already written.
    m_pCustomIo->seekable = 0;
    return true;
}

int OxAACWriteContext::aac_context_write_packet(void* opaque, uint8_t* buf, int size)
{
    auto* self = static_cast<OxAACWriteContext*>(opaque);
    // With 131000 bytes held, 71 more fit and 72 are refused. The -1 ends up in the I/O context's
    // error, where WriteOutputPacket finds it.
    if (self->m_memory.empty() || size < 0 || self->m_memoryUsed + size >= kMemoryBufferSize)
        return -1;
    std::memcpy(self->m_memory.data() + self->m_memoryUsed, buf, static_cast<size_t>(size));
    self->m_memoryUsed += size;
    return size;
}

int64_t OxAACWriteContext::aac_context_seek(void*, int64_t, int)
{
    return -1;
}

// A muxer that already exists is kept. Failures after it has been allocated leave it in place, and
// InitAppendAACFileFragments clears it with CloseOutput.
int OxAACWriteContext::output_aac_open(const std::string& path)
{
    if (m_pMuxer)
        return 0;
    if (path.empty() && !m_pCustomIo) {
        av_log(nullptr, AV_LOG_ERROR, "output_aac_open: invalid output file or context\n");
        return -1;
    }
    // An empty path means memory output; the made-up name selects the format by its extension.
    const AVOutputFormat* format = av_guess_format(nullptr, path.empty() ? "out.aac" : path.c_str(), nullptr);
    if (!format) {
        av_log(nullptr, AV_LOG_ERROR, "Could not deduce output format from file extension: using AAC (ipod).\n");
        format = av_guess_format("ipod", nullptr, nullptr);
        if (!format) {
            av_log(nullptr, AV_LOG_ERROR, "Could not find a suitable AAC output format\n");
            return -1;
        }
    }
    m_pMuxer = avformat_alloc_context();
    if (!m_pMuxer) {
        av_log(nullptr, AV_LOG_ERROR, "Output context memory allocation error\n");
        return -1;
    }
    m_pMuxer->oformat = format;
    if (m_pCustomIo) {
        m_pMuxer->pb = m_pCustomIo;
        m_pMuxer->flags |= AVFMT_FLAG_CUSTOM_IO;
    }
    m_pMuxer->url = av_strdup(path.substr(0, 1024).c_str());
    if (format->audio_codec != AV_CODEC_ID_NONE) {
        // The encoder is looked up but not opened: frames are copied, not encoded again.
        if (!avcodec_find_encoder(format->audio_codec)) {
            av_log(nullptr, AV_LOG_ERROR, "output codec not found\n");
            return -1;
        }
        AVStream* stream = avformat_new_stream(m_pMuxer, nullptr);
        if (!stream) {
            av_log(nullptr, AV_LOG_ERROR, "output could not allocate stream\n");
            return -1;
        }
        if (!m_pConfig) {
            av_log(nullptr, AV_LOG_ERROR, "output could not find input aac type\n");
            return -1;
        }
        // For a core rate of 22050 and an extended rate of 44100, the stream gets 44100 Hz and
        // 2048 samples a frame. That lasts as long as 1024 samples at 22050, about 46 ms.
        const bool extended = m_pConfig->ext_sample_rate > m_pConfig->sample_rate;
        const int rate = extended ? m_pConfig->ext_sample_rate : m_pConfig->sample_rate;
        AVCodecParameters* par = stream->codecpar;
        par->codec_type = AVMEDIA_TYPE_AUDIO;
        par->codec_id = AV_CODEC_ID_AAC;
        par->format = AV_SAMPLE_FMT_FLTP;
        par->bit_rate = 0;
        par->sample_rate = rate;
        av_channel_layout_default(&par->ch_layout, m_pConfig->channels);
        par->frame_size = m_pConfig->frame_length * (extended ? 2 : 1);
        stream->time_base = AVRational{1, rate > 0 ? rate : 1};
    }
    if (!(format->flags & AVFMT_NOFILE) && !m_pCustomIo) {
        if (avio_open(&m_pMuxer->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
            av_log(nullptr, AV_LOG_ERROR, "Could not open output '%s'\n", path.c_str());
            return -1;
        }
    }
    return 0;
}

// Drops the output without a trailer, so it also serves after a setup that failed halfway;
// CloseWriteContext writes the trailer first.
void OxAACWriteContext::CloseOutput()
{
    if (m_pMuxer) {
        // avformat_free_context does not close the file, so that is done here. The custom I/O
        // context is freed further down, after the muxer that uses it.
        if (!(m_pMuxer->oformat->flags & AVFMT_NOFILE) && !m_pCustomIo)
            avio_closep(&m_pMuxer->pb);
        avformat_free_context(m_pMuxer);
        m_pMuxer = nullptr;
    }
    m_pOutputStream = nullptr;
    m_headerWritten = false;
    if (m_pCustomIo) {
        av_freep(&m_pCustomIo->buffer);
        avio_context_free(&m_pCustomIo);
    }
    m_memoryUsed = 0;
}

// May be called again on an open output to append another window: muxer and header are kept and
// m_runningTimestamp runs on, so the new frames follow in time. A null source means this object.
// The config pointer is kept, not copied, so it has to outlive the writing.
bool OxAACWriteContext::InitAppendAACFileFragments(OxAACWriteContext* source, const char* path, long long start,
                                                   long long count, int raw, OxMPEG4AudioConfig* config)
{
    OxAACWriteContext* src = source ? source : this;
    m_pSource = src;
    m_windowStart = start;
    m_windowCount = count;
    m_outputPath = path ? path : "";
    m_pConfig = config;

    // A writer whose output cannot be set up is closed again, never left half open.
    if (!m_pMuxer) {
        if (m_outputPath.empty() && !m_pCustomIo && !CreateCustomIo()) {
            CloseOutput();
            return false;
        }
        if (output_aac_open(m_outputPath) < 0) {
            CloseOutput();
            return false;
        }
    }
    m_pOutputStream = m_pMuxer->nb_streams > 0 ? m_pMuxer->streams[0] : nullptr;
    if (!m_pOutputStream) {
        av_log(nullptr, AV_LOG_ERROR, "Could not append audio input file to output(2): '%s'\n", src->m_inputPath.c_str());
        CloseOutput();
        return false;
    }
    if (!m_headerWritten) {
        AVCodecParameters* par = m_pOutputStream->codecpar;
        // Filled before avformat_write_header, because the muxer takes the decoder configuration
        // from here. FFmpeg expects zeroed padding behind it, which av_mallocz gives.
        av_freep(&par->extradata);
        par->extradata = static_cast<uint8_t*>(av_mallocz(18 + AV_INPUT_BUFFER_PADDING_SIZE));
        par->extradata_size = par->extradata ? 2 : 0;
        if (par->extradata)
            OxAudioSpecificConfig::ox_put_audio_specific_config(*m_pConfig, par->extradata);
        if (avformat_write_header(m_pMuxer, nullptr) < 0) {
            av_log(nullptr, AV_LOG_ERROR, "Could not write header for output file: '%s'\n", m_outputPath.c_str());
            CloseOutput();
            return false;
        }
        m_headerWritten = true;
    }
    if (count == -1) {
        // The scan knows the real frame count; ADTS declares none.
        const long long frames = !src->m_records.empty() ? static_cast<long long>(src->m_records.size())
                                 : src->m_pInputStream ? src->m_pInputStream->nb_frames : 0;
        // With 1000 frames and a start of 400, the window is 600 frames. Without an input stream
        // there is no end to count to, so -1 stays and is refused below, as is a start at or
        // behind the end.
        count = src->m_pInputStream ? frames - start : -1;
    }
    m_windowCount = count;
    if (count <= 0) {
        av_log(nullptr, AV_LOG_FATAL, "append_aac_file_fragments() invalid argument calculated num_frames = %lld\n", count);
        return false;
    }
    m_raw = raw != 0;
    m_position = 0;
    av_packet_free(&m_pUndelivered);
    // A source without an input stream is valid here: WriteNextFrame then produces silence.
    if (!src->m_pInputStream)
        return true;
    if (m_chain.Bind(src->m_pInputStream, src->m_inputConfig) < 0)
        return false;
    // Forces a check of the source before the first frame of this window is used.
    src->m_uncheckedBytesLeft = 0;
    if (src->SeekToFrame(start))
        m_position = start;
    return true;
}

// 2048 when the output runs at the extended rate, as output_aac_open doubled the frame size; 1024
// where no size is known.
int OxAACWriteContext::FrameSamples() const
{
    if (m_pOutputStream && m_pOutputStream->codecpar->frame_size > 0)
        return m_pOutputStream->codecpar->frame_size;
    return 1024;
}

int OxAACWriteContext::WriteOutputPacket(AVPacket* pkt)
{
    const AVRational samples{1, m_pOutputStream->codecpar->sample_rate > 0 ? m_pOutputStream->codecpar->sample_rate : 1};
    pkt->stream_index = 0;
    // The muxer may have chosen another time base when the header was written. Sample 2048 at
    // 44100 Hz becomes 46 in a base of 1/1000. Each stamp comes from the running sample count, so
    // rounding does not add up.
    pkt->pts = pkt->dts = av_rescale_q(m_runningTimestamp, samples, m_pOutputStream->time_base);
    // A duration, so that the muxer keeps the last frame's length too.
    pkt->duration = av_rescale_q(FrameSamples(), samples, m_pOutputStream->time_base);
    int ret = av_write_frame(m_pMuxer, pkt);
    // Pushes the bytes into m_memory now, so that CopyOutMemory finds the whole frame.
    if (ret >= 0 && m_pCustomIo)
        avio_flush(m_pCustomIo);
    // Output is buffered, so a failed write may show in the I/O context's error and not in the
    // return value.
    if (ret < 0 || (m_pMuxer->pb && m_pMuxer->pb->error < 0)) {
        av_log(nullptr, AV_LOG_ERROR, "Error while writing audio frame\n");
        return -1;
    }
    return 0;
}

void OxAACWriteContext::CopyOutMemory(unsigned char* out, int outSize, int* outLength)
{
    // The buffer has to be larger than the data: 400 bytes need at least 401. If it is not, the
    // bytes stay in m_memory and outLength keeps the 0 that the callers set.
    if (!out || m_memoryUsed <= 0 || m_memoryUsed >= outSize)
        return;
    std::memcpy(out, m_memory.data(), static_cast<size_t>(m_memoryUsed));
    if (outLength)
        *outLength = m_memoryUsed;
    m_memoryUsed = 0;
}

// Returns 1 for a frame delivered, OXLIBAV_BUFFER_TOO_SMALL when a raw frame has to be fetched
// again, and another negative value on failure or at the end of the source.
int OxAACWriteContext::WriteNextFrame(int gainChange, int makeSilent, unsigned char* out, int outSize, int* outLength)
{
    if (outLength)
        *outLength = 0;
    // The last raw frame did not fit. It is offered again before anything is read, and the gain
    // and silence arguments of this call have no effect on it.
    if (m_pUndelivered)
        return DeliverRaw(out, outSize, outLength);
    OxAACWriteContext* src = m_pSource ? m_pSource : this;
    PacketPtr pkt(av_packet_alloc());
    if (!pkt)
        return -1;
    // A scanned source that can no longer be read fails rather than go silent.
    if (!src->m_pInputStream && !src->m_records.empty())
        return -1;
    bool silent = makeSilent != 0 || !src->m_pInputStream;
    if (src->m_pInputStream) {
        for (;;) {
            const int ret = src->ReadSourcePacket(pkt.get());
            if (ret < 0) {
                LogReadEnd(ret);
                return ret;
            }
            if (!src->ReadUnchanged(pkt->size)) {
                av_log(nullptr, AV_LOG_ERROR, "input %s was changed after it was opened\n", src->m_inputPath.c_str());
                return -1;
            }
            // Data the scan passed over as damaged is passed over again.
            if (!src->IsRecordedFrame(pkt.get(), m_position)) {
                av_packet_unref(pkt.get());
                continue;
            }
            // A window of 600 from 400 takes frames 400 to 999. Earlier frames are counted and
            // dropped; behind the window, reading goes on until the source ends and its error is
            // returned.
            if (m_position >= m_windowStart && m_position < m_windowStart + m_windowCount)
                break;
            av_packet_unref(pkt.get());
            ++m_position;
        }
        const int streamIndex = pkt->stream_index;
        // A frame whose gain cannot be read is copied as it is: the scan
        // reads a frame only up to its gains, so the gain step may be the
        // first to meet damage further on, and leaves the frame untouched.
        if (gainChange != 0)
            src->WaitForGains();
        // Both a gain change of 0 and a frame of unknown gain send 0 to the filter.
        const int16_t delta = gainChange == 0 || src->GainUnknown(m_position) ? 0 : static_cast<int16_t>(gainChange);
        for (const auto& filter : m_chain.Filters()) {
            set_volchange_delta(delta, filter.get());
            set_vol_initial(2, filter.get());
            const int ret = filter->Filter(pkt.get());
            const bool gainStep = std::strcmp(filter->Name(), OxAacVolChange::kName) == 0;
            // Only invalid data reported by the gain step lets the frame pass; every other failure
            // ends the call.
            if (ret < 0 && !(gainStep && ret == AVERROR_INVALIDDATA)) {
                LogFilterFailure(*filter, streamIndex, src->m_pInputStream, ret);
                return -1;
            }
        }
    }
    // The source frame has been read even if silence replaces it, which keeps the source and
    // m_position in step.
    if (silent) {
        if (!m_pConfig)
            return -1;
        // A parametric-stereo stream codes one channel: its silence is mono.
        const bool mono = OxAudioSpecificConfig::CoreChannels(*m_pConfig) == 1;
        const uint8_t* frame = mono ? kSilentMono : kSilentStereo;
        const int size = mono ? sizeof(kSilentMono) : sizeof(kSilentStereo);
        av_packet_unref(pkt.get());
        if (av_new_packet(pkt.get(), size) < 0)
            return -1;
        std::memcpy(pkt->data, frame, static_cast<size_t>(size));
    }
    // Side data from the source or the filters does not go to the output.
    av_packet_free_side_data(pkt.get());
    pkt->flags = AV_PKT_FLAG_KEY;

    // Raw output bypasses the muxer. The frame is counted before delivery, so a retry after a
    // buffer that was too small does not count it twice.
    if (m_raw && out) {
        m_runningTimestamp += FrameSamples();
        ++m_position;
        m_pUndelivered = pkt.release();
        return DeliverRaw(out, outSize, outLength);
    }
    if (!m_pMuxer || !m_headerWritten)
        return -1;
    return WriteCountedPacket(pkt.get(), out, outSize, outLength);
}

// Reports the size even when the frame does not fit: 500 bytes with room for 400 sets outLength to
// 500 and keeps the frame, and a second call with room for 500 gets it.
int OxAACWriteContext::DeliverRaw(unsigned char* out, int outSize, int* outLength)
{
    if (outLength)
        *outLength = m_pUndelivered->size;
    if (m_pUndelivered->size > outSize)
        return OXLIBAV_BUFFER_TOO_SMALL;
    std::memcpy(out, m_pUndelivered->data, static_cast<size_t>(m_pUndelivered->size));
    av_packet_free(&m_pUndelivered);
    return 1;
}

int OxAACWriteContext::WriteCountedPacket(AVPacket* pkt, unsigned char* out, int outSize, int* outLength)
{
    const int ret = WriteOutputPacket(pkt);
    // Time moves on even if the write failed, while m_position counts just the frames written.
    m_runningTimestamp += FrameSamples();
    if (ret < 0)
        return -1;
    ++m_position;
    if (!m_raw)
        CopyOutMemory(out, outSize, outLength);
    return 1;
}

// Writes a frame the caller supplies, unfiltered and with no gain change. It is copied, so the
// caller keeps its buffer. The header must have been written by InitAppendAACFileFragments.
int OxAACWriteContext::WriteFrame(const unsigned char* frame, int length, unsigned char* out, int outSize,
                                  int* outLength)
{
    if (outLength)
        *outLength = 0;
    if (!m_pMuxer || !m_headerWritten || !frame || length <= 0)
        return -1;
    PacketPtr pkt(av_packet_alloc());
    if (!pkt || av_new_packet(pkt.get(), length) < 0)
        return -1;
    std::memcpy(pkt->data, frame, static_cast<size_t>(length));
    pkt->flags = AV_PKT_FLAG_KEY;
    return WriteCountedPacket(pkt.get(), out, outSize, outLength);
}

int OxAACWriteContext::CloseWriteContext()
{
    // The only place that sets the time back to 0, so without this call a later output would start
    // where the last one ended.
    m_runningTimestamp = 0;
    if (!m_pMuxer)
        return 0;
    int result = 0;
    // Memory output gets no trailer; its bytes went out with the frames.
    if (m_headerWritten && !m_pCustomIo && av_write_trailer(m_pMuxer) < 0) {
        av_log(nullptr, AV_LOG_ERROR, "cannot av_write_trailer() %s\n", m_pMuxer->url ? m_pMuxer->url : "");
        result = -1;
    }
    if (!(m_pMuxer->oformat->flags & AVFMT_NOFILE) && m_pMuxer->pb) {
        // Buffered bytes may fail only now, when they are written, so the error is read after the
        // flush, and closing the file is checked as well.
        avio_flush(m_pMuxer->pb);
        if (m_pMuxer->pb->error < 0)
            result = -1;
        if (!m_pCustomIo && avio_closep(&m_pMuxer->pb) < 0)
            result = -1;
    }
    CloseOutput();
    return result;
}
