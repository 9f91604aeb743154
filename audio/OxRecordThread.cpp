/*
 * Records from an audio input into an encoder sink, with work split between two threads. run()
 * builds the sink and then the input on the record thread, lets data flow through readMore() while
 * its event loop runs, and tears the input down afterwards. Requests that touch the input go
 * through RunInRecordThread(), which posts them to m_pLoopContext; that pointer is set only while
 * requests can be taken, and m_loopMutex guards it. A stopped input ends the loop through
 * stateChanged().
 */
#include "OxRecordThread.h"

#include "AudioInfo.h"

#include <QAudioInput>
#include <QMutexLocker>
#include <QTemporaryFile>
#include <QTimer>

#include <memory>

namespace {

// Frames the read buffer holds.
const int kReadFrames = 20480;
// The input's buffer: with QtMultimedia on PulseAudio this is the size of
// the fragments the server hands out, so it decides how late data comes.
const qint64 kInputBufferUSecs = 200000;
const int kReportIntervalMs = 100;

} // namespace

OxRecordThread::OxRecordThread(QAudioDeviceInfo device, QAudioFormat format, boost::shared_ptr<audio_lib> encoder,
                               bitrate_mode mode, int bitrate, int quality, double rateFactor, int outChannels,
                               int resampleRate)
    : m_device(std::move(device))
    , m_format(std::move(format))
    , m_pEncoder(std::move(encoder))
    , m_mode(mode)
    , m_bitrate(bitrate)
    , m_quality(quality)
    , m_rateFactor(rateFactor)
    , m_outChannels(outChannels)
    , m_resampleRate(resampleRate)
{
}

// The thread must have ended by now. run() leaves the sink alive so that its file and byte count
// can still be asked for, which is why it is deleted here.
OxRecordThread::~OxRecordThread()
{
    audio_close();
    delete m_pSink;
}

void OxRecordThread::waitForInitialisation()
{
    // Taking the permit and giving it back lets later calls return at once too.
    m_initialised.acquire();
    m_initialised.release();
}

qint64 OxRecordThread::getTotalBytesWritten() const
{
    return m_pSink ? m_pSink->bytesAccepted() : 0;
}

boost::shared_ptr<QTemporaryFile> OxRecordThread::getDestFile() const
{
    return m_pSink ? m_pSink->tempFile() : boost::shared_ptr<QTemporaryFile>();
}

void OxRecordThread::run()
{
    // Requests from the UI thread are queued to this object while the
    // event loop runs; those still queued when it goes are dropped, which
    // releases their callers.
    QObject loopContext;
    QTimer reports;
    const bool ready = initializeAudio();
    if (ready) {
        // The input's own notifications may stall; the timer keeps the
        // reports coming.
        connect(&reports, &QTimer::timeout, this, &OxRecordThread::notified);
        reports.start(kReportIntervalMs);
        QMutexLocker lock(&m_loopMutex);
        m_pLoopContext = &loopContext;
    }
    // Released on failure as well, or the waiting caller would hang. On success the loop context
    // is already set, so a request made right after the wait is accepted.
    m_initialised.release();
    if (ready)
        exec();
    {
        QMutexLocker lock(&m_loopMutex);
        m_pLoopContext = nullptr;
    }
    reports.stop();
    audio_close();
}

bool OxRecordThread::initializeAudio()
{
    // For 16-bit stereo this is 2 * 2 * 20480 = 81920 bytes.
    m_buffer.resize(m_format.sampleSize() / 8 * m_format.channelCount() * kReadFrames);
    // The sink sees the requested rate; with the factor the encoder gets
    // the device's own rate back.
    QAudioFormat sinkFormat = m_format;
    // Rounded because the factor is a fraction: 44100 Hz with a factor of 48000 / 44100 must give
    // 48000, not 47999.
    sinkFormat.setSampleRate(qRound(m_format.sampleRate() * m_rateFactor));
    m_pSink = new AudioInfo(m_pEncoder, sinkFormat, m_mode, m_bitrate, m_quality, m_rateFactor, m_outChannels,
                            m_resampleRate, nullptr);
    connect(m_pSink, &AudioInfo::reportFatalError, this, &OxRecordThread::errorCheck);
    m_errorText = m_pSink->errorText();
    return m_errorText.isEmpty() && createAudioInput();
}

