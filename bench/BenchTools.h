// Helpers of the audio benchmarks: a whole source as an edit list, and the
// process's peak memory.
#pragma once

#include "OxAudioFile.h"
#include "OxFileTypeFactory.h"
#include "OxRepackInfo.h"
#include "OxRepackInfoPtrList.h"

#include <QFile>

#include <cstdio>

// An edit list over the whole source; empty (with the reason printed) when
// it does not open.
inline OxRepackInfoPtrListPtr openWholeSource(const QString& path)
{
    bool heaac = false;
    QString error;
    OxAudioFilePtr file = OxOpenAudioFile_Factory(path, heaac, error);
    if (!file || !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return OxRepackInfoPtrListPtr();
    }
    OxRepackInfoPtr fragment = file->GetAudioFragment(0, -1, OxFragmentNormal);
    OxRepackInfoPtrListPtr list = OxRepackInfoPtrListPtr_Factory(fragment);
    list->Append(fragment);
    return list;
}

// The peak resident set so far, in kilobytes.
inline long peakKilobytes()
{
    QFile status("/proc/self/status");
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}
