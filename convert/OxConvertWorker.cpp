/*
 * Converts the edit lists in a chain: initializeAudio builds the decode thread for the list at
 * m_nextList, the caller starts it, and the thread's finished signal leads to convertFinished.
 * That slot keeps the temporary file and then builds and starts the next thread itself, until no
 * list is left or an error ends the chain. Files are kept in list order, so a position in
 * m_convertedFiles is also the position in m_lists and m_listTracks. Both ways of saving read
 * these files together with the format stored by initializeAudio, so a list must have finished
 * before there is anything to save.
 */
#include "OxConvertWorker.h"

#include "AudioInfo.h"
#include "OxAudioFragmentList.h"
#include "OxDecodeThread.h"
#include "OxFrameSizeInfo.h"
#include "OxMessageBox.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxRepackInfoPtrList.h"
#include "OxTrackFiles.h"
#include "OxWriteWithTags.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryFile>

// The saving of converted tracks: each track's converted audio, paired with
// the track its list was made from, tagged unless it is WAV.
class OxConvertWorker::TrackSave : public OxTrackFiles
{
    // This nested class has no Q_OBJECT of its own; the macro makes tr() look up its texts in the
    // worker's translation context.
    Q_DECLARE_TR_FUNCTIONS(OxConvertWorker)
public:
    explicit TrackSave(OxConvertWorker& worker)
        : OxTrackFiles(worker.m_pController,
                       {tr("%1 track(s) have not been assigned a track number and will not be converted.\n"
                           "Do you wish to continue creating the other tracks?"),
                        tr("Failed to convert one or more the tracks: Unknown error"), tr("No tracks were converted!"),
                        tr("%1 track(s) were successfully converted.")})
        , m_worker(worker)
    {
    }

protected:
    // A track left out of the save still returns true; false here stands for a track that should
    // have had audio but whose file is empty.
    bool WriteTrack(OxTagProperty& track, int number, const QString& name) override
    {
        // The track is matched by object address, not by number or name, so m_listTracks must hold
        // the very objects the document's tracks are made of.
        int index = -1;
        for (int i = 0; i < m_worker.m_listTracks.size() && index < 0; ++i)
            if (m_worker.m_listTracks[i].get() == &track)
                index = i;
        if (index < 0) {
            LeftOut(track, number, NoAudio);
            return true;
        }
        // Files exist only for lists that finished. If the third of five lists fails, two files
        // are kept, and the tracks at index 2 to 4 are left out here.
        if (index >= m_worker.m_convertedFiles.size()) {
            LeftOut(track, number, NotConverted);
            return true;
        }
        QTemporaryFile& converted = *m_worker.m_convertedFiles[index];
        if (converted.size() == 0) {
            Box(QMessageBox::Warning, tr("No converted audio is available to save for track %1").arg(name),
                QMessageBox::Ok, QMessageBox::Ok);
            return false;
        }
        const QString type = m_worker.OutputType();
        return WriteFile(name, type, type == QLatin1String("wav") ? nullptr : track.trackInfo(),
                         [&](const QString& path, const OxSaveFile::BeforeCommit& beforeCommit) {
                             return AudioInfo::CopyTempFileHeaderAndFrames(
                                 converted, path, type == QLatin1String("m4a"), m_worker.m_outputFormat.sampleRate,
                                 m_worker.m_pcmFormat.channelCount(), beforeCommit);
                         });
    }

    void ShowWait(bool on) override
    {
        // The argument of both cursor helpers is an enable flag: OxRestoreCursor(false) would do
        // nothing, so true is passed in either case.
        if (on)
            OxSetWaitCursor(true);
        else
            OxRestoreCursor(true);
    }

    void Final() override
    {
        m_controller->setLastConvertPath(QDir(m_folder).absolutePath());
        m_controller->RaiseShowInterstitial(false, true);
        emit m_worker.raiseConvertSaveFinished();
    }

private:
    OxConvertWorker& m_worker;
};

OxConvertWorker::OxConvertWorker(OxQmlController* controller, QList<OxRepackInfoPtrListPtr> lists, QWidget* parent,
                                 QList<OxTagPropertyPtr> listTracks)
    : m_pParent(parent)
    , m_pController(controller)
    , m_pModel(controller->model())
    , m_lists(std::move(lists))
    , m_listTracks(std::move(listTracks))
{
    // The sum is the divisor of the overall progress. Each list pointer is dereferenced, so none
    // may be null.
    for (const OxRepackInfoPtrListPtr& list : m_lists)
        m_totalFrames += list->GetTotalFrames();
}

OxConvertWorker::~OxConvertWorker()
{
    // A virtual call in a destructor runs this class's version, even if a derived class overrides
    // StopConversion.
    StopConversion();
}

void OxConvertWorker::StopConversion()
{
    if (!m_pDecodeThread)
        return;
    m_pDecodeThread->m_stopCode = -1;
    // What it has converted so far is dropped: an encoder program that
    // hangs must not hold the stop up.
    m_pDecodeThread->cancel();
    m_pDecodeThread->exit(0);
    // Destroying a QThread that is still running is fatal, so the wait has no time limit. For a
    // thread that was built but never started it returns at once.
    m_pDecodeThread->wait();
    delete m_pDecodeThread;
    m_pDecodeThread = nullptr;
}

