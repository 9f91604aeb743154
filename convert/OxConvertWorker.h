// OxConvertWorker: one conversion with re-encoding, and the saving of its
// results.
//
// The worker converts the edit lists it is given one after another, each in
// a decode thread of its own (OxDecodeThread), which decodes the list,
// applies tempo, pitch and the output sample rate and encodes into a
// temporary file with the chosen encoder. It reports the overall progress
// and the end; the first error ends the conversion (later lists are not
// converted, and the failed list's audio is never offered). The audio of
// every finished list stays until the worker goes and can be saved any
// number of times: as one file, the first list with the document's tags
// (convertProjectOrSelction), or one file per track, named and tagged like
// the track export (convertTracks). The conversion dialog (OxConvert)
// creates, starts, pauses and owns the worker. UI thread only; the decode
// thread reaches it through queued signals.
#pragma once

#include "OxEngineTypes.h"
#include "OxTagProperty.h"
#include "audio_lib.h"

#include <QAudioFormat>
#include <QList>
#include <QObject>
#include <QString>

#include <boost/shared_ptr.hpp>

class OxDecodeThread;
class OxQmlController;
class OxQmlModel;
class QTemporaryFile;
class QWidget;

class OxConvertWorker : public QObject
{
    Q_OBJECT
public:
    // lists: what to convert, in order, none of them empty. listTracks: for
    // a conversion of tracks, the track each list was made from. parent:
    // the widget the save and folder dialogs open over.
    OxConvertWorker(OxQmlController* controller, QList<OxRepackInfoPtrListPtr> lists, QWidget* parent,
                    QList<OxTagPropertyPtr> listTracks = QList<OxTagPropertyPtr>());
    // Stops a running conversion first.
    ~OxConvertWorker() override;

    // Stops the decode thread, waits for it and deletes it.
    virtual void StopConversion();

    // Builds the decode thread of the next list (not started), with the
    // encoder, a copy of the output format (its sample rate and channels
    // filled in), the tempo factor and the pitch in semitones. False when
    // the format cannot be used or no list is left.
    bool initializeAudio(boost::shared_ptr<audio_lib> encoder, supported_format* format, double tempo, double pitch);
    // Saves the first list's audio with the document's tags (none in WAV)
    // at fileName, or where the save dialog says when it is empty; reports
    // the outcome. True when saved.
    bool convertProjectOrSelction(QString fileName);
    // Saves each converted track into the folder, or the one the folder
    // dialog gives when it is empty (see OxTrackFiles). A run that went
    // well remembers the folder and ends with RaiseShowInterstitial(false,
    // true). True when the run ran to its end.
    bool convertTracks(QString folderName);
    // The lists whose audio is ready to be saved.
    int ConvertedCount() const { return m_convertedFiles.size(); }

    // The conversion's wait cursor: every override cursor down, then with
    // on one wait cursor (OxSetWaitCursor), or none (OxRestoreCursor).
    static void OxSetWaitCursor(bool on);
    static void OxRestoreCursor(bool on);

    // The thread of the list being converted; the dialog starts and pauses it.
    OxDecodeThread* m_pDecodeThread = nullptr;
    // The first thread has been built.
    bool m_bConversionStarted = false;
    // The wording of a single save's report: the selection was converted.
    bool m_bConvSelection = false;

public slots:
    // A decode thread ended: the next list starts, or the end is reported.
    void convertFinished();
    // A decode thread's progress: the overall percent, signalled on change.
    void decodeProgress(int percent);
    // The success report of a single save; true.
    bool stateActionConvertFileFailedWriteTagInfoW_Finished(int result);
    // Remembers the saved file's folder, the rating prompt when due and
    // "HelpUsage/ExportDone"; raiseConvertSaveFinished.
    void stateActionConvertFileAskSendQ_Finished(int result);

signals:
    // Every list converted (true), or a conversion error (false).
    void raiseConvertFinished(bool savedOk);
    void raiseDecodeProgress(int percent);
    // A save ran to its end.
    void raiseConvertSaveFinished();

private:
    class TrackSave;

    // The output type: "mp3", "m4a" (from the AAC encoder) or "wav".
    QString OutputType() const;

    QWidget* m_pParent;
    OxQmlController* m_pController;
    OxQmlModel* m_pModel;
    QList<OxRepackInfoPtrListPtr> m_lists;
    QList<OxTagPropertyPtr> m_listTracks;
    QAudioFormat m_pcmFormat;
    boost::shared_ptr<audio_lib> m_pEncoder;
    supported_format m_outputFormat;
    double m_tempo = 1.0;
    double m_pitch = 0.0;
    int m_nextList = 0;
    qint64 m_totalFrames = 0;
    qint64 m_framesDone = 0;
    qint64 m_currentFrames = 0;
    int m_overallPercent = 0;
    QList<boost::shared_ptr<QTemporaryFile>> m_convertedFiles;
    QString m_savedFile;
};
