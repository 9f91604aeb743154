// OxRecord: the recording dialog.
//
// Lists the input devices and the encoders (LAME when found, and the AAC
// encoder), offers the chosen encoder's formats and lets the mode (VBR,
// CBR, ABR), the sampling frequency, mono or stereo and 24-bit input narrow
// one another down (OxEncoderChoice, told what the device can do); shows
// the device's input volume on a slider, the time recorded and the input
// level. The record button starts a record thread, and pauses and resumes
// it. Save stops the recording and copies its file where the user chooses
// (".mp3" for LAME, ".m4a" for AAC); the dialog then closes. Nothing goes
// into the document. Everything runs on the UI thread; the record thread's
// reports arrive here.
//
// The last save folder is handed to the main window on closing, through the
// function it registers with SetMainWindow.
#pragma once

#include "OxInputDevices.h"
#include "OxInputLevel.h"

#include <QAudio>
#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QDialog>
#include <QPalette>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class OxEncoderChoice;
class OxQmlController;
class OxRecordThread;
class QAbstractButton;

namespace Ui {
class OxRecord;
}

class OxRecord : public QDialog
{
    Q_OBJECT
public:
    // Builds and fills the dialog from the stored settings; run it with
    // exec(). The devices are the system's unless a test stands in.
    OxRecord(OxQmlController* controller, QWidget* parent,
             const OxInputDevices& devices = OxInputDevices::System());
    ~OxRecord() override;

    // The main window and its way of taking the last save folder as its
    // last open folder; the dialog hands the folder over on closing when
    // the window is its parent.
    static void SetMainWindow(QWidget* window, std::function<void(const QString&)> setLastOpenPath);

    // On showing: refuses to run without devices or formats, and tells
    // once (until told not to) that LAME is missing.
    void setVisible(bool visible) override;

public slots:
    // Only after a successful save: stores the settings and closes.
    void accept() override;
    // Closes (asking first when a recording would be lost) and stores the
    // settings unless a recording was made.
    void reject() override;

    void on_pushButtonRecord_clicked();
    void processedAudio(qint64 processedUSecs, short volumeLeft, short volumeRight);
    void audioStateChanged(QAudio::State state);
    void recordFinished();
    void toggleSuspend();
    void InputLevelCheck();
    void on_buttonBox_clicked(QAbstractButton* button);
    void on_comboBoxInputDev_currentIndexChanged(int index);
    void on_comboBoxRecordingEncoder_currentIndexChanged(int index);
    void on_comboBoxRecordingSampFreq_currentIndexChanged(int index);
    void on_comboBoxRecordingFormat_currentIndexChanged(int index);
    void on_radioButtonEncodeVBR_toggled(bool checked);
    void on_radioButtonEncodeCBR_toggled(bool checked);
    void on_radioButtonEncodeABR_toggled(bool checked);
    void on_radioButtonMono_toggled(bool checked);
    void on_radioButtonStereo_toggled(bool checked);
    void on_sliderInputLevel_valueChanged(int value);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void initializeWindow();
    void setRecordStyle(bool recording);
    // A refresh of the encoding controls (see OxEncoderChoice) with the
    // wishes (a format text, channels, a rate, 24-bit); empty and 0 for
    // none.
    void UpdateControlValues(const QString& formatText, int channelWish, int rateWish, bool wish24Bit);
    // UpdateControlValues with no wishes.
    void PlainUpdate();
    // After a refresh that was not nested in another: Record is enabled
    // when the choice is complete, and a missing device is marked.
    void ShowChoiceState();
    void disableRecord(bool failed);
    bool initializeAudio();
    void StopRecording();

    void SetStatus(const QString& text);
    void StoreSettings();
    bool HasRecordedData() const;
    void Save();

    const OxInputDevices& m_devices;
    QAudioDeviceInfo m_device;
    QAudioFormat m_format;
    OxRecordThread* m_pRecordThread = nullptr;
    bool m_bRecordingStarted = false;
    bool m_bSuspended = false;
    QString m_lastSavePath;
    bool m_bSaved = false;
    QPalette m_warningPalette;
    QPalette m_normalPalette;
    OxInputLevel m_inputLevel;
    QTimer m_levelTimer;
    // Set while the slider shows the device's level: only the user's moves
    // change the device.
    bool m_bShowingLevel = false;
    // Set while the close event runs, which rejects the dialog.
    bool m_bClosing = false;
    std::unique_ptr<Ui::OxRecord> m_ui;
    std::unique_ptr<OxEncoderChoice> m_pChoice;
};