bool OxConvertWorker::initializeAudio(boost::shared_ptr<audio_lib> encoder, supported_format* format, double tempo,
                                      double pitch)
{
    if (!encoder || !format || format->sampleRate <= 0 || format->channels <= 0)
        return false;
    m_pEncoder = encoder;
    m_tempo = tempo;
    m_pitch = pitch;
    m_outputFormat = *format;
    // The PCM format takes its rate and channel count from the output format; samples are 16 bits
    // wide, so a stereo frame has 2 x 2 = 4 bytes.
    m_pcmFormat.setSampleRate(format->sampleRate);
    m_pcmFormat.setChannelCount(format->channels);
    m_pcmFormat.setSampleSize(16);
    m_pcmFormat.setSampleType(QAudioFormat::SignedInt);
    m_pcmFormat.setByteOrder(QAudioFormat::LittleEndian);
    m_pcmFormat.setCodec(QStringLiteral("audio/pcm"));

    // Deletes the previous list's thread, so its result must have been collected before this call.
    StopConversion();
    const int n = m_nextList;
    if (n >= m_lists.size())
        return false;
    // Each list's own rate: the lists of a document share it, but an empty
    // one (never built) would have none.
    const OxFrameSizeInfoPtr source = m_lists[n]->GetFirstFramesSizeInfo();
    // The source rate is the divisor of rateFactor below. Returning here leaves m_nextList
    // unchanged.
    if (!source || source->GetSampleRate() <= 0)
        return false;
    // Advanced only once the list is accepted. m_framesDone then covers the lists before n: with
    // lists of 100 and 300 frames it is 0 for the first and 100 for the second.
    m_nextList = n + 1;
    if (n > 0)
        m_framesDone += m_lists[n - 1]->GetTotalFrames();
    m_currentFrames = m_lists[n]->GetTotalFrames();
    // Output rate over source rate, so 22050 from 44100 gives 0.5; without the cast the integer
    // division would give 0.
    const double rateFactor = double(format->sampleRate) / source->GetSampleRate();
    m_pDecodeThread = new OxDecodeThread(m_lists[n], m_pcmFormat, encoder, format->mode, format->bitrate,
                                         format->vbrQuality, rateFactor, format->channels, format->sampleRate, true,
                                         tempo, pitch, this);
    // Connected before the caller can start the thread, so the end of even a very short list is
    // not missed.
    connect(m_pDecodeThread, &QThread::finished, this, &OxConvertWorker::convertFinished);
    connect(m_pDecodeThread, &OxDecodeThread::decodeProgress, this, &OxConvertWorker::decodeProgress);
    m_bConversionStarted = true;
    return true;
}

void OxConvertWorker::decodeProgress(int percent)
{
    if (m_totalFrames <= 0)
        return;
    // Weights the list's percent by its frames. With 400 frames in total, 100 done and a current
    // list of 300 at 50 percent, (100 + 150) / 400 gives 62.5, cut to 62.
    const int overall = int((m_framesDone + percent / 100.0 * m_currentFrames) / m_totalFrames * 100.0);
    if (overall != m_overallPercent) {
        m_overallPercent = overall;
        emit raiseDecodeProgress(overall);
    }
}

void OxConvertWorker::convertFinished()
{
    // The finished signal is queued from the decode thread, so it can still arrive after
    // StopConversion has deleted that thread. This is reported as a conversion that did not
    // succeed.
    if (!m_pDecodeThread) {
        emit raiseConvertFinished(false);
        return;
    }
    if (!m_pDecodeThread->m_errorText.isEmpty()) {
        OxRestoreCursor(true);
        OxMessageBox::critical(OxMessageBox::Punctuated(tr("Conversion Error: %1.").arg(m_pDecodeThread->m_errorText)),
                               QMessageBox::Ok, QMessageBox::Ok, "");
        emit raiseConvertFinished(false);
        return;
    }
    // Must come before initializeAudio, which deletes this thread. The shared pointer keeps the
    // temporary file beyond it.
    m_convertedFiles.append(m_pDecodeThread->getDestFile());
    // m_nextList already points past the list that just ended: after the second of two lists it is
    // 2, and the conversion is complete.
    if (m_nextList >= m_lists.size()) {
        emit raiseConvertFinished(true);
        return;
    }
    supported_format format = m_outputFormat;
    if (!initializeAudio(m_pEncoder, &format, m_tempo, m_pitch)) {
        emit raiseConvertFinished(false);
        return;
    }
    // Brings the overall percent up to the start of the new list, as m_framesDone now includes the
    // previous one.
    decodeProgress(0);
    m_pDecodeThread->start(QThread::InheritPriority);
}

