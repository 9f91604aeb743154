// OxRecordThread: one recording, from an input device into the encoder
// sink.
//
// The thread object lives on the UI thread; run() creates the audio input,
// its data device and the sink on the record thread and runs an event loop
// there while recording. Input data moves into the sink on the record
// thread as it arrives. The reports (processedAudio about every 100 ms with
// the recorded time and the level, signalStateChanged with the input's
// states) are sent from the UI thread. Requests from the UI thread that
// touch the input (StopAudioRecording, errorCheck) are carried out on the
// record thread, and the caller waits for them.
//
// The sink is built for the requested rate, the device's rate times the
// rate factor: the encoder learns the device's true rate from it, and its
// output is labelled with the requested one. The recorded time counts at
// the device's rate.
//
// Life: construct, start(), waitForInitialisation() (m_errorText is set when
// the sink or the input could not be made, and the thread then ends at
// once), record, StopAudioRecording() or CancelRecording(), wait, delete.
// Deleting the thread deletes the sink; its temporary file lives on with
// whoever holds getDestFile().
#pragma once

#include "audio_lib.h"

#include <QAudio>
#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QByteArray>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QThread>

#include <boost/shared_ptr.hpp>

#include <functional>

class AudioInfo;
class QAudioInput;
class QIODevice;
class QTemporaryFile;

class OxRecordThread : public QThread
{
    Q_OBJECT
public:
    // The device opened in format; the encoder and its settings are handed
    // to the sink. rateFactor is the requested rate / the device's rate;
    // outChannels the channels to encode; resampleRate the encoder's output
    // rate (0 keeps the input's).
    OxRecordThread(QAudioDeviceInfo device, QAudioFormat format, boost::shared_ptr<audio_lib> encoder,
                   bitrate_mode mode, int bitrate, int quality, double rateFactor, int outChannels, int resampleRate);
    ~OxRecordThread() override;

    // Waits until run() has made the sink and the input, or failed to.
    void waitForInitialisation();
    // PCM bytes the encoder accepted; 0 without a sink.
    qint64 getTotalBytesWritten() const;
    // The encoded stream; empty without a sink.
    boost::shared_ptr<QTemporaryFile> getDestFile() const;

    // Why the recording could not start or ended early; empty otherwise.
    // Read it once the thread has initialised or finished.
    QString m_errorText;

signals:
    void signalStateChanged(QAudio::State state);
    // Recorded time in microseconds and the input level 0..32767 (both
    // channels report the same).
    void processedAudio(qlonglong processedUSecs, short volumeLeft, short volumeRight);

public slots:
    // The report of the time and the level.
    void notified();
    // Passes the input's state on; the stopped state ends the event loop.
    void stateChanged(QAudio::State state);
    // While suspended, input is dropped, the time stops and the level is 0.
    void setSuspendAudio(bool suspend);
    // Takes in what the input still holds, stops the input, drains the
    // encoder and closes the temporary file: complete on return, unless the
    // sink recorded an error.
    void StopAudioRecording();
    // For a non-empty message: keeps it as m_errorText and stops the input.
    bool errorCheck(QString errorMessage);
    // Drops the recording: makes the encoder give up what it waits for (a
    // lame program that takes or gives nothing) and ends the event loop, so
    // that the thread ends within moments, leaving its file incomplete.
    // wait() for it next.
    void CancelRecording();

protected:
    void run() override;
    // Stops and deletes the input, then stops the sink; false.
    virtual bool audio_close();
    // Opens the sink and starts the input; false (with m_errorText) when the
    // input cannot be started or the sink failed.
    virtual bool createAudioInput();

private slots:
    // Moves everything the input holds into the sink.
    void readMore();

private:
    bool initializeAudio();
    // Runs the work on the record thread while its event loop runs, and
    // waits for it; false when the loop is not running.
    bool RunInRecordThread(const std::function<void()>& work);
    void StopInput();

    QAudioDeviceInfo m_device;
    QAudioFormat m_format;
    boost::shared_ptr<audio_lib> m_pEncoder;
    bitrate_mode m_mode;
    int m_bitrate;
    int m_quality;
    double m_rateFactor;
    int m_outChannels;
    int m_resampleRate;

    QAudioInput* m_pInput = nullptr;
    QIODevice* m_pDevice = nullptr;
    AudioInfo* m_pSink = nullptr;
    QByteArray m_buffer;
    int m_lastState = -1;
    bool m_bSuspended = false;

    QSemaphore m_initialised;
    // An object of the record thread while its event loop runs.
    QObject* m_pLoopContext = nullptr;
    QMutex m_loopMutex;
};
