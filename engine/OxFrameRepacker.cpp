#include "OxFrameRepacker.h"

#include "OxFrameSizeInfo.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTime>

#include <algorithm>
#include <climits>

QString OxFrameRepacker::fileName()
{
    return m_pOpaqueAudioFileInfo ? m_pOpaqueAudioFileInfo->fileName() : QString();
}

OxFile* OxFrameRepacker::fileHandle()
{
    return m_pOpaqueAudioFileInfo ? &m_pOpaqueAudioFileInfo->m_file : nullptr;
}

OxOpaqueAudioFileInfo* OxFrameRepacker::GetOpaqueAudioFileInfo()
{
    return m_pOpaqueAudioFileInfo.get();
}

QString OxFrameRepacker::TimeText(OxFrameSizeInfo* format, qint64 frame)
{
    const qint64 rate = format && format->GetSampleRate() > 0 ? format->GetSampleRate() : 1;
    const qint64 ms = frame * (format ? format->GetSamplesPerFrame() : 0) * 1000 / rate;
    return QString("%1:%2").arg(ms / 3600000).arg(QTime(0, 0).addMSecs(static_cast<int>(ms % 3600000)).toString("mm:ss.zzz"));
}

QString OxFrameRepacker::ScanNotice(OxFrameSizeInfo* format, qint64 skipped, qint64 firstSkipped, qint64 cutFrame,
                                    const QString& cutReason)
{
    QStringList parts;
    if (cutFrame >= 0)
        parts << QCoreApplication::translate("OxFrameRepacker", "The file could be opened only up to %1: %2")
                     .arg(TimeText(format, cutFrame), cutReason);
    if (skipped > 0)
        parts << QCoreApplication::translate("OxFrameRepacker", "%n damaged frame(s) were left out, the first at %1.",
                                             nullptr, static_cast<int>(std::min<qint64>(skipped, INT_MAX)))
                     .arg(TimeText(format, firstSkipped));
    return parts.join(' ');
}
