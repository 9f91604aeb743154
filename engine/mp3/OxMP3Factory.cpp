/*
 * Writes an edited MP3 list out as one .mp3 file and builds the text line that describes such a
 * list. A save runs in a fixed order: the list's m_xing is calculated, the Xing or Info frame made
 * from it goes out first, the audio frames follow, and a commit ends it. The audio comes from a
 * list stream in two forms, repacked bytes and ranges of source files, and both must reach the
 * file in the order the stream gives them. Errors travel as translated strings, where an empty one
 * means success.
 */
#include "OxMP3Factory.h"

#include "OxAudioFragmentList.h"
#include "OxMP3AudioListFileIO.h"
#include "OxMP3FrameSizeInfo.h"
#include "OxMP3RepackInfo.h"
#include "OxSaveFile.h"
#include "oxmp3_encode_header.h"
#include "OxMP3_Repacker.h"
#include "oxmp3_get_main_data_size.h"
#include "oxmp3_getbits.h"
#include "pvmp3_tables.h"

#include <QCoreApplication>
#include <QTime>

#include <memory>
#include <vector>

namespace {

void putBytes(out3Bits* writer, const char* bytes, int count)
{
    for (int i = 0; i < count; ++i)
        putAligned8bits(static_cast<uint8_t>(bytes[i]), writer);
}

// Shifts of 24, 16, 8 and 0 put the highest byte first, so 0x01020304 goes out as 01 02 03 04.
void putBigEndian32(out3Bits* writer, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        putAligned8bits(static_cast<uint8_t>(value >> shift), writer);
}

} // namespace

namespace {

// Shared by all saves; each save reads it once, just after opening its stream.
bool g_runCopying = true;

bool XingDescribes(const OxCalcFrameSize& xing)
{
    // Its frame and byte counts are 32-bit fields.
    return xing.m_frameCount - 1 <= 0xffffffffLL && xing.m_byteCount <= 0xffffffffLL;
}

} // namespace

bool GenerateMP3XingFrame(OxCalcFrameSize& xing, out3Bits* writer)
{
    if (!XingDescribes(xing))
        return false;
    // One crc runs through header and side information, so the two calls must stay in this order.
    uint32_t crc = 0;
    if (oxmp3_encode_header(&xing.m_xingHeader, writer, &crc) != 0)
        return false;
    if (oxmp3_set_side_info(writer, &xing.m_xingSideInfo, &xing.m_xingHeader, nullptr, &crc) != 0)
        return false;
    putBytes(writer, xing.m_bVariableBitrate ? "Xing" : "Info", 4);
    // Flag bits say which fields follow: 1 frame count, 2 byte count, 4 seek table. 7 therefore
    // announces all three and 3 only the counts; the writes below must match the flags and keep
    // this order.
    putBigEndian32(writer, xing.m_bVariableBitrate ? 7 : 3);
    // Players read this field as the number of audio frames, so the Xing or
    // Info frame itself is not counted; the byte count covers the whole stream.
    putBigEndian32(writer, static_cast<quint32>(xing.m_frameCount - 1));
    putBigEndian32(writer, static_cast<quint32>(xing.m_byteCount));
    if (xing.m_bVariableBitrate)
        putBytes(writer, reinterpret_cast<const char*>(xing.m_toc), 100);
    return true;
}

void SetMP3RunCopying(bool enabled)
{
    g_runCopying = enabled;
}

bool WriteMP3XingHeader(OxRepackInfoPtrListPtr list, OxSaveFile& file)
{
    OxCalcFrameSize& xing = static_cast<OxMP3RepackInfoPtrList*>(list.get())->m_xing;
    std::vector<uint8_t> buffer(65536 + 4, 0);
    out3Bits writer = {};
    writer.pBuffer = buffer.data();
    if (!GenerateMP3XingFrame(xing, &writer))
        return false;
    const int used = static_cast<int>(writer.writtenBits / 8 + writer.startOffset);
    // The rest of the frame is zero.
    std::fill(buffer.begin() + used, buffer.end(), 0);
    // The frame is padded to its full size, or the next frame would not start where this header
    // says it does.
    return file.write(reinterpret_cast<const char*>(buffer.data()), std::max(used, xing.m_xingFrameSize));
}

