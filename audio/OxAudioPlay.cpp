#include "OxAudioPlay.h"

#include "OxAudioGenerator.h"
#include "OxAudioOutput.h"
#include "OxFrameSizeInfo.h"
#include "OxMessageBox.h"
#include "OxPitchTempo.h"
#include "OxPulseConnection.h"
#include "OxRepackInfoPtrList.h"

#include <QAudioDeviceInfo>
#include <QCoreApplication>
#include <QMutexLocker>
#include <QtDebug>

namespace {

// Audio the sound server holds ahead of what is heard. On a busy machine
// the play thread, or the server itself, may get no CPU for a few hundred
// milliseconds while this plays on. A scrub and a change of volume, pitch
// or tempo are heard only after it, with the caret (which follows what is
// heard); a stop drops it at once.
constexpr qint64 kOutputBufferUSecs = 500000;

// Widgets live on the UI thread only: the box is shown there once its event
// loop runs.
void ShowOnUiThread(QMessageBox::Icon icon, const QString& text)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [icon, text] {
            if (icon == QMessageBox::Critical)
                OxMessageBox::critical(nullptr, g_applicationName, text, QMessageBox::Ok, QMessageBox::NoButton);
            else
                OxMessageBox::warning(nullptr, g_applicationName, text, QMessageBox::Ok, QMessageBox::NoButton);
        },
        Qt::QueuedConnection);
}

} // namespace

OxAudioPlay::OxAudioPlay(OxRepackInfoPtrListPtr list)
    : m_pList(std::move(list))
{
    m_pFormat = m_pList->GetFirstFramesSizeInfo();
    if (m_pFormat) {
        m_samplesPerFrame = m_pFormat->GetSamplesPerFrame();
        m_notifyInterval = m_samplesPerFrame * 1000.0 / m_pFormat->GetSampleRate();
    }
    connect(&m_positionTimer, &QTimer::timeout, this, &OxAudioPlay::PollPlayback);
}

OxAudioPlay::~OxAudioPlay()
{
    audio_close();
}

bool OxAudioPlay::InitPlayList(qint64 startFrame, qint64 numFrames)
{
    m_startFrame = startFrame;
    m_numFrames = numFrames;
    if (audio_open(m_pFormat))
        return true;
    // Nothing will be heard: the user is told why.
    ShowOnUiThread(QMessageBox::Warning, m_errorText);
    return false;
}

bool OxAudioPlay::audio_open(OxFrameSizeInfoPtr format)
{
    if (!format) {
        m_errorText = tr("There is no audio to play.");
        return false;
    }
    m_format.setSampleRate(format->GetSampleRate());
    m_format.setChannelCount(format->GetChannels());
    m_format.setSampleSize(16);
    m_format.setCodec(QStringLiteral("audio/pcm"));
    m_format.setByteOrder(QAudioFormat::LittleEndian);
    m_format.setSampleType(QAudioFormat::SignedInt);
    return createAudioOutput();
}

bool OxAudioPlay::HasOutputDevice()
{
    if (!QAudioDeviceInfo::defaultOutputDevice().isNull())
        return true;
    OxPulseConnection server;
    m_errorText = server.IsConnected()
                      ? tr("Unable to play: no audio output device was found.")
                      : tr("Unable to play: no audio output device was found. The sound server cannot be reached (%1).")
                            .arg(server.ErrorText());
    return false;
}

bool OxAudioPlay::IsFormatSupported(const QAudioFormat& format) const
{
    return QAudioDeviceInfo::defaultOutputDevice().isFormatSupported(format);
}

QAudioFormat OxAudioPlay::NearestFormat(const QAudioFormat& format) const
{
    return QAudioDeviceInfo::defaultOutputDevice().nearestFormat(format);
}

bool OxAudioPlay::createAudioOutput()
{
    audio_close();
    m_rateFactor = 1.0;
    int outChannels = 0;
    if (!HasOutputDevice()) {
        qWarning().noquote() << m_errorText;
        return false;
    }
    if (!IsFormatSupported(m_format)) {
        const QAudioFormat nearest = NearestFormat(m_format);
        if (nearest.channelCount() > m_format.channelCount()) {
            m_format.setChannelCount(nearest.channelCount());
            outChannels = nearest.channelCount();
        } else if (nearest.channelCount() < m_format.channelCount()) {
            m_errorText = QStringLiteral("Unable to open playback device with required format.\nChannels: requested=%1/available=%2")
                              .arg(m_format.channelCount())
                              .arg(nearest.channelCount());
            qWarning().noquote() << m_errorText;
            return false;
        }
        if (!IsFormatSupported(m_format)) {
            m_rateFactor = double(nearest.sampleRate()) / m_pFormat->GetSampleRate();
            m_format.setSampleRate(nearest.sampleRate());
        }
        if (!IsFormatSupported(m_format)) {
            m_errorText = tr("Unable to open the audio output device.");
            return false;
        }
    }
    m_pOutput = new OxAudioOutput(QAudioDeviceInfo::defaultOutputDevice(), m_format);
    m_pOutput->setBufferSize(m_format.bytesForDuration(kOutputBufferUSecs));
    connect(m_pOutput, &QAudioOutput::notify, this, &OxAudioPlay::notified);
    connect(m_pOutput, &QAudioOutput::stateChanged, this, &OxAudioPlay::stateChanged);
    m_pOutput->setNotifyInterval(int(m_notifyInterval));
    m_pGenerator = new OxAudioGenerator(m_pOutput, m_pList, m_rateFactor, outChannels, nullptr, true);
    connect(m_pGenerator, &QIODevice::aboutToClose, this, &OxAudioPlay::finishedPlaying);
    return true;
}

