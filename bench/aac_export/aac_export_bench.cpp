// One whole export of an m4a as the program does it: open the source (the
// scan, and the level fill its first read waits for), then write every frame
// into a new m4a. Prints the in-process times and the peak memory.
// usage: aac_export_bench SOURCE.m4a OUTPUT.m4a
#include "BenchTools.h"
#include "OxLibavLoad.h"

#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

// A line of /proc/self/status in kilobytes (RssFile: the mapped program
// and libraries, which no allocation of ours changes).
static long statusKilobytes(const char* key)
{
    QFile status("/proc/self/status");
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLong();
    return 0;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: aac_export_bench SOURCE.m4a OUTPUT.m4a\n");
        return 2;
    }
    gp_OxLibavLoad = new OxLibavLoad(AAC_LIBRARY);
    QElapsedTimer clock;
    clock.start();
    OxRepackInfoPtrListPtr list = openWholeSource(QString::fromLocal8Bit(argv[1]));
    if (!list)
        return 1;
    const qint64 openMs = clock.elapsed();
    const QString error = OxWriteHeaderAndFrames_Factory(list, QString::fromLocal8Bit(argv[2]));
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("frames %lld\nopen_ms %lld\nexport_ms %lld\npeak_kb %ld\nrss_file_kb %ld\n", list->GetTotalFrames(),
                openMs, clock.elapsed(), peakKilobytes(), statusKilobytes("RssFile:"));
    return 0;
}
