#include "OxMP3FrameRepacker.h"

#include "OxFilePath.h"
#include "OxAssert.h"
#include "OxMP3FrameSizeInfo.h"
#include "OxMP3FramesItem.h"
#include "OxScanNotice.h"
#include "oxmp3_framerepacker.h"
#include "oxmp3_get_main_data_size.h"
#include "oxs_tmp3dec_file.h"
#include "pvmp3_decode_header.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kInputBufferSize = 131072;

// Serves the bytes of one frame after another from one reused buffer that is
// refilled by large reads, so the scan costs one seek and one read per
// buffer rather than per frame.
class FrameInput
{
public:
    explicit FrameInput(QIODevice& file)
        : m_file(file)
        , m_buffer(kInputBufferSize)
    {
    }

    // Points at the bytes from offset on and gives how many of at most
    // `length` (no more than the buffer) the file holds there; -1 when the
    // seek failed.
    int32_t Load(qint64 offset, int32_t length, uint8_t** bytes)
    {
        if (offset < m_start || offset + length > m_start + m_size) {
            if (!m_file.seek(offset))
                return -1;
            const qint64 got = m_file.read(reinterpret_cast<char*>(m_buffer.data()), kInputBufferSize);
            m_start = offset;
            m_size = got > 0 ? static_cast<int32_t>(got) : 0;
        }
        *bytes = m_buffer.data() + (offset - m_start);
        return static_cast<int32_t>(std::min<qint64>(length, m_start + m_size - offset));
    }

private:
    QIODevice& m_file;
    std::vector<uint8_t> m_buffer;
    qint64 m_start = 0;
    int32_t m_size = 0;
};

// Whether frames of the stream could fill a gap of that many bytes: frames
// as long as those seen so far, or of any bit rate in a stream whose bit
// rate varies.
bool wholeFramesFit(const OxMP3FrameSizeInfo& format, qint64 shortest, qint64 longest, qint64 gap)
{
    if (format.m_bVariableBitrate) {
        shortest = oxmp3_frame_length(format.m_version, format.m_samplingIndex, 1, 0);
        longest = oxmp3_frame_length(format.m_version, format.m_samplingIndex, 14, 1);
    }
    // Some count of frames n with n * shortest <= gap <= n * longest.
    return (gap + longest - 1) / longest <= gap / shortest;
}

// Longer than any MPEG audio frame.
constexpr int32_t kLongestFrame = 4096;
// Frames in a row that make a change of format real.
constexpr int kNewFormatFrames = 3;

// Whether the bytes begin with a tag: ID3v2, ID3v1, APE or Lyrics3.
bool isTag(const uint8_t* bytes, int32_t length)
{
    for (const char* magic : {"ID3", "TAG", "APETAGEX", "LYRICSBEGIN"}) {
        const size_t n = std::strlen(magic);
        if (length >= static_cast<int32_t>(n) && std::memcmp(bytes, magic, n) == 0)
            return true;
    }
    return false;
}

bool tagAt(FrameInput& input, qint64 offset)
{
    uint8_t* bytes = nullptr;
    const int32_t got = input.Load(offset, 11, &bytes);
    return got > 0 && isTag(bytes, got);
}

// How many frames of one stream follow one another from offset on, up to
// wanted, each plausible on its own; a stream that reaches the end of the
// file or a tag holds on.
int chainedFrames(FrameInput& input, qint64 offset, int wanted)
{
    mp3Header first = {};
    for (int n = 0; n < wanted; ++n) {
        uint8_t* bytes = nullptr;
        const int32_t got = input.Load(offset, kLongestFrame, &bytes);
        if (n > 0 && (got == 0 || isTag(bytes, got)))
            return wanted;
        mp3Header header;
        bool plausible = false;
        const int32_t length = got > 0 ? oxmp3_frame_at(bytes, got, &header, &plausible) : 0;
        if (!plausible || (n > 0 && !oxmp3_same_stream(header, first)))
            return n;
        if (n == 0)
            first = header;
        offset += length;
    }
    return wanted;
}

