// OxInputDevices: the recording devices, and the formats each can record.
//
// The recording dialog asks through this class. The system's answers come
// from QtMultimedia's devices of its default audio back end (PulseAudio,
// whose devices OxInputLevel also knows; other back ends would list the
// same devices again under other names). Tests derive from it to stand in
// for devices of other abilities.
#pragma once

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QList>

class OxInputDevices
{
public:
    virtual ~OxInputDevices() = default;

    // The devices that can record: none when no sound server is reachable.
    virtual QList<QAudioDeviceInfo> availableDevices() const;
    virtual QList<int> supportedChannelCounts(const QAudioDeviceInfo& device) const;
    virtual QList<int> supportedSampleSizes(const QAudioDeviceInfo& device) const;
    virtual QList<int> supportedSampleRates(const QAudioDeviceInfo& device) const;
    virtual bool isFormatSupported(const QAudioDeviceInfo& device, const QAudioFormat& format) const;
    virtual QAudioFormat nearestFormat(const QAudioDeviceInfo& device, const QAudioFormat& format) const;

    // The system's devices.
    static const OxInputDevices& System();
};
