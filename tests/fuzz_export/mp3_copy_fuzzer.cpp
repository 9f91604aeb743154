// Fuzz entry: the input is an edit list over the generated MP3 media (the
// first byte picks the medium, the second the kind of edits, the rest are
// the numbers the edits are made from; see Mp3RandomEdits.h), exported once
// with run copying and once repacking every frame. The repacked export must
// succeed, and both exports must give the same error text and the same
// bytes.
#include "FuzzMedia.h"
#include "Mp3RandomEdits.h"

#include "OxRepackInfoPtrList.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

QString scratchPath(const char* name)
{
    return QDir::temp().filePath(QStringLiteral("framelace-copy-fuzz-%1-%2").arg(getpid()).arg(name));
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const FuzzMediaFolder media(FRAMELACE_FIXTURES "/mp3");
    static const std::vector<OxAudioFilePtr> all = [] {
        std::vector<OxAudioFilePtr> files;
        for (const char* name : mp3EditMedia())
            files.push_back(FuzzMediaSource(name));
        for (const char* name : mp3LowRateMedia())
            files.push_back(FuzzMediaSource(QString("../%1/%2").arg(mp3LowRateFolder(), name)));
        return files;
    }();
    const OxAudioFilePtr main = all[data[0] % all.size()];
    const Mp3EditKind kind = Mp3EditKind(data[1] % kMp3EditKinds);
    const std::vector<OxAudioFilePtr> sources = mp3JoinSources(main, all);
    auto build = [&] {
        size_t at = 2;
        return mp3RandomEdits(kind, sources, [&] { return at < size ? unsigned(data[at++]) : 0u; });
    };

    const QString copied = scratchPath("copied.mp3");
    const QString repacked = scratchPath("repacked.mp3");
    const QString repackError = mp3ExportList(build(), repacked, false);
    const QString copyError = mp3ExportList(build(), copied, true);
    if (!repackError.isEmpty() || copyError != repackError || readAll(copied) != readAll(repacked)) {
        std::fprintf(stderr, "%s: copied \"%s\", repacked \"%s\"\n", qPrintable(mp3EditsText(build())),
                     qPrintable(copyError), qPrintable(repackError));
        std::abort();
    }
    QFile::remove(copied);
    QFile::remove(repacked);
    return 0;
}