// How far in front of a frame mpg123 may have passed over frames: a false
// frame is at most a few KB long, and so is what it swallows.
constexpr qint64 kPassedOverReach = 16384;

// The frames of the stream in [from, to) that follow one another up to the
// frame at to, from the first offset such a run starts at (no further than
// kPassedOverReach in front of to); empty when there is none.
std::vector<qint64> framesLeadingTo(FrameInput& input, qint64 from, qint64 to, const OxMP3FrameSizeInfo& format)
{
    std::vector<qint64> run;
    for (qint64 start = std::max(from, to - kPassedOverReach); start + 4 <= to; ++start) {
        uint8_t* bytes = nullptr;
        if (input.Load(start, 2, &bytes) < 2 || bytes[0] != 0xff || (bytes[1] & 0xe0) != 0xe0)
            continue;
        run.clear();
        for (qint64 at = start; at < to;) {
            const int32_t got = input.Load(at, kLongestFrame, &bytes);
            mp3Header header;
            bool plausible = false;
            const int32_t length = got > 0 ? oxmp3_frame_at(bytes, got, &header, &plausible) : 0;
            if (!plausible || !oxmp3_same_stream(header, format.m_header))
                break;
            run.push_back(at);
            at += length;
            if (at == to)
                return run;
        }
    }
    return {};
}

// The bytes of a frame of the stream that begins at offset and that the end
// of the file cuts off; 0 when no such frame begins there.
int32_t cutOffFrameAt(FrameInput& input, qint64 offset, const OxMP3FrameSizeInfo& format)
{
    uint8_t* bytes = nullptr;
    const int32_t got = input.Load(offset, kLongestFrame, &bytes);
    mp3Header header;
    bool plausible = false;
    const int32_t length = got >= 4 ? oxmp3_frame_at(bytes, got, &header, &plausible) : 0;
    return length > got && oxmp3_same_stream(header, format.m_header) ? got : 0;
}

QString translate(const char* text)
{
    return QCoreApplication::translate("OxMP3FrameRepacker", text);
}

} // namespace

OxMP3FrameRepacker::OxMP3FrameRepacker()
    : m_pFramesSizeInfo(new OxMP3FrameSizeInfo)
{
}

OxMP3FrameRepacker::OxMP3FrameRepacker(boost::shared_ptr<OxFrameSizeInfo> format, qint64 count)
    : m_pFramesSizeInfo(format)
{
    Q_UNUSED(count); // silent fragments carry their own length
    m_totalFileFrames = std::numeric_limits<qint64>::max();
    m_pOpaqueAudioFileInfo.reset(new OxOpaqueAudioFileInfo);
}

qint64 OxMP3FrameRepacker::GetTotalFileFrames()
{
    return m_totalFileFrames;
}

OxFrameSizeInfoPtr OxMP3FrameRepacker::GetFramesSizeInfo()
{
    return m_pFramesSizeInfo;
}

OxMP3FrameSizeInfo* OxMP3FrameRepacker::GetMP3FramesSizeInfo()
{
    return dynamic_cast<OxMP3FrameSizeInfo*>(m_pFramesSizeInfo.get());
}

bool OxMP3FrameRepacker::SourceSizeSupported(qint64 bytes)
{
    return bytes < (qint64(1) << 31);
}

