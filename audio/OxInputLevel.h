// OxInputLevel: the system's input volume of one recording device, and the
// list of the sound server's devices.
//
// Devices are PulseAudio sources (input) and sinks (output); their names
// are the device names QtMultimedia gives them. The volume is the average
// of the source's channels relative to PulseAudio's normal volume, 0 while
// the source is muted. A device that cannot be found or reached reads as 0
// and takes no settings; nothing is reported.
#pragma once

#include <QAudio>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class OxInputLevel : public QObject
{
    Q_OBJECT
public:
    OxInputLevel() = default;

    // Looks the device up by its exact name; with several of that name the
    // last one counts.
    void SetDeviceName(const QString& name);
    // The input volume 0..1 (above 1 when amplified), 0 when muted or not
    // found; negative when the device has no readable volume.
    float GetDeviceLevel();
    // Sets every channel to the level; 0.05 or less also mutes, more
    // unmutes.
    void SetDeviceLevel(float level);

signals:
    // Never sent.
    void DeviceLevelChanged(float value);

private:
    quint32 m_deviceId = 0;
    bool m_bFound = false;
    QString m_deviceName;
};

// The server's devices of one direction, each as a handle holding (written
// with QDataStream) its index (int), the mode (int) and its name (QString);
// empty when the server cannot be reached.
QList<QByteArray> availableDevices(QAudio::Mode mode);
