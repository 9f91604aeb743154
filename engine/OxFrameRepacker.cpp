#include "OxFrameRepacker.h"

#include "OxScanNotice.h"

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

QString OxFrameRepacker::ScanNotice(OxFrameSizeInfo* format, qint64 skipped, qint64 firstSkipped, qint64 cutFrame,
                                    const QString& cutReason)
{
    OxScanNotice notice(format);
    if (cutFrame >= 0)
        notice.SetCut(cutFrame, cutReason);
    notice.SetLeftOut(skipped, firstSkipped);
    return notice.Text();
}
