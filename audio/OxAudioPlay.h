// OxAudioPlay: the player of one play request.
//
// It lives in the play thread: it negotiates the output format with the
// default output device, owns the device and the generator the device pulls
// from, and reports the position heard (what the device has played, not
// what it was given) with the levels, about once per frame's duration (on
// the device's notify and on a timer of its own, since some devices notify
// unreliably), and the end of playback once the last audio has been heard.
// A device that cannot take the source's rate is fed at its own rate (the
// rate factor); one with more channels gets the extra channels from the
// generator; one with fewer is refused, and so is a play without any output
// device, with a warning. errorText() says why a request did not play
// (empty when it played). The device keeps half a second queued; when it
// runs dry before the data ends anyway, "Playback underrun" is logged.
#pragma once

#include "OxEngineTypes.h"
#include "OxPlayer.h"

#include <QAudio>
#include <QAudioFormat>
#include <QString>
#include <QTimer>

class OxAudioGenerator;
class OxAudioOutput;

class OxAudioPlay : public OxPlayer
{
    Q_OBJECT
public:
    explicit OxAudioPlay(OxRepackInfoPtrListPtr list);
    ~OxAudioPlay() override;

    // Stores the range and sets up device and generator; false, with a
    // warning naming the reason shown on the UI thread, when there is no
    // output device or it cannot take the stream.
    bool InitPlayList(qint64 startFrame, qint64 numFrames) override;
    // Starts the device pulling from the generator; false (with the critical
    // box shown on the UI thread) when the device reports an error.
    bool StartPlayList() override;
    // The playback format of the source, then createAudioOutput().
    virtual bool audio_open(OxFrameSizeInfoPtr format);
    // Stops and deletes generator and device; false.
    virtual bool audio_close();
    virtual bool createAudioOutput();
    // Emits PlayPositionChanged when the position is known and has moved.
    virtual void CheckPlayPosition();
    // The played frame, or -1 without device and generator.
    virtual double GetPlayPosition();

    QString errorText() const override { return m_errorText; }
    // The rate factor and the format the negotiation chose.
    double rateFactor() const { return m_rateFactor; }
    QAudioFormat playbackFormat() const { return m_format; }

public slots:
    void ScrubPlayAudio(qlonglong startFrame, qlonglong numFrames) override;
    void StopAudioOutput() override;
    void VolumeChanged(double value) override;
    void PitchChanged(double value) override;
    // Tempo in percent (0: unchanged).
    void TempoChanged(double value) override;

protected:
    // The default output device's answers; tests stand in for other devices.
    virtual bool IsFormatSupported(const QAudioFormat& format) const;
    virtual QAudioFormat NearestFormat(const QAudioFormat& format) const;

private slots:
    void notified();
    void stateChanged(QAudio::State state);
    void finishedPlaying();
    // The timer's tick: the position, and the end once the last audio has
    // been heard (see the .cpp).
    void PollPlayback();

private:
    // False, with the reason in errorText(), when there is no default
    // output device (no sound server reachable, for one).
    bool HasOutputDevice();
    // Reports the end once, with the reason the data ended early if any.
    void Finish();

    OxRepackInfoPtrListPtr m_pList;
    OxFrameSizeInfoPtr m_pFormat;
    int m_samplesPerFrame = 0;
    double m_notifyInterval = 0;
    QAudioFormat m_format;
    double m_rateFactor = 1.0;
    OxAudioOutput* m_pOutput = nullptr;
    OxAudioGenerator* m_pGenerator = nullptr;
    QTimer m_positionTimer;
    qint64 m_startFrame = 0;
    qint64 m_numFrames = 0;
    double m_lastPosition = -1.0;
    // The device's played time at the last position asked for.
    qint64 m_playedUSecs = 0;
    short m_volLeft = 0;
    short m_volRight = 0;
    QString m_errorText;
    bool m_bFinished = false;
};
