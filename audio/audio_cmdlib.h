// audio_cmdlib: MP3 encoding through the lame program, run as a child
// process with raw PCM on its standard input.
//
// The program is the one set in "Settings/LameAppLocation", else
// /usr/local/bin/lame, else /usr/bin/lame (the first that exists and is
// executable). It is started without a shell, with an argument list, in a
// process group of its own. It writes a temporary file of this codec
// (FLX_LAME-XXXXXX.mp3 in the system's temporary folder) rather than its
// standard output: only into a file that can seek does lame write its Xing
// or Info frame with the LAME tag, over the first frame once it has
// finished. The codec hands out the file's bytes as they appear, and that
// finished first frame through EncodedStreamHeader.
//
// The codec owns the process: it is made by InitMP3 and ended and deleted
// on the same thread, by the end of the stream (once the program has
// exited), by ExitMP3, by an error, by CancelEncoding or by the destructor.
// Ending it early kills its whole process group at once: its output is no
// longer wanted.
//
// Bounds: at most about 1 MiB of PCM waits in the pipe; beyond that the
// codec waits for the program, and a program that takes nothing for 10 s is
// an error. Draining ends with an error when the program writes nothing for
// 10 s after its input was closed, or when it exits with a failure. Every
// wait gives up within about 100 ms of CancelEncoding.
#pragma once

#include "audio_lamelib.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class QProcess;
class QTemporaryFile;

class audio_cmdlib : public audio_lamelib
{
public:
    explicit audio_cmdlib(boost::shared_ptr<OxAudioFrameReader> reader);
    ~audio_cmdlib() override;

    // A location is known and names an existing file.
    bool IsValid() override;
    QString GetCodecName() override { return QStringLiteral("LAME MP3 External Encoder"); }
    // Starts the program for one stream. Fails with a reason when no
    // location is set, the file is missing, the output file cannot be made,
    // the program does not start or it writes anything to its standard
    // error within a second.
    bool InitMP3(int channels, int bitsPerSample, int sampleRate, int framesPerPacket, bitrate_mode mode, int kbps,
                 int quality, double rateFactor, int outChannels, int resampleRate, bool encoding) override;
    // Feeds the PCM and returns the MP3 the program has written so far. An
    // input length of 0 closes the program's input and waits for it to
    // finish; call until nothing comes out. -1 on a failure, which also
    // ends the program.
    int encodeMP3(const uchar* in, int inLen, uchar* out, int outCap, int* outLen) override;
    // Kills the program when it still runs; its output is dropped.
    void ExitMP3() override;
    // The first frame as the program left it (its Xing or Info frame), once
    // the end of the stream has been handed out; empty before.
    QByteArray EncodedStreamHeader() override { return m_header; }
    void CancelEncoding() override { m_bCancelled = true; }

    // The program this codec would use without a setting, or "".
    static QString DefaultLameCheckLocation();
    // The program's arguments for one stream, writing into output.
    static QStringList Arguments(int channels, int bitsPerSample, int sampleRate, bitrate_mode mode, int kbps,
                                 int quality, double rateFactor, int resampleRate, const QString& output);

protected:
    QString Location() const override { return m_location; }
    bool Accepts24Bit() const override { return true; }

private:
    // Writes PCM and waits while more than the bound is queued.
    bool Feed(const uchar* in, int inLen);
    // Copies what the program has written since the last call into out,
    // behind outLen bytes; false when the file cannot be read.
    bool TakeOutput(uchar* out, int outCap, int* outLen);
    // Waits until the program has written more or has exited; false after
    // 10 s without either, on a cancel, or when it exited with a failure
    // (the stream has failed then).
    bool WaitForMore();
    // After the program has exited and all of its file was handed out:
    // keeps the finished first frame and lets the program and its file go.
    void Finish();
    // Fails the stream: the reason, and the program ended.
    int Fail(const QString& reason);

    QString m_location;
    std::unique_ptr<QProcess> m_pProcess;
    // The program's output file, removed with it; read up to its position.
    std::unique_ptr<QTemporaryFile> m_pOutput;
    QByteArray m_header;
    bool m_bInputClosed = true;
    QElapsedTimer m_sinceOutput;
    std::atomic<bool> m_bCancelled{false};
};
