// Fuzz entry: arbitrary bytes (best started from real MP3 files) opened as
// an MP3 source and exported whole. The export must succeed and decode to
// one output frame per source frame of the table, a table cut short must
// come with its notice, and the export may not be more silent than the
// source: where mpg123 decodes the same frames from the source and the
// frames follow each other without stray bytes (after which decoders
// resynchronise each in its own way), silent output frames are at most
// those the source decodes to silence, plus the
// frames the scan found without their data, plus those whose data fits no
// output frame (sizing drops it), plus one: a quiet frame may decode to
// exact zeros or not after a neighbour that changed.
#include "OxAudioFile.h"
#include "OxFileTypeFactory.h"
#include "OxFrameRepacker.h"
#include "OxMP3FrameRepacker.h"
#include "OxMP3FrameSizeInfo.h"
#include "OxMP3GainChangeInfo.h"
#include "OxMP3GainFrameInfo.h"
#include "OxMP3RepackInfo.h"
#include "OxRepackInfo.h"
#include "OxRepackInfoPtrList.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <mpg123.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

QString scratchPath(const char* name)
{
    return QDir::temp().filePath(QStringLiteral("framelace-export-fuzz-%1-%2").arg(getpid()).arg(name));
}

struct Decoded
{
    long frames = 0;
    long silent = 0;
};

// Decodes the file with mpg123, counting frames and those that are all zero.
Decoded decode(const QString& path)
{
    Decoded result;
    mpg123_handle* mh = mpg123_new(nullptr, nullptr);
    if (!mh)
        std::abort();
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    mpg123_param(mh, MPG123_RESYNC_LIMIT, -1, 0.0);
    if (mpg123_open(mh, path.toUtf8().constData()) == MPG123_OK) {
        for (;;) {
            off_t frame = 0;
            unsigned char* audio = nullptr;
            size_t bytes = 0;
            const int code = mpg123_decode_frame(mh, &frame, &audio, &bytes);
            if (code == MPG123_DONE || (code != MPG123_OK && code != MPG123_NEW_FORMAT))
                break;
            if (bytes == 0)
                continue;
            ++result.frames;
            bool silent = true;
            for (size_t i = 0; i < bytes && silent; ++i)
                silent = audio[i] == 0;
            result.silent += silent;
        }
        mpg123_close(mh);
    }
    mpg123_delete(mh);
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString source = scratchPath("in.mp3");
    const QString target = scratchPath("out.mp3");
    {
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    bool heaac = false;
    QString error;
    OxAudioFilePtr file = OxOpenAudioFile_Factory(source, heaac, error);
    const qint64 frames = file ? file->GetTotalFrames() : 0;
    if (frames > 0) {
        auto* table = static_cast<OxMP3FrameRepacker*>(file->GetFrameRepacker().get());
        if (table->m_pGainFrameInfo[frames].offset != 0 && error.isEmpty())
            std::abort();
        // Whether every frame begins where the one before it ends.
        OxMP3FrameSizeInfo* format = table->GetMP3FramesSizeInfo();
        const int sideInfo = format->m_version == 0 ? (format->m_mode == 3 ? 17 : 32) : (format->m_mode == 3 ? 9 : 17);
        bool contiguous = true;
        for (qint64 i = 0; i + 1 < frames; ++i) {
            const OxMP3GainFrameInfo& r = table->m_pGainFrameInfo[i];
            const int length = 4 + ((r.flags & OxMP3GainFrameInfo::Protected) ? 2 : 0) + sideInfo + r.slotSize;
            contiguous &= table->m_pGainFrameInfo[i + 1].offset - r.offset == length;
        }
        OxRepackInfoPtr whole = file->GetAudioFragment(0, -1, OxFragmentNormal);
        long missing = 0;
        for (qint64 i = 0; i < frames; ++i)
            missing += whole->GetPowerLevel(i) == -2;
        OxRepackInfoPtrListPtr list = OxRepackInfoPtrListPtr_Factory(whole);
        list->Append(whole);
        OxRepackInfoPtrList::CalcNewFrameSizes2(list);
        auto* sized = static_cast<OxMP3RepackInfo*>(list->GetStdList()->front().get());
        for (qint64 i = 0; i < frames; ++i)
            missing += (sized->GetMP3GainChangeInfo()[sized->m_preFrames + i].flags
                        & OxMP3GainChangeInfo::SilentLargeFrame) != 0;
        if (!OxWriteHeaderAndFrames_Factory(list, target).isEmpty())
            std::abort();
        const Decoded in = decode(source);
        const Decoded out = decode(target);
        if (out.frames != frames || (contiguous && in.frames == frames && out.silent > in.silent + missing + 1)) {
            std::fprintf(stderr, "frames %lld, decoded %ld; silent out %ld, in %ld, without data or dropped %ld\n",
                         static_cast<long long>(frames), out.frames, out.silent, in.silent, missing);
            std::abort();
        }
    }
    file.reset();
    QFile::remove(source);
    QFile::remove(target);
    return 0;
}