void OxConvertWorker::OxSetWaitCursor(bool on)
{
    if (!on)
        return;
    OxRestoreCursor(true);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void OxConvertWorker::OxRestoreCursor(bool on)
{
    if (!on)
        return;
    // Qt keeps override cursors on a stack, so one restore could uncover an older one. The loop
    // empties the stack, including cursors set by other code.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

QString OxConvertWorker::OutputType() const
{
    const QString type = m_pEncoder ? m_pEncoder->GetFileType() : QString();
    return type == QLatin1String("aac") ? QStringLiteral("m4a") : type;
}

// False covers a cancelled dialog as well as a failure. allWell tells them apart: it turns false
// only where the cursor was already restored for an error message.
bool OxConvertWorker::convertProjectOrSelction(QString fileName)
{
    if (!m_pModel || !m_pModel->GetAudioFragmentList())
        return false;
    OxSetWaitCursor(true);
    bool result = false;
    bool allWell = true;
    if (!m_convertedFiles.isEmpty()) {
        QTemporaryFile& converted = *m_convertedFiles.first();
        const QString type = OutputType();
        if (converted.size() == 0) {
            OxRestoreCursor(true);
            OxMessageBox::critical(tr("No converted audio is available to save!"), QMessageBox::Ok, QMessageBox::Ok,
                                   "");
            allWell = false;
        } else if (fileName.isEmpty()) {
            // The dialog without the wait cursor.
            OxRestoreCursor(true);
            const QString folder = m_pController->lastConvertPath().isEmpty() ? m_pController->lastOpenPath()
                                                                              : m_pController->lastConvertPath();
            fileName = OxQmlController::getAudioSaveFile(m_pParent, tr("Save Converted Audio"), folder, type);
            OxSetWaitCursor(true);
        }
        // The name is still empty when the dialog gave none; nothing is written then and the
        // result stays false.
        if (allWell && !fileName.isEmpty()) {
            m_savedFile = fileName;
            const OxTagPropertyPtr fileTags = m_pModel->GetFileTrackProperties();
            bool tagsWritten = true;
            QString tagsError;
            const QString error = OxWriteWithTags(
                [&](const OxSaveFile::BeforeCommit& step) {
                    return AudioInfo::CopyTempFileHeaderAndFrames(converted, fileName, type == QLatin1String("m4a"),
                                                                  m_outputFormat.sampleRate,
                                                                  m_pcmFormat.channelCount(), step);
                },
                type != QLatin1String("wav") && fileTags ? fileTags->trackInfo() : nullptr, tagsWritten, tagsError);
            if (!error.isEmpty()) {
                OxRestoreCursor(true);
                OxMessageBox::critical(tr("Error encountered saving the converted file: %1\n%2").arg(fileName, error),
                                       QMessageBox::Ok, QMessageBox::Ok, "");
                allWell = false;
            } else {
                // Failed tags do not undo the save: the file itself was written, so the user is
                // warned and the result is still true.
                if (!tagsWritten) {
                    OxRestoreCursor(true);
                    OxMessageBox::warning(
                        tr("Failed to write tag information to the file: %1\n%2").arg(fileName, tagsError),
                        QMessageBox::Ok, QMessageBox::Ok, "stateActionConvertFileFailedWriteTagInfoW_Finished(int)");
                    OxSetWaitCursor(true);
                }
                result = true;
                // Called directly, not as a slot. It shows the report and emits
                // raiseConvertSaveFinished before this method returns true.
                stateActionConvertFileFailedWriteTagInfoW_Finished(0);
            }
        }
    }
    if (allWell)
        OxRestoreCursor(true);
    return result;
}

bool OxConvertWorker::stateActionConvertFileFailedWriteTagInfoW_Finished(int)
{
    OxRestoreCursor(true);
    OxMessageBox::information(m_bConvSelection ? tr("The selection was successfully converted.")
                                               : tr("The project was successfully converted."),
                              QMessageBox::Close, QMessageBox::Close, "stateActionConvertFileAskSendQ_Finished(int)");
    stateActionConvertFileAskSendQ_Finished(QMessageBox::No);
    return true;
}

// Relies on m_savedFile, which convertProjectOrSelction sets before writing; the argument is
// ignored.
void OxConvertWorker::stateActionConvertFileAskSendQ_Finished(int)
{
    m_pController->setLastConvertPath(QFileInfo(m_savedFile).absolutePath());
    // A single file counts as an export for the usage flags, the tracks
    // of a conversion as a conversion.
    m_pController->RaiseShowInterstitial(true, false);
    emit raiseConvertSaveFinished();
}

bool OxConvertWorker::convertTracks(QString folderName)
{
    if (folderName.isEmpty()) {
        const QString start = m_pController->lastConvertPath().isEmpty() ? m_pController->lastOpenPath()
                                                                         : m_pController->lastConvertPath();
        folderName = OxQmlController::getExistingDirectory(m_pParent, tr("Track Convert Directory"), start,
                                                           QFileDialog::ShowDirsOnly
                                                               | QFileDialog::DontResolveSymlinks);
        if (folderName.isEmpty())
            return false;
    }
    // The TrackSave object lives for this one run only, so its reference to the worker cannot
    // outlast it.
    return TrackSave(*this).Run(folderName);
}
