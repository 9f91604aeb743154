#include "audio_cmdlib.h"

#include "OxGlobals.h"
#include "oxmp3_get_main_data_size.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

#include <algorithm>

#include <signal.h>
#include <unistd.h>

namespace {

// PCM that may wait in the pipe before the codec waits for the program.
const qint64 kQueueBound = 1024 * 1024;
// How long the program may take nothing, or give nothing at the end.
const int kIdleLimitMs = 10000;
// How long a killed program gets to go.
const int kExitWaitMs = 2000;
// How often the waits look at the program and at a cancel.
const int kPollMs = 100;

// The program leads a process group of its own, so that ending it also
// ends what it started (a lame that is a script, say).
class GroupLeaderProcess : public QProcess
{
protected:
    void setupChildProcess() override { ::setpgid(0, 0); }
};

} // namespace

audio_cmdlib::audio_cmdlib(boost::shared_ptr<OxAudioFrameReader> reader)
    : audio_lamelib(std::move(reader))
{
    m_location = ConfiguredLocation();
    if (m_location.isEmpty())
        m_location = DefaultLameCheckLocation();
}

audio_cmdlib::~audio_cmdlib()
{
    ExitMP3();
}

bool audio_cmdlib::IsValid()
{
    // A folder is no program.
    return !m_location.isEmpty() && QFileInfo(m_location).isFile();
}

QString audio_cmdlib::DefaultLameCheckLocation()
{
    for (const QString& path : {QStringLiteral("/usr/local/bin/lame"), QStringLiteral("/usr/bin/lame")}) {
        const QFileInfo info(path);
        if (info.exists() && info.isExecutable())
            return path;
    }
    return QString();
}

QStringList audio_cmdlib::Arguments(int channels, int bitsPerSample, int sampleRate, bitrate_mode mode, int kbps,
                                    int quality, double rateFactor, int resampleRate, const QString& output)
{
    QStringList arguments{QStringLiteral("-r")};
    if (bitsPerSample != 16)
        arguments << QStringLiteral("--bitwidth") << QString::number(bitsPerSample);
    if (channels == 1)
        arguments << QStringLiteral("-m") << QStringLiteral("m");
    if (mode == bitrate_mode_vbr)
        arguments << QStringLiteral("-V") << QString::number(quality);
    else if (mode == bitrate_mode_abr && kbps > 0)
        arguments << QStringLiteral("--abr") << QString::number(kbps);
    else if (mode == bitrate_mode_cbr && kbps > 0)
        arguments << QStringLiteral("-b") << QString::number(kbps) << QStringLiteral("--cbr");
    if (resampleRate > 0)
        arguments << QStringLiteral("--resample") << QString::number(resampleRate);
    // The output is a file: into a pipe lame writes no Xing or Info frame.
    arguments << QStringLiteral("-s") << QString::number(InputRate(sampleRate, rateFactor)) << QStringLiteral("-")
              << output;
    return arguments;
}

bool audio_cmdlib::InitMP3(int channels, int bitsPerSample, int sampleRate, int, bitrate_mode mode, int kbps,
                           int quality, double rateFactor, int outChannels, int resampleRate, bool encoding)
{
    if (!CanEncode(channels, outChannels, encoding))
        return false;
    ExitMP3();
    m_bCancelled = false;
    m_header.clear();
    if (m_location.isEmpty()) {
        SetErrorText(tr("The LAME encoder location has not been set in the Recording tab of the %1 dialog.")
                         .arg(g_optionsDialogName));
        return false;
    }
    if (!QFileInfo::exists(m_location)) {
        SetErrorText(tr("The LAME encoder was not found at the specified location: '%1'.").arg(m_location));
        return false;
    }
    m_pOutput.reset(new QTemporaryFile(QDir::tempPath() + QDir::separator() + "FLX_LAME-XXXXXX.mp3"));
    if (!m_pOutput->open()) {
        SetErrorText(tr("Unable to create the LAME encoder's output file: %1").arg(m_pOutput->errorString()));
        m_pOutput.reset();
        return false;
    }

    m_pProcess.reset(new GroupLeaderProcess);
    m_pProcess->setProcessChannelMode(QProcess::SeparateChannels);
    m_pProcess->setStandardOutputFile(QProcess::nullDevice());
    m_pProcess->setReadChannel(QProcess::StandardError);
    m_bInputClosed = false;
    m_pProcess->start(m_location,
                      Arguments(channels, bitsPerSample, sampleRate, mode, kbps, quality, rateFactor, resampleRate,
                                m_pOutput->fileName()),
                      QIODevice::ReadWrite);
    if (!m_pProcess->waitForStarted(30000)) {
        SetErrorText(m_pProcess->errorString());
        ExitMP3();
        return false;
    }
    // The program says nothing before its input arrives unless the
    // arguments or the installation are wrong.
    m_pProcess->waitForReadyRead(1000);
    const QByteArray complaint = m_pProcess->read(1023);
    if (!complaint.isEmpty()) {
        SetErrorText(QString::fromUtf8(complaint));
        ExitMP3();
        return false;
    }
    SetBlockSizes(0, 0);
    return true;
}