bool OxAudioPlay::StartPlayList()
{
    m_pGenerator->start(m_startFrame, m_numFrames);
    m_pOutput->start(m_pGenerator);
    if (m_pOutput->error() != QAudio::NoError) {
        m_errorText = tr("Unable to open the audio output device.");
        ShowOnUiThread(QMessageBox::Critical, m_errorText);
        return false;
    }
    m_positionTimer.start(int(m_notifyInterval));
    return true;
}

bool OxAudioPlay::audio_close()
{
    m_positionTimer.stop();
    if (m_pGenerator) {
        m_pGenerator->stop();
        m_pGenerator->disconnect(this);
        delete m_pGenerator;
        m_pGenerator = nullptr;
    }
    if (m_pOutput) {
        // Disconnected first: the stop is ours, not the device's end.
        m_pOutput->disconnect(this);
        m_pOutput->stop();
        delete m_pOutput;
        m_pOutput = nullptr;
    }
    return false;
}

double OxAudioPlay::GetPlayPosition()
{
    if (!m_pOutput || !m_pGenerator)
        return -1.0;
    m_playedUSecs = m_pOutput->playedUSecs();
    return m_pGenerator->GetTotalFramesPlayed(double(m_playedUSecs), m_volLeft, m_volRight);
}

void OxAudioPlay::CheckPlayPosition()
{
    if (!m_pOutput)
        return;
    const double position = GetPlayPosition();
    if (position != -1.0 && position != m_lastPosition) {
        m_lastPosition = position;
        emit PlayPositionChanged(position, m_volLeft, m_volRight);
    }
}

void OxAudioPlay::ScrubPlayAudio(qlonglong startFrame, qlonglong numFrames)
{
    m_startFrame = startFrame;
    m_numFrames = numFrames;
    if (m_pGenerator)
        m_pGenerator->start(startFrame, numFrames);
}

void OxAudioPlay::StopAudioOutput()
{
    audio_close();
}

void OxAudioPlay::VolumeChanged(double value)
{
    if (m_pGenerator)
        m_pGenerator->VolumeChanged(value);
}

void OxAudioPlay::PitchChanged(double value)
{
    if (m_pGenerator)
        m_pGenerator->PitchChanged(value);
}

void OxAudioPlay::TempoChanged(double value)
{
    if (m_pGenerator)
        m_pGenerator->TempoChanged(OxPitchTempo::TempoFactor(value));
}

void OxAudioPlay::notified()
{
    CheckPlayPosition();
}

void OxAudioPlay::stateChanged(QAudio::State state)
{
    if (state == QAudio::IdleState) {
        // The server ran out of audio before the data ended: a gap the
        // user hears, left for the log.
        if (m_pGenerator && !m_pGenerator->DataEnded())
            qWarning("Playback underrun: the output ran out of audio while playing.");
        PollPlayback();
    } else if (state == QAudio::StoppedState) {
        CheckPlayPosition();
        if (!m_pGenerator || m_pGenerator->DataEnded())
            Finish();
    }
}

void OxAudioPlay::PollPlayback()
{
    CheckPlayPosition();
    if (!m_pGenerator || !m_pGenerator->DataEnded())
        return;
    // Data that failed ends at once, the rest once it has been heard (the
    // last report was the range end).
    if (!m_pGenerator->errorText().isEmpty() || m_playedUSecs >= m_pOutput->processedUSecs()) {
        Finish();
        return;
    }
    // Data shorter than what the server buffers before it starts playing
    // may never be heard: once it has long had time to play, the device is
    // stopped, which reports the range end and ends the play.
    const qint64 graceUs = 2000000;
    if (m_pOutput->elapsedUSecs() > m_pOutput->processedUSecs() + graceUs)
        m_pOutput->stop();
}

void OxAudioPlay::Finish()
{
    if (m_bFinished)
        return;
    m_bFinished = true;
    m_positionTimer.stop();
    // A range that could not be decoded ends playback with its reason.
    if (m_pGenerator && m_errorText.isEmpty())
        m_errorText = m_pGenerator->errorText();
    emit PlayFinished();
}

void OxAudioPlay::finishedPlaying()
{
    Finish();
}
