// OxDecodeThread: decodes an edit list to PCM in a thread of its own.
//
// Conversion gives it an encoder: the PCM goes through an encoder sink
// (AudioInfo) into a temporary file, which the owner takes afterwards
// (getDestFile). Normalisation gives it none: it only measures the peaks and
// stops as soon as a channel reaches full scale. The thread reports progress
// in percent and, at the end (also after a stop), the highest peaks. It
// runs without an event loop; the owner pauses it with setSuspendAudio,
// stops it by releasing one permit of m_stopSemaphore (or, dropping the
// output, by cancel()) and waiting, and reads
// m_errorText once it has finished: empty only when every frame was decoded
// and every byte written, and no check failed (OxAssert.h) in the
// conversion's own work: the sizing of its list and this thread.
#pragma once

#include "OxEngineTypes.h"
#include "audio_lib.h"

#include <QAudioFormat>
#include <QSemaphore>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

class AudioInfo;
class QTemporaryFile;

class OxDecodeThread : public QThread
{
    Q_OBJECT
public:
    // With encode set, the list's output frame sizes are computed here.
    OxDecodeThread(OxRepackInfoPtrListPtr list, QAudioFormat format, boost::shared_ptr<audio_lib> encoder,
                   bitrate_mode mode, int bitrate, int quality, double rateFactor, int outChannels, int resampleRate,
                   bool encode, double tempo, double pitch, QObject* parent);
    ~OxDecodeThread() override;

    // Pauses or resumes decoding (polled every 50 ms while paused).
    void setSuspendAudio(bool suspend);
    // Stops the thread without waiting for its encoder: releases one stop
    // permit and makes the encoder give up what it waits for (a lame
    // program that takes or gives nothing), so that the thread ends within
    // moments; its output is then incomplete. wait() for it next.
    void cancel();
    // The sink's temporary file; empty when not encoding.
    boost::shared_ptr<QTemporaryFile> getDestFile();
    // PCM bytes the encoder accepted; 0 when not encoding.
    qint64 getTotalBytesWritten();

    // Why the owner stopped the thread (the thread does not read it).
    int m_stopCode = 0;
    // What failed: the sink, the decoder, or a write; empty when none.
    QString m_errorText;
    QSemaphore m_stopSemaphore;

signals:
    void decodeProgress(int percent);
    void MaxVolumes(short leftMaxVol, short rightMaxVol);

protected:
    void run() override;

private:
    OxRepackInfoPtrListPtr m_pList;
    QAudioFormat m_format;
    boost::shared_ptr<audio_lib> m_pEncoder;
    bitrate_mode m_mode;
    int m_bitrate;
    int m_quality;
    double m_rateFactor;
    int m_outChannels;
    int m_resampleRate;
    bool m_bEncode;
    double m_tempo;
    double m_pitch;
    std::atomic<bool> m_bPaused{false};
    // A check failed while the conversion's list was sized (on the thread
    // that made this one).
    bool m_bSizingChecksFailed = false;
    std::unique_ptr<AudioInfo> m_pSink;
};