qint64 OxMP3FrameRepacker::FindGainsOffsets(const QString& path, QString& error)
{
    OX_ASSERT(m_pGainFrameInfo == nullptr);
    const QString absolutePath = OxFilePath::absoluteFilenamePath(path);
    m_totalFileFrames = -1;
    auto fail = [this](qint64 code) {
        m_totalFileFrames = 0;
        return code;
    };

    m_pOpaqueAudioFileInfo.reset(new OxOpaqueAudioFileInfo);
    OxFile& file = m_pOpaqueAudioFileInfo->m_file;
    file.setFileName(absolutePath);
    if (!file.open(QIODevice::ReadOnly, OxFile::LockDefault)) {
        error = translate("Failed to open MP3 audio file: %1").arg(file.errorString());
        return fail(ScanOpenFailed);
    }
    // Frame offsets are 32-bit.
    if (!SourceSizeSupported(file.size())) {
        error = translate("The file is too large: MP3 files of 2 GB or more are not supported.");
        return fail(ScanTooLarge);
    }

    const std::unique_ptr<int32_t[]> index(find_all_offsets(absolutePath));
    if (!index || index[1] < 0)
        return fail(ScanNoIndex);
    const int32_t count = index[0];
    // The frames mpg123 found, and the scan's own finds in front of them.
    std::vector<qint64> offsets(index.get() + 1, index.get() + 1 + count);
    m_totalFileFrames = count;

    std::vector<OxMP3GainFrameInfo> table;
    table.reserve(static_cast<size_t>(count) + 1);
    OxMP3FrameSizeInfo* format = GetMP3FramesSizeInfo();
    const std::unique_ptr<oxtmp3dec_file> pVars(new oxtmp3dec_file);
    oxtmp3dec_reset(pVars.get());
    tPVMP3RepackerExternal ext = {};
    ext.inputBufferMaxLength = kInputBufferSize;
    ext.crcEnabled = 1;
    FrameInput input(file);

    // mpg123 passes over junk, but takes false syncs in it for frames. A
    // frame behind a gap is taken only when the stream goes on behind it,
    // and a frame of another format ends the table only when that format
    // holds for several frames in a row: otherwise both are junk. Frames
    // our parse cannot take (damaged side information, a frame longer than
    // the gap to the next) are left out. The bytes skipped between two
    // frames taken are a damaged place the notice names, unless they are a
    // tag.
    std::vector<std::pair<qint64, qint64>> damaged; // frame behind the place, bytes skipped
    OxScanNotice notice(format);
    qint64 cut = -1;
    qint64 cutOffset = 0;
    qint64 previousEnd = -1;   // end of the last frame taken
    qint64 refusedFrom = -1;   // the first byte refused in front of the first frame taken
    qint64 recoveredUpTo = -1; // the last frame whose gap was searched for frames mpg123 passed over
    qint64 shortestFrame = std::numeric_limits<qint64>::max();
    qint64 longestFrame = 0;
    for (size_t i = 0; i < offsets.size(); ++i) {
        if (i % 100 == 0 && QThread::currentThread()->isInterruptionRequested())
            return fail(ScanInterrupted);
        const qint64 offset = offsets[i];
        const qint64 next = i + 1 < offsets.size() ? offsets[i + 1] : -1;
        const bool afterGap = previousEnd >= 0 && offset != previousEnd;
        const bool tagGap = afterGap && tagAt(input, previousEnd);
        if (afterGap && chainedFrames(input, offset, 2) < 2)
            continue;
        // A false frame in junk can swallow the first frames behind it:
        // they are found as the frames that lead up to this one.
        if (afterGap && !tagGap && offset > recoveredUpTo) {
            const std::vector<qint64> passedOver = framesLeadingTo(input, previousEnd, offset, *format);
            recoveredUpTo = offset;
            if (!passedOver.empty()) {
                offsets.insert(offsets.begin() + static_cast<std::ptrdiff_t>(i), passedOver.begin(), passedOver.end());
                --i;
                continue;
            }
        }
        // A frame's input runs to the next indexed frame, which a tag or junk
        // between them can put beyond the buffer: the frame itself is always
        // shorter than the buffer.
        const int32_t length = static_cast<int32_t>(next >= 0 ? std::min<qint64>(next - offset, kInputBufferSize)
                                                               : kInputBufferSize);
        uint8_t* bytes = nullptr;
        const int32_t got = length > 0 ? input.Load(offset, length, &bytes) : 0;
        if (got < 0)
            return fail(ScanSeekFailed);
        if (got == 0 && table.empty())
            return fail(ScanReadFailed);
        // A VBRI tag frame, like the Xing or Info frame mpg123 consumes
        // itself, is no audio.
        if (table.empty() && refusedFrom < 0 && got >= 40 && std::memcmp(bytes + 36, "VBRI", 4) == 0)
            continue;

        OxMP3GainFrameInfo record = OxMP3GainFrameInfo();
        record.offset = static_cast<int32_t>(offset);
        OxMP3FramesItem item;
        item.m_frameNumberBase = -1;
        item.m_pGainFrameInfo = &record;
        item.m_pFramesSizeInfo = format;
        ext.pInputBuffer = bytes;
        ext.inputBufferCurrentLength = got;
        ext.inputBufferUsedLength = 0;
        // A gap that whole frames of the stream could fill is where frames
        // were lost (overwritten, or a damaged header mpg123 passed over),
        // and with them the reservoir bytes that frames behind it refer
        // to; other stray bytes were put between two frames and are no
        // part of the stream.
        const qint64 gap = offset - previousEnd;
        if (afterGap && !tagGap && wholeFramesFit(*format, shortestFrame, longestFrame, gap))
            oxmp3_mark_lost_slot(pVars.get());
        bool crcMismatch = false;
        const int32_t code =
            got > 0 ? oxmp3_scan_frame(&ext, pVars.get(), &item, format, &crcMismatch) : OxMP3FrameInputShort;
        if (code == OxMP3FrameDone) {
            const qint64 frame = static_cast<qint64>(table.size());
            if (afterGap && !tagGap)
                damaged.emplace_back(frame, gap);
            else if (frame == 0 && refusedFrom >= 0)
                damaged.emplace_back(frame, offset - refusedFrom);
            if (crcMismatch)
                notice.AddCrcFailure(frame);
            table.push_back(record);
            previousEnd = offset + pVars->frame_length;
            shortestFrame = std::min<qint64>(shortestFrame, pVars->frame_length);
            longestFrame = std::max<qint64>(longestFrame, pVars->frame_length);
        } else if (!table.empty() && (code == OxMP3FrameForeign || code == OxMP3FrameNotLayer3)) {
            if (chainedFrames(input, offset, kNewFormatFrames) == kNewFormatFrames) {
                cut = static_cast<qint64>(table.size());
                cutOffset = offset;
                break;
            }
        } else if (table.empty() && refusedFrom < 0) {
            refusedFrom = offset;
        }
    }
    if (table.empty())
        return fail(ScanFirstFrameBad);

    const qint64 taken = static_cast<qint64>(table.size());
    table.push_back(OxMP3GainFrameInfo());
    if (cut >= 0)
        table.back().offset = static_cast<int32_t>(cutOffset);
    m_pGainFrameInfo.reset(new OxMP3GainFrameInfo[table.size()]);
    std::copy(table.begin(), table.end(), m_pGainFrameInfo.get());
    m_totalFileFrames = taken;

    // mpg123 does not index a last frame the end of the file cuts off.
    const int32_t cutOff = cut < 0 ? cutOffFrameAt(input, previousEnd, *format) : 0;
    if (cutOff > 0)
        damaged.emplace_back(taken, cutOff);
    // What the skipped bytes would have played for, at the stream's
    // average bit rate.
    const qint64 kbps = std::max<qint64>(format->m_bitrateSum / taken, 1);
    for (const auto& place : damaged)
        notice.AddDamagedPlace(place.first, place.second * 8 / kbps);
    if (cut >= 0)
        notice.SetCut(cut, translate("the audio format changes there."));
    error = notice.Text();
    return taken;
}

