#include "audio_cmdlib.h"

#include "OxGlobals.h"

#include <QFileInfo>
#include <QProcess>

#include <algorithm>

namespace {

// PCM that may wait in the pipe before the codec waits for the program.
const qint64 kQueueBound = 1024 * 1024;
// How long the program may take nothing, or give nothing at the end.
const int kIdleLimitMs = 10000;
// How long an ending program gets before it is killed.
const int kExitWaitMs = 2000;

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
                                    int quality, double rateFactor, int resampleRate)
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
    arguments << QStringLiteral("-s") << QString::number(InputRate(sampleRate, rateFactor)) << QStringLiteral("-")
              << QStringLiteral("-");
    return arguments;
}

bool audio_cmdlib::InitMP3(int channels, int bitsPerSample, int sampleRate, int, bitrate_mode mode, int kbps,
                           int quality, double rateFactor, int outChannels, int resampleRate, bool encoding)
{
    if (!CanEncode(channels, outChannels, encoding))
        return false;
    ExitMP3();
    const QStringList arguments =
        Arguments(channels, bitsPerSample, sampleRate, mode, kbps, quality, rateFactor, resampleRate);
    if (m_location.isEmpty()) {
        SetErrorText(tr("The LAME encoder location has not been set in the Recording tab of the %1 dialog.")
                         .arg(g_optionsDialogName));
        return false;
    }
    if (!QFileInfo::exists(m_location)) {
        SetErrorText(tr("The LAME encoder was not found at the specified location: '%1'.").arg(m_location));
        return false;
    }

    m_pProcess.reset(new QProcess);
    m_pProcess->setProcessChannelMode(QProcess::SeparateChannels);
    m_pProcess->setReadChannel(QProcess::StandardOutput);
    m_bInputClosed = false;
    m_pProcess->start(m_location, arguments, QIODevice::ReadWrite);
    if (!m_pProcess->waitForStarted(30000)) {
        SetErrorText(m_pProcess->errorString());
        m_pProcess.reset();
        m_bInputClosed = true;
        return false;
    }
    // The program says nothing before its input arrives unless the
    // arguments or the installation are wrong.
    m_pProcess->setReadChannel(QProcess::StandardError);
    m_pProcess->waitForReadyRead(1000);
    const QByteArray complaint = m_pProcess->read(1023);
    if (!complaint.isEmpty()) {
        SetErrorText(QString::fromUtf8(complaint));
        ExitMP3();
        return false;
    }
    m_pProcess->setReadChannel(QProcess::StandardOutput);
    SetBlockSizes(0, 0);
    return true;
}

void audio_cmdlib::ExitMP3()
{
    if (!m_pProcess)
        return;
    if (m_pProcess->state() != QProcess::NotRunning) {
        if (!m_bInputClosed)
            m_pProcess->closeWriteChannel();
        if (!m_pProcess->waitForFinished(kExitWaitMs)) {
            m_pProcess->kill();
            m_pProcess->waitForFinished(kExitWaitMs);
        }
    }
    m_pProcess.reset();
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
        if (m_pProcess->state() != QProcess::Running || idle.elapsed() > kIdleLimitMs)
            return false;
        m_pProcess->waitForBytesWritten(100);
        const qint64 now = m_pProcess->bytesToWrite();
        if (now < queued)
            idle.restart();
        queued = now;
    }
    return true;
}

bool audio_cmdlib::WaitForDrain()
{
    while (m_pProcess->bytesAvailable() == 0) {
        if (m_pProcess->state() == QProcess::NotRunning) {
            if (m_pProcess->exitStatus() != QProcess::NormalExit || m_pProcess->exitCode() != 0) {
                Fail(tr("The LAME encoder ended with an error."));
                return false;
            }
            return true;
        }
        if (m_sinceOutput.elapsed() > kIdleLimitMs) {
            Fail(tr("The LAME encoder did not finish."));
            return false;
        }
        m_pProcess->waitForReadyRead(100);
    }
    return true;
}

int audio_cmdlib::encodeMP3(const uchar* in, int inLen, uchar* out, int outCap, int* outLen)
{
    *outLen = 0;
    const bool ending = inLen == 0;
    if (!m_pProcess)
        return ending ? 0 : -1;
    if (!ending && !Feed(in, inLen))
        return Fail(tr("The LAME encoder does not take any more audio."));
    if (ending && !m_bInputClosed) {
        m_pProcess->closeWriteChannel();
        m_bInputClosed = true;
        m_sinceOutput.start();
    }
    // Its progress lines are of no use here.
    m_pProcess->readAllStandardError();
    m_pProcess->waitForReadyRead(0);
    for (;;) {
        if (m_pProcess->bytesAvailable() == 0 && ending) {
            if (!WaitForDrain())
                return -1;
            if (m_pProcess->bytesAvailable() == 0) {
                // The program has exited and all its output was read.
                m_pProcess.reset();
                return 0;
            }
        }
        const qint64 available = m_pProcess->bytesAvailable();
        if (available == 0 || *outLen >= outCap)
            return 0;
        const qint64 got = m_pProcess->read(reinterpret_cast<char*>(out) + *outLen,
                                            std::min<qint64>(available, outCap - *outLen));
        if (got < 0)
            return Fail(tr("Failed to read from the LAME encoder."));
        *outLen += int(got);
        if (ending)
            m_sinceOutput.restart();
    }
}
