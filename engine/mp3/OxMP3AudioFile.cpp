/*
 * Scans an MP3 file into a frame table, or makes a table of generated silence, and hands out
 * fragments based on it.
 */
#include "OxMP3AudioFile.h"

#include "OxMP3FrameRepacker.h"
#include "OxMP3RepackInfo.h"

#include <QCoreApplication>

QString OxMP3AudioFile::OpenFile(const QString& path)
{
    // Stored before the scan, so the object holds this table even when opening fails.
    boost::shared_ptr<OxMP3FrameRepacker> table(new OxMP3FrameRepacker);
    m_pFrameRepacker = table;
    QString error;
    // A file read only in part keeps its frames and gives the notice.
    if (table->FindGainsOffsets(path, error) >= 1 || !error.isEmpty())
        return error;
    return QCoreApplication::translate("OxMP3AudioFile", "The file is not recognized as a supported MP3 file format");
}

void OxMP3AudioFile::SetTotalSilentFrames(OxFrameSizeInfoPtr format, qint64 count)
{
    m_pFrameRepacker.reset(new OxMP3FrameRepacker(format, count));
}

OxRepackInfoPtr OxMP3AudioFile::GetSilentFragment(qint64 count)
{
    if (!m_pFrameRepacker)
        return OxRepackInfoPtr();
    // Only the format is taken from the table; the silent fragment does not refer to the table's
    // frames.
    return OxRepackInfoPtr(new OxMP3RepackInfo(m_pFrameRepacker->GetFramesSizeInfo(), count));
}

OxRepackInfoPtr OxMP3AudioFile::GetAudioFragment(qint64 start, qint64 count, OxFragmentType)
{
    if (!m_pFrameRepacker)
        return OxRepackInfoPtr();
    return OxRepackInfoPtr(new OxMP3RepackInfo(m_pFrameRepacker, start, count));
}
