// OxPlayer: the player an OxPlayThread runs, seen from the thread.
//
// A player plays one range of an edit list on an output device. The play
// thread makes it through the factory installed with
// OxPlayThread::SetPlayerFactory, inside run(), so the player and whatever
// it creates live in the play thread. The thread then:
//   1. connects its request signals to the slots below (queued: they run in
//      the play thread's event loop) and the two signals below to itself;
//   2. calls InitPlayList; false ends the play at once;
//   3. hands it the request's volume, pitch and tempo through the slots;
//   4. calls StartPlayList; on true it runs its event loop until the player
//      emits PlayFinished (or a stop arrives), then deletes the player.
//
// What an implementation must do:
// - emit PlayPositionChanged while it plays, with the played position as a
//   fractional frame index of the list and the left and right peak levels
//   (0..32767);
// - emit PlayFinished once the range has played out, or when StopAudioOutput
//   closed the output; the thread ends its loop on it;
// - take the slots' values at any time after it was made, also before
//   InitPlayList has run.
// A player never sees the document mutex: the list it is given is read
// without a lock, which is why editing is disabled while a play thread runs.
#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

class OxPlayer : public QObject
{
    Q_OBJECT
public:
    ~OxPlayer() override = default;

    // Prepares numFrames frames from startFrame of the list for output.
    // False: the output cannot be opened or the play set up.
    virtual bool InitPlayList(qint64 startFrame, qint64 numFrames) = 0;
    // Starts the output. False: nothing plays.
    virtual bool StartPlayList() = 0;
    // Why the play did not play, or ended early; empty when it played.
    virtual QString errorText() const { return QString(); }

public slots:
    // Continues from startFrame for numFrames frames, -1 to the end of the list.
    virtual void ScrubPlayAudio(qlonglong startFrame, qlonglong numFrames) = 0;
    // Stops the output; must lead to PlayFinished.
    virtual void StopAudioOutput() = 0;
    // Volume 0..1.
    virtual void VolumeChanged(double value) = 0;
    // Pitch in semitones.
    virtual void PitchChanged(double value) = 0;
    // Tempo change in percent, 0 unchanged.
    virtual void TempoChanged(double value) = 0;

signals:
    void PlayPositionChanged(double nNewPosition, short volLeft, short volRight);
    void PlayFinished();
};