void audio_cmdlib::ExitMP3()
{
    if (m_pProcess && m_pProcess->state() != QProcess::NotRunning) {
        // Not yet reaped, so the group is still the program's.
        const qint64 group = m_pProcess->processId();
        if (group > 0)
            ::kill(-pid_t(group), SIGKILL);
        // The program itself, should it have left its group.
        m_pProcess->kill();
        m_pProcess->waitForFinished(kExitWaitMs);
    }
    m_pProcess.reset();
    m_pOutput.reset();
    m_bInputClosed = true;
}

int audio_cmdlib::Fail(const QString& reason)
{
    SetErrorText(reason);
    ExitMP3();
    return -1;
}

bool audio_cmdlib::Feed(const uchar* in, int inLen)
{
    // A program that has gone would have its input queued for nothing.
    if (m_pProcess->state() != QProcess::Running
        || m_pProcess->write(reinterpret_cast<const char*>(in), inLen) != inLen)
        return false;
    m_pProcess->waitForBytesWritten(0);
    QElapsedTimer idle;
    idle.start();
    qint64 queued = m_pProcess->bytesToWrite();
    while (queued > kQueueBound) {
        if (m_bCancelled || m_pProcess->state() != QProcess::Running || idle.elapsed() > kIdleLimitMs)
            return false;
        m_pProcess->waitForBytesWritten(kPollMs);
        const qint64 now = m_pProcess->bytesToWrite();
        if (now < queued)
            idle.restart();
        queued = now;
    }
    return true;
}

bool audio_cmdlib::TakeOutput(uchar* out, int outCap, int* outLen)
{
    const qint64 wanted = std::min<qint64>(m_pOutput->size() - m_pOutput->pos(), outCap - *outLen);
    if (wanted <= 0)
        return true;
    const qint64 got = m_pOutput->read(reinterpret_cast<char*>(out) + *outLen, wanted);
    if (got < 0)
        return false;
    *outLen += int(got);
    return true;
}

bool audio_cmdlib::WaitForMore()
{
    const qint64 written = m_pOutput->size();
    for (;;) {
        if (m_bCancelled) {
            Fail(tr("The LAME encoder was stopped."));
            return false;
        }
        if (m_pProcess->state() == QProcess::NotRunning) {
            if (m_pProcess->exitStatus() != QProcess::NormalExit || m_pProcess->exitCode() != 0) {
                Fail(tr("The LAME encoder ended with an error."));
                return false;
            }
            return true;
        }
        if (m_pOutput->size() > written) {
            m_sinceOutput.restart();
            return true;
        }
        if (m_sinceOutput.elapsed() > kIdleLimitMs) {
            Fail(tr("The LAME encoder did not finish."));
            return false;
        }
        // Also takes in the program's messages, so that it never waits on
        // a full pipe.
        m_pProcess->waitForFinished(kPollMs);
        m_pProcess->readAllStandardError();
    }
}

void audio_cmdlib::Finish()
{
    // The program wrote its frame over the first one when it had finished.
    QByteArray header;
    if (m_pOutput->seek(0)) {
        const QByteArray start = m_pOutput->read(4);
        const int length =
            start.size() == 4 ? oxmp3_header_frame_length(reinterpret_cast<const uint8_t*>(start.constData())) : 0;
        if (length > 0 && m_pOutput->seek(0))
            header = m_pOutput->read(length);
        if (header.size() != length)
            header.clear();
    }
    m_header = header;
    m_pProcess.reset();
    m_pOutput.reset();
}

int audio_cmdlib::encodeMP3(const uchar* in, int inLen, uchar* out, int outCap, int* outLen)
{
    *outLen = 0;
    const bool ending = inLen == 0;
    if (!m_pProcess)
        return ending ? 0 : -1;
    if (m_bCancelled)
        return Fail(tr("The LAME encoder was stopped."));
    if (!ending && !Feed(in, inLen))
        return Fail(m_bCancelled ? tr("The LAME encoder was stopped.")
                                 : tr("The LAME encoder does not take any more audio."));
    if (ending && !m_bInputClosed) {
        m_pProcess->closeWriteChannel();
        m_bInputClosed = true;
        m_sinceOutput.start();
    }
    // Its progress lines are of no use here.
    m_pProcess->readAllStandardError();
    const QString unreadable = tr("Failed to read from the LAME encoder.");
    if (!TakeOutput(out, outCap, outLen))
        return Fail(unreadable);
    if (!ending || *outLen > 0)
        return 0;
    // The end: everything comes out once the program has exited.
    for (;;) {
        if (!WaitForMore())
            return -1;
        const bool exited = m_pProcess->state() == QProcess::NotRunning;
        if (!TakeOutput(out, outCap, outLen))
            return Fail(unreadable);
        if (*outLen > 0)
            return 0;
        if (exited) {
            Finish();
            return 0;
        }
    }
}
