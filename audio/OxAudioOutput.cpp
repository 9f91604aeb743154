#include "OxAudioOutput.h"

#include "OxPulseConnection.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>

OxAudioOutput::OxAudioOutput(const QAudioDeviceInfo& device, const QAudioFormat& format)
    : QAudioOutput(device, format)
    , m_pServer(new OxPulseConnection)
    , m_streamIndex(PA_INVALID_INDEX)
    , m_lastPlayed(std::numeric_limits<qint64>::min())
{
}

OxAudioOutput::~OxAudioOutput() = default;

bool OxAudioOutput::ServerLatency(qint64& bufferedUs, qint64& deviceUs)
{
    const auto take = [&](const pa_sink_input_info& info) {
        bufferedUs = qint64(info.buffer_usec);
        deviceUs = qint64(info.sink_usec);
    };
    if (m_streamIndex != PA_INVALID_INDEX && m_pServer->SinkInput(m_streamIndex, take))
        return true;
    // This process plays one stream at a time: the newest of its streams
    // is this output's (an earlier one may not be gone yet).
    m_streamIndex = PA_INVALID_INDEX;
    const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());
    m_pServer->ForEachSinkInput([&](const pa_sink_input_info& info) {
        const char* owner = pa_proplist_gets(info.proplist, PA_PROP_APPLICATION_PROCESS_ID);
        if (owner && pid == owner && (m_streamIndex == PA_INVALID_INDEX || info.index > m_streamIndex)) {
            m_streamIndex = info.index;
            take(info);
        }
    });
    return m_streamIndex != PA_INVALID_INDEX;
}

qint64 OxAudioOutput::playedUSecs()
{
    const qint64 processed = processedUSecs();
    // What Qt has not seen the server take: what the server holds, what is
    // on its way there, and what it took without asking for more yet.
    qint64 queued = format().durationForBytes(std::max(0, bufferSize() - bytesFree()));
    qint64 serverQueued = 0;
    qint64 device = 0;
    // Once no more audio comes, a stream the server holds nothing of has
    // been played out, whatever remainder Qt still counts.
    if (ServerLatency(serverQueued, device))
        queued = serverQueued == 0 && state() == QAudio::IdleState ? 0 : std::max(queued, serverQueued);
    qint64 played = processed - queued - device;
    if (queued > 0) {
        m_bufferedPlayed = played;
        m_sinceBuffered.start();
    } else if (m_sinceBuffered.isValid()) {
        // The stream has run empty: the device latency now stands for
        // what it plays after it, while the stream's last audio has kept
        // playing since it was last seen waiting.
        played = std::max(played, m_bufferedPlayed + m_sinceBuffered.nsecsElapsed() / 1000);
    }
    m_lastPlayed = std::max(m_lastPlayed, std::min(played, processed));
    return m_lastPlayed;
}