QString WriteMP3HeaderAndFrames(OxRepackInfoPtrListPtr list, const QString& path,
                                const OxSaveFile::BeforeCommit& beforeCommit)
{
    if (!path.endsWith(".mp3", Qt::CaseInsensitive))
        return QCoreApplication::translate("OxMP3Factory", "MP3 audio can only be saved as an .mp3 file.");
    OxSaveFile file;
    if (!file.open(path))
        return file.errorString();
    // Must come before the length check and the header, which both read m_xing.
    OxMP3RepackInfoPtrList::CalcXingToc(list);
    if (!XingDescribes(static_cast<OxMP3RepackInfoPtrList*>(list.get())->m_xing))
        return QCoreApplication::translate("OxMP3Factory",
                                           "The audio is too long for one MP3 file: its header cannot count 4 GB "
                                           "or more.");
    if (!WriteMP3XingHeader(list, file))
        return file.errorString();

    // Chunk size 0 opens the list without chunks, which run copying requires; it must also be
    // enabled before the first read.
    QIODevice* stream = OxRepackInfoPtrList::fopen("rb", list, 0);
    if (!stream)
        return QCoreApplication::translate("OxMP3Factory", "failed to open mp3 stream");

    auto* device = static_cast<OxMP3AudioListFileIO*>(stream);
    if (g_runCopying)
        device->EnableRunCopying();
    const QString readFailed = QCoreApplication::translate("OxMP3Factory", "Failed to read the source audio frames.");
    QString result;
    // Frames are gathered a megabyte at a time and written from here.
    const qint64 size = 1 << 20;
    const qint64 read = 65536;
    // A pass starts with fewer than size bytes gathered, because reaching size forces a write, so
    // the extra room lets a full read always fit.
    std::unique_ptr<char[]> buffer(new char[size + read]);
    qint64 filled = 0;
    OxFile* source = nullptr;
    qint64 offset = 0;
    qint64 length = 0;
    auto writeFilled = [&] {
        const bool written = filled == 0 || file.write(buffer.get(), filled);
        filled = 0;
        return written;
    };
    // A count of 0 does not end the loop, since the stream also returns 0 while a source range
    // waits; only oxfeof ends it.
    while (result.isEmpty() && OxRepackInfoPtrList::oxfeof(stream) == 0) {
        const qint64 count = OxRepackInfoPtrList::fread(buffer.get() + filled, 1, read, stream);
        if (count < 0) {
            result = readFailed;
            break;
        }
        filled += count;
        const bool range = device->TakeSourceRange(&source, &offset, &length);
        // Bytes gathered so far precede the range in the stream, so they are written before it is
        // copied.
        if ((filled >= size || range) && !writeFilled())
            result = file.errorString();
        else if (range && !file.copyRange(*source, offset, length))
            result = source->size() < offset + length ? readFailed : file.errorString();
    }
    if (result.isEmpty() && !writeFilled())
        result = file.errorString();
    // The device also closes itself on failure, so reaching the end does not prove success. Its
    // state is fetched before fclose.
    const bool failed = device->HasFailed();
    const QString changed = device->ChangedSource();
    OxRepackInfoPtrList::fclose(stream);
    // An error already found in the loop is kept.
    if (result.isEmpty() && failed)
        result = changed.isEmpty() ? readFailed : OxSaveFile::SourceChangedError(changed);
    file.setSourceCheck([&list] { return list->ChangedSource(); });
    if (result.isEmpty() && !file.commit(beforeCommit))
        result = file.errorString();
    return result;
}

QString GetMP3FileStatusMessage(OxAudioFragmentListPtr view)
{
    OxRepackInfoPtrListPtr list = view->GetRepackInfoPtrList();
    if (!list)
        return QString();

    // Ends up as the last fragment's format, which supplies version, sample rate and mode, while a
    // single joint stereo fragment is enough to report joint stereo.
    OxMP3FrameSizeInfo* format = nullptr;
    bool jointStereo = false;
    qint64 kbpsSum = 0;
    for (const OxRepackInfoPtr& fragment : *list->GetStdList()) {
        auto* mp3 = dynamic_cast<OxMP3RepackInfo*>(fragment.get());
        if (!mp3)
            break;
        format = mp3->GetMP3FramesSizeInfo();
        if (format->m_mode == 1)
            jointStereo = true;
        const OxMP3GainFrameInfo* frames = mp3->GetMP3GainFrameInfo();
        if (!frames) {
            // Generated silence has no source records, so its frames count at the rate of bitrate
            // index 1.
            kbpsSum += mp3->m_numFrames * mp3_bitrate[format->m_version][1];
            continue;
        }
        for (qint64 i = 0; i < mp3->m_numFrames; ++i)
            kbpsSum += mp3_bitrate[format->m_version][frames[mp3->m_startFrame + i].bitrateIndex()];
    }
    if (!format)
        return QString();

    auto tr = [](const char* text) { return QCoreApplication::translate("OxMP3Factory", text); };
    const qint64 totalFrames = list->GetTotalFrames();
    QString text;
    switch (format->m_version) {
    case 0: text += tr("MPEG 1/"); break;
    case 1: text += tr("MPEG 2/"); break;
    case 2: text += tr("MPEG 2.5/"); break;
    default: text += tr("MPEG (unknown)/"); break;
    }
    if (format->m_header.layer_description == 3)
        text += format->m_version == 0 ? tr("Layer 3 - ") : tr("Layer 3 LSF - ");
    else
        text += tr("Unsupported Layer - ");
    // A whole-number average over frames: 100 frames at 128 and 100 at 192 give 160. An empty list
    // shows 0 instead of dividing by zero.
    text += tr("%1 kbps - ").arg(totalFrames ? kbpsSum / totalFrames : 0);
    text += tr("%1 Hz - ").arg(format->m_sampleRate);
    switch (jointStereo ? 1 : format->m_mode) {
    case 0: text += tr("Stereo - "); break;
    case 1: text += tr("Joint Stereo - "); break;
    case 2: text += tr("Dual Channel - "); break;
    case 3: text += tr("Mono - "); break;
    default: break;
    }
    if (format->m_header.copyright)
        text += QChar(0x00A9) + QString(" - ");

    // Rounds to 10 ms before splitting off the hours, so carries work: 59996 becomes 60000 and
    // shows as 0:01:00.00.
    qint64 ms = totalFrames * format->m_samplesPerFrame * 1000 / format->m_sampleRate;
    const qint64 r = ms % 10;
    ms -= r;
    if (r >= 5)
        ms += 10;
    const qint64 hours = ms / 3600000;
    // Hours are kept apart because QTime wraps after a day; left(8) drops the last digit, already
    // 0 after rounding.
    const QString rest = QTime(0, 0).addMSecs(static_cast<int>(ms % 3600000)).toString("mm:ss.zzz").left(8);
    text += QString("%1:%2").arg(hours).arg(rest);
    return text;
}
