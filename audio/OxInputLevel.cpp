/*
 * Reads and sets the volume and mute switch of one PulseAudio source, and lists the server's
 * devices. SetDeviceName turns a name into a source index, which the two level methods use
 * afterwards; until a name was found they return without asking the server. Each request opens its
 * own OxPulseConnection and blocks until the server has answered.
 */
#include "OxInputLevel.h"

#include "OxPulseConnection.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <cmath>

namespace {

QByteArray Handle(quint32 index, QAudio::Mode mode, const char* name)
{
    QByteArray handle;
    QDataStream out(&handle, QIODevice::WriteOnly);
    out << int(index) << int(mode) << QString::fromUtf8(name);
    return handle;
}

} // namespace

QList<QByteArray> availableDevices(QAudio::Mode mode)
{
    QList<QByteArray> devices;
    OxPulseConnection server;
    if (mode == QAudio::AudioInput)
        server.ForEachSource([&](const pa_source_info& info) { devices << Handle(info.index, mode, info.name); });
    else
        server.ForEachSink([&](const pa_sink_info& info) { devices << Handle(info.index, mode, info.name); });
    return devices;
}

void OxInputLevel::SetDeviceName(const QString& name)
{
    m_bFound = false;
    m_deviceName = name;
    for (const QByteArray& handle : availableDevices(QAudio::AudioInput)) {
        QDataStream in(handle);
        int index = 0;
        int mode = 0;
        QString deviceName;
        in >> index >> mode >> deviceName;
        if (deviceName == name) {
            // The handle holds the index as int; the cast back restores the unsigned value.
            m_deviceId = quint32(index);
            m_bFound = true;
        }
    }
}

float OxInputLevel::GetDeviceLevel()
{
    if (!m_bFound)
        return 0;
    // Stays 0 when no source has the remembered index any more, since the callback then does not
    // run.
    float level = 0;
    OxPulseConnection server;
    server.Source(m_deviceId, [&](const pa_source_info& info) {
        level = info.mute ? 0.0f : float(pa_cvolume_avg(&info.volume)) / PA_VOLUME_NORM;
    });
    return level;
}

void OxInputLevel::SetDeviceLevel(float level)
{
    if (!m_bFound)
        return;
    OxPulseConnection server;
    pa_cvolume volume;
    bool found = false;
    server.Source(m_deviceId, [&](const pa_source_info& info) {
        // Takes the channel count from the source itself, so the volume fits its channels.
        // Negative levels become 0 before the conversion to an unsigned type; 0.5 gives half of
        // PA_VOLUME_NORM, 32768.
        pa_cvolume_set(&volume, info.volume.channels, pa_volume_t(std::lround(std::max(level, 0.0f) * PA_VOLUME_NORM)));
        found = true;
    });
    // Without found, volume would be uninitialised. The mute switch is touched only after the
    // volume was accepted.
    if (found && server.SetSourceVolume(m_deviceId, volume))
        server.SetSourceMute(m_deviceId, level <= 0.05f);
}
