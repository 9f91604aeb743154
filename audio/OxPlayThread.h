// OxPlayThread: one play request, played in a thread of its own.
//
// The controller makes one thread per request with the document's edit list
// (its own shared pointer, read without the document mutex), the range and
// the volume, pitch and tempo in force; it talks to the thread object only
// on the UI thread. run() makes the player (OxPlayer) through the installed
// factory and runs an event loop until the play ends; the request slots
// forward to the player as queued signals while it exists and drop what
// comes before or after.
//
// A stop is never lost: StopPlay before the player exists makes run() end as
// soon as the factory returned, and one after that ends the event loop even
// if the player does not report back. finished() therefore follows every
// StopPlay promptly.
//
// The factory seam: the default factory makes the real player (OxAudioPlay,
// on the default output device); tests install their own player, or none, so
// that run() returns at once and the thread finishes without a sound.
#pragma once

#include "OxEngineTypes.h"

#include <QMutex>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>

class OxPlayer;

class OxPlayThread : public QThread
{
    Q_OBJECT
public:
    // Makes the player for a list, or none. Called in the play thread.
    using PlayerFactory = std::function<std::unique_ptr<OxPlayer>(OxRepackInfoPtrListPtr list)>;

    // Volume 0..1, pitch in semitones, tempo in percent (0 unchanged).
    OxPlayThread(OxRepackInfoPtrListPtr list, qint64 startFrame, qint64 numFrames, double volume, double pitch,
                 double tempo);
    // Stops a running play and waits for it.
    ~OxPlayThread() override;

    // Replaces the factory of the threads started from now on; an empty
    // function makes no player.
    static void SetPlayerFactory(PlayerFactory factory);
    // The factory the program starts with: the real player.
    static PlayerFactory DefaultPlayerFactory();

    // After finished(): why the play did not play or ended early (the
    // output could not be opened or started, the audio not decoded); empty
    // when it played, or when there was no player.
    QString errorText() const { return m_errorText; }
    // After finished(): whether the player reported a played position, so
    // that something was heard.
    bool positionReported() const { return m_bPositionReported; }

public slots:
    void ScrubPlayAudio(qlonglong startFrame, qlonglong numFrames);
    void StopPlay();
    void VolumeChanged(double value);
    void PitchChanged(double value);
    void TempoChanged(double value);
    // The player's end: ends the event loop (runs in the play thread).
    void PlayFinishedSlot();
    // The player's position report, passed on as PlayFrameQueued.
    void PlayFrameQueuedSlot(double frame, short volLeft, short volRight);

signals:
    void ScrubPlayAudioSignal(qlonglong startFrame, qlonglong numFrames);
    void VolumeChangedSignal(double value);
    void PitchChangedSignal(double value);
    void TempoChangedSignal(double value);
    void StopPlaySignal();
    void PlayFrameQueued(double frame, short volLeft, short volRight);

protected:
    void run() override;

private:
    // Emits the request while the player exists; false when it was dropped.
    template <typename Emit> bool Forward(Emit emitRequest);

    OxRepackInfoPtrListPtr m_pList;
    qint64 m_nStartFrame;
    qint64 m_nNumFrames;
    double m_volume;
    double m_pitch;
    double m_tempo;

    // Guards the two members below between the UI thread and run().
    QMutex m_playerMutex;
    OxPlayer* m_pPlayer = nullptr;
    bool m_bStopRequested = false;
    // Set in the play thread when the player finished, also before the loop ran.
    bool m_bPlayFinished = false;
    // Written by run() as it ends.
    QString m_errorText;
    // Set in the play thread at the player's first report; read after wait().
    bool m_bPositionReported = false;
};