namespace {

// mpg123 reads a frame a few bytes at a time; through a large stdio buffer
// that is one system call per megabyte instead of several per frame.
mpg123_ssize_t readIndexInput(void* handle, void* buffer, size_t size)
{
    FILE* file = static_cast<FILE*>(handle);
    const size_t n = std::fread(buffer, 1, size, file);
    return n == 0 && std::ferror(file) ? -1 : static_cast<mpg123_ssize_t>(n);
}

off_t seekIndexInput(void* handle, off_t offset, int whence)
{
    FILE* file = static_cast<FILE*>(handle);
    return fseeko(file, offset, whence) == 0 ? ftello(file) : -1;
}

// The offset of the frame behind the Layer III frame at offset, read from
// the file; -1 when no such frame header is there.
qint64 nextFrameOffset(FILE* file, qint64 offset)
{
    uint8_t bytes[4];
    if (fseeko(file, offset, SEEK_SET) != 0 || std::fread(bytes, 1, 4, file) != 4)
        return -1;
    tmp3Bits in = {bytes, 0, 4, 0};
    mp3Header header;
    uint32_t crc = 0;
    if (pvmp3_decode_header(&in, &header, &crc) != NO_DECODING_ERROR || in.usedBits != 32
        || header.layer_description != 3)
        return -1;
    return offset + oxmp3_frame_length(header.version_x, header.sampling_frequency, header.bitrate_index,
                                       header.padding);
}

} // namespace

