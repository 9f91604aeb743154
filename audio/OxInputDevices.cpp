/*
 * Answers questions about audio input devices by passing them on to Qt; only availableDevices adds
 * a filter of its own. System() hands out one shared instance, built on the first call.
 */
#include "OxInputDevices.h"

QList<QAudioDeviceInfo> OxInputDevices::availableDevices() const
{
    // Qt can offer the same hardware through several back ends, each with its own realm; keeping
    // to the default device's realm avoids listing it twice.
    const QString realm = QAudioDeviceInfo::defaultInputDevice().realm();
    QList<QAudioDeviceInfo> devices;
    // Without a sound server the back end still lists a nameless device
    // that records nothing; a device with no channel count is none.
    for (const QAudioDeviceInfo& device : QAudioDeviceInfo::availableDevices(QAudio::AudioInput))
        if (device.realm() == realm && !device.isNull() && !supportedChannelCounts(device).isEmpty())
            devices << device;
    return devices;
}

QList<int> OxInputDevices::supportedChannelCounts(const QAudioDeviceInfo& device) const
{
    return device.supportedChannelCounts();
}

QList<int> OxInputDevices::supportedSampleSizes(const QAudioDeviceInfo& device) const
{
    return device.supportedSampleSizes();
}

QList<int> OxInputDevices::supportedSampleRates(const QAudioDeviceInfo& device) const
{
    return device.supportedSampleRates();
}

bool OxInputDevices::isFormatSupported(const QAudioDeviceInfo& device, const QAudioFormat& format) const
{
    return device.isFormatSupported(format);
}

QAudioFormat OxInputDevices::nearestFormat(const QAudioDeviceInfo& device, const QAudioFormat& format) const
{
    return device.nearestFormat(format);
}

const OxInputDevices& OxInputDevices::System()
{
    static const OxInputDevices system;
    return system;
}
