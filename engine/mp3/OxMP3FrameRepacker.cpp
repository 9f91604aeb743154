#include "OxMP3FrameRepacker.h"

#include "OxFilePath.h"
#include "OxAssert.h"
#include "OxMP3FrameSizeInfo.h"
#include "OxMP3FramesItem.h"
#include "oxmp3_framerepacker.h"
#include "oxs_tmp3dec_file.h"

#include <QCoreApplication>
#include <QThread>

#include <mpg123.h>

#include <algorithm>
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
    const int32_t* offsets = index.get() + 1;
    m_totalFileFrames = count;

    m_pGainFrameInfo.reset(new OxMP3GainFrameInfo[static_cast<size_t>(count) + 1]());
    OxMP3GainFrameInfo* table = m_pGainFrameInfo.get();
    OxMP3FrameSizeInfo* format = GetMP3FramesSizeInfo();
    const std::unique_ptr<oxtmp3dec_file> pVars(new oxtmp3dec_file);
    oxtmp3dec_reset(pVars.get());
    tPVMP3RepackerExternal ext = {};
    ext.inputBufferMaxLength = kInputBufferSize;
    ext.crcEnabled = 1;
    FrameInput input(file);

    int32_t taken = 0;
    for (; taken < count; ++taken) {
        // A frame's input runs to the next indexed frame, which a tag or junk
        // between them can put beyond the buffer: the frame itself is always
        // shorter than the buffer.
        const qint64 offset = offsets[taken];
        const qint64 distance = taken + 1 < count ? offsets[taken + 1] - offset : kInputBufferSize;
        const int32_t length = static_cast<int32_t>(std::min<qint64>(distance, kInputBufferSize));
        uint8_t* bytes = nullptr;
        const int32_t got = length > 0 ? input.Load(offset, length, &bytes) : 0;
        if (got <= 0) {
            if (taken == 0)
                return fail(got < 0 ? ScanSeekFailed : ScanReadFailed);
            break;
        }

        OxMP3GainFrameInfo* record = &table[taken];
        *record = OxMP3GainFrameInfo();
        record->offset = offsets[taken];
        OxMP3FramesItem item;
        item.m_frameNumberBase = -1;
        item.m_pGainFrameInfo = record;
        item.m_pFramesSizeInfo = format;
        ext.pInputBuffer = bytes;
        ext.inputBufferCurrentLength = got;
        ext.inputBufferUsedLength = 0;
        if (oxmp3_scan_frame(&ext, pVars.get(), &item, taken > 0 ? record - 1 : nullptr, format) != OxMP3FrameDone) {
            if (taken == 0)
                return fail(ScanFirstFrameBad);
            break;
        }
        if (taken % 100 == 0 && QThread::currentThread()->isInterruptionRequested())
            return fail(ScanInterrupted);
    }

    table[taken] = OxMP3GainFrameInfo();
    if (taken < count)
        table[taken].offset = offsets[taken];
    m_totalFileFrames = taken;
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

} // namespace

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
    FILE* file = std::fopen(path.toUtf8().constData(), "rb");
    if (file)
        std::setvbuf(file, nullptr, _IOFBF, 1 << 20);
    if (file && mpg123_replace_reader_handle(mh, readIndexInput, seekIndexInput, nullptr) == MPG123_OK
        && mpg123_open_handle(mh, file) == MPG123_OK) {
        const int first = mpg123_framebyframe_next(mh);
        if (first == MPG123_OK || first == MPG123_NEW_FORMAT) {
            mpg123_id3v1* v1 = nullptr;
            mpg123_id3v2* v2 = nullptr;
            do {
                mpg123_id3(mh, &v1, &v2);
            } while (mpg123_framebyframe_next(mh) == MPG123_OK);
        }
        off_t* offsets = nullptr;
        off_t step = 0;
        size_t fill = 0;
        if (mpg123_index(mh, &offsets, &step, &fill) == MPG123_OK && fill > 0) {
            result = new int32_t[fill + 1];
            result[0] = static_cast<int32_t>(fill);
            for (size_t i = 0; i < fill; ++i)
                result[i + 1] = static_cast<int32_t>(offsets[i]);
        }
        mpg123_close(mh);
    }
    if (file)
        std::fclose(file);
    mpg123_delete(mh);
    return result;
}