bool OxRecordThread::createAudioInput()
{
    m_pInput = new QAudioInput(m_device, m_format);
    m_pInput->setBufferSize(int(m_format.bytesForDuration(kInputBufferUSecs)));
    m_pInput->setNotifyInterval(kReportIntervalMs);
    connect(m_pInput, &QAudioInput::notify, this, &OxRecordThread::notified);
    connect(m_pInput, &QAudioInput::stateChanged, this, &OxRecordThread::stateChanged);
    // The sink starts first, so it is ready when the first data arrives.
    m_pSink->start();
    m_pDevice = m_pInput->start();
    if (!m_pDevice || m_pInput->error() != QAudio::NoError) {
        m_errorText = tr("Error was encountered while opening the recording device.");
        return false;
    }
    // This object lives on the UI thread, so an automatic connection would queue readMore() there;
    // the direct one keeps reading on the record thread.
    connect(m_pDevice, &QIODevice::readyRead, this, &OxRecordThread::readMore, Qt::DirectConnection);
    if (m_pSink->ErrorsDetected()) {
        m_errorText = m_pSink->errorText();
        audio_close();
        return false;
    }
    return true;
}

void OxRecordThread::readMore()
{
    // The input under-reports what it holds: read until it is empty.
    while (m_pDevice) {
        const qint64 got = m_pDevice->read(m_buffer.data(), m_buffer.size());
        if (got <= 0 || m_pSink->write(m_buffer.constData(), got) < 0)
            break;
    }
}

void OxRecordThread::StopInput()
{
    // Stopping deletes the data device.
    m_pDevice = nullptr;
    m_pInput->stop();
}

// May run more than once, as after a sink failure and again at the end of run(): the null check
// skips an input already deleted.
bool OxRecordThread::audio_close()
{
    if (m_pInput) {
        StopInput();
        disconnect(m_pInput, nullptr, this, nullptr);
        delete m_pInput;
        m_pInput = nullptr;
    }
    if (m_pSink)
        m_pSink->stop();
    return false;
}

// The inner block ends before the wait for two reasons: run() needs the mutex to finish, and the
// local reference to the releaser must go, so that only the queued request holds it.
bool OxRecordThread::RunInRecordThread(const std::function<void()>& work)
{
    QSemaphore done;
    bool ran = false;
    {
        QMutexLocker lock(&m_loopMutex);
        if (!m_pLoopContext)
            return false;
        // Released when the request has run or was dropped unrun.
        auto release = std::make_shared<QSemaphoreReleaser>(done);
        QMetaObject::invokeMethod(
            m_pLoopContext,
            [work, release, &ran] {
                work();
                ran = true;
            },
            Qt::QueuedConnection);
    }
    done.acquire();
    return ran;
}

void OxRecordThread::StopAudioRecording()
{
    RunInRecordThread([this] {
        if (m_pInput) {
            // Must come before the stop, which deletes the data device and what it still holds.
            readMore();
            StopInput();
        }
        if (m_pSink)
            m_pSink->stop();
    });
}

bool OxRecordThread::errorCheck(QString errorMessage)
{
    if (errorMessage.isEmpty())
        return false;
    m_errorText = errorMessage;
    RunInRecordThread([this] {
        if (m_pInput)
            StopInput();
    });
    return true;
}

void OxRecordThread::CancelRecording()
{
    // Called directly, not queued: the record thread may be blocked in the encoder and would not
    // get to a request.
    if (m_pEncoder)
        m_pEncoder->CancelEncoding();
    exit(0);
}

void OxRecordThread::setSuspendAudio(bool suspend)
{
    m_bSuspended = suspend;
    if (m_pSink)
        m_pSink->setSuspendAudio(suspend);
}

void OxRecordThread::notified()
{
    qlonglong time = 0;
    short level = 0;
    if (m_pSink) {
        const int bytesPerSample = m_format.sampleSize() / 8;
        // Multiplying before dividing by the rate keeps fractions of a second: 88200 bytes of
        // 16-bit stereo at 44100 Hz are 22050 frames, hence 500000 microseconds.
        time = m_pSink->bytesOffered() / m_format.channelCount() / bytesPerSample * 1000000 / m_format.sampleRate();
        if (!m_bSuspended)
            level = short(m_pSink->level() * 32767);
    }
    emit processedAudio(time, level, level);
}

void OxRecordThread::stateChanged(QAudio::State state)
{
    // m_lastState starts at -1, which is no audio state, so the first state is always passed on;
    // repeats are not.
    if (state != m_lastState)
        emit signalStateChanged(state);
    m_lastState = state;
    if (state == QAudio::StoppedState)
        exit(0);
}