std::vector<qint64> expand_thinned_index(FILE* file, const std::vector<qint64>& indexed, qint64 step, qint64 total)
{
    std::vector<qint64> offsets;
    offsets.reserve(static_cast<size_t>(std::max<qint64>(total, 0)));
    for (size_t i = 0; i < indexed.size(); ++i) {
        const qint64 limit = i + 1 < indexed.size() ? indexed[i + 1] : std::numeric_limits<qint64>::max();
        qint64 offset = indexed[i];
        for (qint64 k = 0; k < step && offset >= 0 && offset < limit
                           && static_cast<qint64>(offsets.size()) < total; ++k) {
            offsets.push_back(offset);
            offset = nextFrameOffset(file, offset);
        }
    }
    return offsets;
}

int32_t* find_all_offsets(const QString& path)
{
    int err = MPG123_OK;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (!mh)
        return nullptr;
    mpg123_param(mh, MPG123_RESYNC_LIMIT, -1, 0.0);
    mpg123_param(mh, MPG123_INDEX_SIZE, -16384, 0.0);
    // Damaged files are expected here; the scan reports them itself.
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);

    int32_t* result = nullptr;
    // glibc takes the size of a stdio buffer only together with the buffer.
    std::vector<char> buffer(1 << 20);
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (file)
        std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
    if (file && mpg123_replace_reader_handle(mh, readIndexInput, seekIndexInput, nullptr) == MPG123_OK
        && mpg123_open_handle(mh, file) == MPG123_OK) {
        // mpg123 answers MPG123_NEW_FORMAT also after it resynchronised over
        // junk or a false sync; only the end or an error stops the walk.
        int code = MPG123_OK;
        mpg123_id3v1* v1 = nullptr;
        mpg123_id3v2* v2 = nullptr;
        do {
            code = mpg123_framebyframe_next(mh);
            mpg123_id3(mh, &v1, &v2);
        } while (code == MPG123_OK || code == MPG123_NEW_FORMAT);
        off_t* indexed = nullptr;
        off_t step = 0;
        size_t fill = 0;
        if (mpg123_index(mh, &indexed, &step, &fill) == MPG123_OK && fill > 0 && step >= 1) {
            std::vector<qint64> offsets(indexed, indexed + fill);
            // A thinned index holds every step-th frame: the frames between
            // are found by their lengths.
            if (step > 1)
                offsets = expand_thinned_index(file, offsets, step, mpg123_framelength(mh));
            result = new int32_t[offsets.size() + 1];
            result[0] = static_cast<int32_t>(offsets.size());
            for (size_t i = 0; i < offsets.size(); ++i)
                result[i + 1] = static_cast<int32_t>(offsets[i]);
        }
        mpg123_close(mh);
    }
    if (file)
        std::fclose(file);
    mpg123_delete(mh);
    return result;
}
