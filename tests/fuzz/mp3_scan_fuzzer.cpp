// Fuzz entry: arbitrary bytes, written to a temporary .mp3 file, through the
// MP3 frame scan. Whatever the bytes, the scan must end with a frame count
// or an error code, every frame it takes must lie inside the file, and a
// table that ends before the file does must come with its notice.
#include "OxMP3FrameRepacker.h"
#include "OxMP3GainFrameInfo.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

QString scratchPath()
{
    return QDir::temp().filePath(QStringLiteral("framelace-fuzz-%1.mp3").arg(getpid()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = scratchPath();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    QString error;
    OxMP3FrameRepacker table;
    const qint64 frames = table.FindGainsOffsets(path, error);
    for (qint64 i = 0; i < frames; ++i) {
        const OxMP3GainFrameInfo& r = table.m_pGainFrameInfo[i];
        if (r.offset < 0 || size_t(r.offset) >= size || (i > 0 && r.offset <= table.m_pGainFrameInfo[i - 1].offset))
            std::abort();
    }
    if (frames > 0 && table.m_pGainFrameInfo[frames].offset != 0 && error.isEmpty())
        std::abort();
    QFile::remove(path);
    return 0;
}
