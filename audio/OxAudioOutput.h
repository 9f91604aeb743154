// OxAudioOutput: the output device of playback, a QAudioOutput that also
// knows how much of what it was given has been heard.
//
// processedUSecs() counts the audio handed to the sound server; the
// server then still holds the stream's buffer (up to the half second
// playback asks for) and the device's own latency. playedUSecs() takes
// both off: the buffer as Qt counts it (buffer size less free bytes, never
// less than what the server holds) and the device latency the PulseAudio
// server reports for this process's playback stream (none when it cannot
// tell).
// Made and used in one thread (the play thread).
#pragma once

#include <QAudioOutput>
#include <QElapsedTimer>

#include <memory>

class OxPulseConnection;

class OxAudioOutput : public QAudioOutput
{
    Q_OBJECT
public:
    OxAudioOutput(const QAudioDeviceInfo& device, const QAudioFormat& format);
    ~OxAudioOutput() override;

    // Microseconds of the processed audio that have been played, never
    // more than processedUSecs() and never less than an earlier answer;
    // negative while the device still plays what it held before this
    // output started.
    qint64 playedUSecs();

private:
    // What the server holds of the stream and the latency of the device
    // it plays on; false when it cannot tell.
    bool ServerLatency(qint64& bufferedUs, qint64& deviceUs);

    std::unique_ptr<OxPulseConnection> m_pServer;
    // The server's index of the playback stream, once found.
    quint32 m_streamIndex;
    qint64 m_lastPlayed;
    // The last answer made while the stream still held audio, and the
    // time since.
    qint64 m_bufferedPlayed = 0;
    QElapsedTimer m_sinceBuffered;
};
