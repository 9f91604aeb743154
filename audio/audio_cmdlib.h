// audio_cmdlib: MP3 encoding through the lame program, run as a child
// process with raw PCM on its standard input and MP3 on its standard output.
//
// The program is the one set in "Settings/LameAppLocation", else
// /usr/local/bin/lame, else /usr/bin/lame (the first that exists and is
// executable). It is started without a shell, with an argument list. The
// codec owns the process: it is made by InitMP3 and ended and deleted on the
// same thread, by the end of the stream (once the program has exited), by
// ExitMP3, by an error, or by the destructor. Ending it closes its input,
// waits up to 2 s and then kills it.
//
// Bounds: at most about 1 MiB of PCM waits in the pipe; beyond that the
// codec waits for the program, and a program that takes nothing for 10 s is
// an error. Draining ends with an error when the program gives nothing for
// 10 s after its input was closed, or when it exits with a failure.
#pragma once

#include "audio_lamelib.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <memory>

class QProcess;

class audio_cmdlib : public audio_lamelib
{
public:
    explicit audio_cmdlib(boost::shared_ptr<OxAudioFrameReader> reader);
    ~audio_cmdlib() override;

    // A location is known and names an existing file.
    bool IsValid() override;
    QString GetCodecName() override { return QStringLiteral("LAME MP3 External Encoder"); }
    // Starts the program for one stream. Fails with a reason when no
    // location is set, the file is missing, the program does not start or
    // it writes anything to its standard error within a second.
    bool InitMP3(int channels, int bitsPerSample, int sampleRate, int framesPerPacket, bitrate_mode mode, int kbps,
                 int quality, double rateFactor, int outChannels, int resampleRate, bool encoding) override;
    // Feeds the PCM and returns the MP3 the program has made so far. An
    // input length of 0 closes the program's input and waits for its
    // output; call until nothing comes out. -1 on a failure, which also
    // ends the program.
    int encodeMP3(const uchar* in, int inLen, uchar* out, int outCap, int* outLen) override;
    // Ends the program when it still runs.
    void ExitMP3() override;

    // The program this codec would use without a setting, or "".
    static QString DefaultLameCheckLocation();
    // The program's arguments for one stream.
    static QStringList Arguments(int channels, int bitsPerSample, int sampleRate, bitrate_mode mode, int kbps,
                                 int quality, double rateFactor, int resampleRate);

protected:
    QString Location() const override { return m_location; }
    bool Accepts24Bit() const override { return true; }

private:
    // Writes PCM and waits while more than the bound is queued.
    bool Feed(const uchar* in, int inLen);
    // Waits for output at the end of the stream; false after 10 s without
    // any, or when the program failed.
    bool WaitForDrain();
    // Fails the stream: the reason, and the program ended.
    int Fail(const QString& reason);

    QString m_location;
    std::unique_ptr<QProcess> m_pProcess;
    bool m_bInputClosed = true;
    QElapsedTimer m_sinceOutput;
};
