/*
 * An AAC source keeps one frame table in m_pFrameRepacker, filled by scanning a file or made for
 * silence, and cuts its fragments from it. OpenFile or SetTotalSilentFrames has to come first;
 * until then both fragment getters return a null pointer.
 */
#include "OxAACAudioFile.h"

#include "OxAACFrameRepacker.h"
#include "OxAACRepackInfo.h"

#include <QCoreApplication>

QString OxAACAudioFile::OpenFile(const QString& path)
{
    boost::shared_ptr<OxAACFrameRepacker> table(new OxAACFrameRepacker);
    // The member is set before the scan, so after a failed open it holds a table of zero frames,
    // not null.
    m_pFrameRepacker = table;
    QString error;
    // A file read only in part keeps its frames and gives the notice.
    if (table->FindGainsOffsets(path, error) >= 1 || !error.isEmpty())
        return error;
    return QCoreApplication::translate("OxAACAudioFile", "The file is not recognized as a supported AAC file format");
}

void OxAACAudioFile::SetTotalSilentFrames(OxFrameSizeInfoPtr format, qint64 count)
{
    Q_UNUSED(count); // silent fragments carry their own length
    m_pFrameRepacker.reset(new OxAACFrameRepacker(format));
}

OxRepackInfoPtr OxAACAudioFile::GetSilentFragment(qint64 count)
{
    if (!m_pFrameRepacker)
        return OxRepackInfoPtr();
    return OxRepackInfoPtr(new OxAACRepackInfo(m_pFrameRepacker->GetFramesSizeInfo(), count));
}

OxRepackInfoPtr OxAACAudioFile::GetAudioFragment(qint64 start, qint64 count, OxFragmentType)
{
    if (!m_pFrameRepacker)
        return OxRepackInfoPtr();
    return OxRepackInfoPtr(new OxAACRepackInfo(m_pFrameRepacker, start, count));
}
