#include "OxAACFrameRepacker.h"

#include "OxAACFrameSizeInfo.h"
#include "OxAacOpaqueAudioFileInfo.h"
#include "OxFilePath.h"
#include "OxLibavLoad.h"
#include "OxScanNotice.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <algorithm>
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
    m_totalFileFrames = 0;

    // Opened (and found to be a regular file) before the library reads it,
    // and held open for the table's life, so that no export overwrites a
    // file that fragments still read.
    auto* info = new OxAacOpaqueAudioFileInfo(nullptr);
    m_pOpaqueAudioFileInfo.reset(info);
    info->m_file.setFileName(absolutePath);
    if (!info->m_file.open(QIODevice::ReadOnly)) {
        error = QCoreApplication::translate("OxAACFrameRepacker", "Failed to open AAC audio file: %1")
                    .arg(info->m_file.errorString());
        return 0;
    }

    OxLibavLoad* library = OxAvailableLibav();
    if (!library)
        return 0;
    OxFindAacGainsBitrate_s* records = nullptr;
    OxMPEG4AudioConfig config = {};
    long long count = 0;
    // The handle of a failed scan too, so that it is closed with the table.
    info->m_opaqueAacFramesHandle = library->find_aac_gains_offsets_background(
        QFile::encodeName(absolutePath).constData(), &records, &config, &count, qthread_interrupted);
    // A failed scan may give the library's error code as its count.
    count = std::max(count, 0LL);
    if (count >= 1) {
        m_pFramesSizeInfo.reset(new OxAACFrameSizeInfo(config));
        m_pGainFrameInfo.reset(new OxAACGainFrameInfo[count]);
        OxScanNotice notice(m_pFramesSizeInfo.get());
        qint64 skipped = 0;
        qint64 firstSkipped = 0;
        qint64 previousEnd = 0;
        for (long long i = 0; i < count; ++i) {
            const OxFindAacGainsBitrate_s& r = records[i];
            OxAACGainFrameInfo& frame = m_pGainFrameInfo[i];
            frame.gain = 0; // set by CompleteGains once the library has them all
            frame.size = static_cast<int16_t>(r.end_offset - previousEnd);
            previousEnd = r.end_offset;
            if (r.skipped_before > 0 && skipped == 0)
                firstSkipped = i;
            skipped += r.skipped_before;
        }
        notice.SetLeftOut(skipped, firstSkipped);
        // What the skipped bytes would have played for, at the stream's
        // average bit rate.
        const qint64 tableMs = count * m_pFramesSizeInfo->GetSamplesPerFrame() * 1000
            / std::max(m_pFramesSizeInfo->GetSampleRate(), 1);
        const OxAacDamagedPlace_s* places = nullptr;
        const long long placeCount = library->aac_damaged_places(info->m_opaqueAacFramesHandle, &places);
        for (long long k = 0; k < placeCount; ++k)
            notice.AddDamagedPlace(places[k].frame, places[k].bytes * tableMs / std::max<qint64>(previousEnd, 1));
        if (records[count - 1].flags & OX_AAC_FRAME_STREAM_CHANGES)
            notice.SetCut(count, QCoreApplication::translate("OxAACFrameRepacker",
                                                             "the sample rate or the channels change there."));
        error = notice.Text();
        m_pPendingRecords = records;
        m_pScanLibrary = library;
    }
    // The records belong to the handle until it is closed; this only tells the library.
    library->free_aac_gains_offsets(records);
    m_totalFileFrames = count;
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

OxAACGainFrameInfo* OxAACFrameRepacker::GetGainFrameInfo()
{
    std::call_once(m_gainsComplete, [this] { CompleteGains(); });
    return m_pGainFrameInfo.get();
}

void OxAACFrameRepacker::CompleteGains()
{
    if (!m_pPendingRecords)
        return;
    m_pScanLibrary->wait_aac_gains_offsets(GetAacHandle());
    for (qint64 i = 0; i < m_totalFileFrames; ++i) {
        const OxFindAacGainsBitrate_s& r = m_pPendingRecords[i];
        m_pGainFrameInfo[i].gain = (r.flags & OX_AAC_FRAME_GAIN_UNKNOWN) ? OxAACGainFrameInfo::kGainUnknown
                                                                          : r.global_gain;
    }
    m_pPendingRecords = nullptr;
}

void* OxAACFrameRepacker::GetAacHandle()
{
    auto* info = static_cast<OxAacOpaqueAudioFileInfo*>(m_pOpaqueAudioFileInfo.get());
    return info ? info->m_opaqueAacFramesHandle : nullptr;
}
