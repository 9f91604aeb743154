#include "OxAACFrameRepacker.h"

#include "OxAACFrameSizeInfo.h"
#include "OxAacOpaqueAudioFileInfo.h"
#include "OxFilePath.h"
#include "OxLibavLoad.h"

#include <QCoreApplication>
#include <QThread>

#include <limits>

int qthread_interrupted()
{
    return QThread::currentThread()->isInterruptionRequested() ? 1 : 0;
}

OxAACFrameRepacker::OxAACFrameRepacker()
{
    m_pOpaqueAudioFileInfo.reset(new OxAacOpaqueAudioFileInfo);
}

OxAACFrameRepacker::OxAACFrameRepacker(OxFrameSizeInfoPtr format)
    : m_pFramesSizeInfo(format)
{
    m_totalFileFrames = std::numeric_limits<qint64>::max();
    m_pOpaqueAudioFileInfo.reset(new OxAacOpaqueAudioFileInfo);
}

qint64 OxAACFrameRepacker::GetTotalFileFrames()
{
    return m_totalFileFrames;
}

qint64 OxAACFrameRepacker::FindGainsOffsets(const QString& path, QString& error)
{
    const QString absolutePath = OxFilePath::absoluteFilenamePath(path);
    m_pGainFrameInfo.reset();

    OxFindAacGainsBitrate_s* records = nullptr;
    OxMPEG4AudioConfig config = {};
    long long count = 0;
    void* handle = nullptr;
    if (OxLibavLoad* library = OxAvailableLibav()) {
        handle = library->find_aac_gains_offsets2(absolutePath.toUtf8().constData(), &records, &config, &count,
                                                  qthread_interrupted);
        if (count >= 1) {
            m_pFramesSizeInfo.reset(new OxAACFrameSizeInfo(config));
            m_pGainFrameInfo.reset(new OxAACGainFrameInfo[count]);
            int32_t previousEnd = 0;
            for (long long i = 0; i < count; ++i) {
                m_pGainFrameInfo[i].gain = records[i].global_gain;
                m_pGainFrameInfo[i].size = static_cast<int16_t>(records[i].end_offset - previousEnd);
                previousEnd = records[i].end_offset;
            }
        }
        // The records belong to the handle; this only tells the library.
        library->free_aac_gains_offsets(records);
    }
    m_totalFileFrames = count;
    // Also the handle of a failed scan, so that it is closed with the table.
    auto* info = new OxAacOpaqueAudioFileInfo(handle);
    m_pOpaqueAudioFileInfo.reset(info);

    // Held open for the table's life, so that no export overwrites a file
    // that fragments still read.
    info->m_file.setFileName(absolutePath);
    if (!info->m_file.open(QIODevice::ReadOnly)) {
        error = QCoreApplication::translate("OxAACFrameRepacker", "Failed to open AAC audio file: %1")
                    .arg(info->m_file.errorString());
        return 0;
    }
    return count;
}

OxFrameSizeInfoPtr OxAACFrameRepacker::GetFramesSizeInfo()
{
    return m_pFramesSizeInfo;
}

OxAACFrameSizeInfo* OxAACFrameRepacker::GetAACFramesSizeInfo()
{
    return dynamic_cast<OxAACFrameSizeInfo*>(m_pFramesSizeInfo.get());
}

void* OxAACFrameRepacker::GetAacHandle()
{
    auto* info = static_cast<OxAacOpaqueAudioFileInfo*>(m_pOpaqueAudioFileInfo.get());
    return info ? info->m_opaqueAacFramesHandle : nullptr;
}
