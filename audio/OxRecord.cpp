/*
 * Drives the recording dialog: it fills the device and encoder controls, runs one OxRecordThread
 * and saves what that recorded. Changes to the controls go through m_pChoice, whose current format
 * and encoder later configure the thread. The thread reports time, levels, state and its end
 * through signals, which set the dialog's look and buttons. Save stops the thread and copies its
 * temporary file to the chosen path. The thread object stays until StopRecording deletes it,
 * because unsaved data is judged by it and the file is fetched from it.
 */
#include "OxRecord.h"

#include "AudioInfo.h"
#include "OxEncoderChoice.h"
#include "OxGlobals.h"
#include "OxLameInstallDlg.h"
#include "OxMessageBox.h"
#include "OxQmlController.h"
#include "OxRecordThread.h"
#include "OxTextPalettes.h"
#include "ui_OxRecord.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryFile>

#include <algorithm>

namespace {

// A QPointer turns null when the window is destroyed, so StoreSettings never compares with a
// dangling pointer.
QPointer<QWidget> s_mainWindow;
std::function<void(const QString&)> s_setLastOpenPath;

} // namespace

void OxRecord::SetMainWindow(QWidget* window, std::function<void(const QString&)> setLastOpenPath)
{
    s_mainWindow = window;
    s_setLastOpenPath = std::move(setLastOpenPath);
}

OxRecord::OxRecord(OxQmlController*, QWidget* parent, const OxInputDevices& devices)
    : QDialog(parent)
    , m_devices(devices)
    , m_ui(new Ui::OxRecord)
{
    // Has to come first: the encoder choice built below is handed these widgets. The palettes must
    // also exist before initializeWindow, which ends by colouring the device box.
    m_ui->setupUi(this);
    m_warningPalette = OxTextPalettes::Warning();
    m_normalPalette = OxTextPalettes::Normal(palette());
    Ui::OxRecord& ui = *m_ui;
    m_pChoice.reset(new OxEncoderChoice(
        {ui.comboBoxRecordingEncoder, ui.labelRecordingEncoder, ui.radioButtonEncodeVBR, ui.radioButtonEncodeCBR,
         ui.radioButtonEncodeABR, ui.radioButtonMono, ui.radioButtonStereo, ui.comboBoxRecordingSampFreq,
         ui.labelRecordingSampFreq, ui.comboBoxRecordingFormat, ui.labelRecordingFormat, ui.checkBox24bitRec},
        audio_lib::AudioLibFactory(boost::shared_ptr<OxAudioFrameReader>(), true, QString()), palette()));
    // No stereo until a device offers it: without a device there is none.
    m_pChoice->SetStereoAllowed(false);
    initializeWindow();
    setRecordStyle(false);
    m_lastSavePath =
        QSettings().value("Settings/RecordLastSavePath", OxQmlController::DefaultMusicDirectory()).toString();
    // Shows a zero time and an empty level meter.
    processedAudio(0, 0, 0);
    connect(&m_levelTimer, &QTimer::timeout, this, &OxRecord::InputLevelCheck);
    // Polls five times a second, so that the slider follows volume changes made outside the
    // dialog.
    m_levelTimer.start(200);
    adjustSize();
}

OxRecord::~OxRecord()
{
    // A thread still running at this point is cancelled and waited for, so that it cannot signal a
    // destroyed dialog.
    StopRecording();
}

// ---- Filling the controls ----------------------------------------------------

void OxRecord::initializeWindow()
{
    QSettings settings;
    // Each item carries its device as data; the index slot and initializeAudio read it back from
    // there.
    for (const QAudioDeviceInfo& device : m_devices.availableDevices())
        m_ui->comboBoxInputDev->addItem(device.deviceName(), QVariant::fromValue(device));
    const int storedDevice = m_ui->comboBoxInputDev->findText(
        settings.value("Settings/RecordComboBoxInputDev").toString(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A stored device that is no longer present is not found (-1), and the box keeps its current
    // entry.
    if (storedDevice >= 0)
        m_ui->comboBoxInputDev->setCurrentIndex(storedDevice);

    QString defaultFormat;
    QString formatText;
    int channels = 0;
    int rate = 0;
    bool wish24Bit = false;
    // When no encoder could be filled in, the wishes stay empty and the stored format settings are
    // not read.
    if (m_pChoice->FillEncoders(settings.value("Settings/RecordComboBoxEncoder").toString(), defaultFormat)) {
        formatText = settings.value("Settings/RecordComboBoxFormat", defaultFormat).toString();
        channels = settings.value("Settings/RecordChannels", 2).toInt();
        rate = settings.value("Settings/RecordSamplerate", 44100).toInt();
        wish24Bit = settings.value("Settings/Record24Bit", false).toBool();
    }
    UpdateControlValues(formatText, channels, rate, wish24Bit);
}

void OxRecord::PlainUpdate()
{
    // Empty text, zeros and false state no wish, unlike initializeWindow, which passes the stored
    // settings.
    UpdateControlValues(QString(), 0, 0, false);
}

void OxRecord::UpdateControlValues(const QString& formatText, int channelWish, int rateWish, bool wish24Bit)
{
    // Read before the update, because changing the controls can call their slots and so come back
    // here. Such nested calls leave the state to the outermost one, which shows it once everything
    // is settled.
    const bool refreshing = m_pChoice->Refreshing();
    m_pChoice->Update(formatText, channelWish, rateWish, wish24Bit);
    if (!refreshing)
        ShowChoiceState();
}

void OxRecord::ShowChoiceState()
{
    // Recording can only be started while the choice is complete; a missing device is marked with
    // the warning colours.
    m_ui->pushButtonRecord->setEnabled(m_pChoice->Complete());
    m_ui->comboBoxInputDev->setPalette(m_ui->comboBoxInputDev->currentIndex() < 0 ? m_warningPalette
                                                                                  : m_normalPalette);
}

// ---- Control slots -------------------------------------------------------------

void OxRecord::on_comboBoxInputDev_currentIndexChanged(int index)
{
    if (index < 0)
        return;
    // Set before the calls below, which ask for this device's abilities. Stereo needs a channel
    // count of 2 among them, 24-bit a sample size of 24.
    m_device = qvariant_cast<QAudioDeviceInfo>(m_ui->comboBoxInputDev->itemData(index));
    m_pChoice->SetStereoAllowed(m_devices.supportedChannelCounts(m_device).contains(2));
    m_pChoice->Set24BitAllowed(m_devices.supportedSampleSizes(m_device).contains(24));
    // Level readings refer to the device named last, so the name is set before the level is
    // checked.
    m_inputLevel.SetDeviceName(m_device.deviceName());
    InputLevelCheck();
    PlainUpdate();
}

void OxRecord::on_comboBoxRecordingEncoder_currentIndexChanged(int index)
{
    if (index < 0)
        return;
    // Loading refreshes the controls itself.
    const bool refreshing = m_pChoice->Refreshing();
    // The state is read before loading and shown after it only by the outermost call, as in
    // UpdateControlValues.
    m_pChoice->LoadFormats(index);
    if (!refreshing)
        ShowChoiceState();
}

void OxRecord::on_comboBoxRecordingSampFreq_currentIndexChanged(int)
{
    PlainUpdate();
}

void OxRecord::on_comboBoxRecordingFormat_currentIndexChanged(int)
{
    PlainUpdate();
}

void OxRecord::on_radioButtonEncodeVBR_toggled(bool checked)
{
    // The rates of all modes come back; none is kept.
    if (checked)
        m_pChoice->ClearRate();
    PlainUpdate();
}

void OxRecord::on_radioButtonEncodeCBR_toggled(bool)
{
    // Unlike the VBR and ABR slots, this one leaves the chosen rate alone.
    PlainUpdate();
}

void OxRecord::on_radioButtonEncodeABR_toggled(bool checked)
{
    if (checked)
        m_pChoice->ClearRate();
    PlainUpdate();
}

void OxRecord::on_radioButtonMono_toggled(bool)
{
    PlainUpdate();
}

void OxRecord::on_radioButtonStereo_toggled(bool)
{
    PlainUpdate();
}

// ---- Input level -----------------------------------------------------------------

void OxRecord::InputLevelCheck()
{
    const float level = m_inputLevel.GetDeviceLevel();
    if (level < 0) {
        m_ui->sliderInputLevel->setEnabled(false);
        return;
    }
    // setValue calls the valueChanged slot before it returns; the flag tells that slot that the
    // device, not the user, moved the slider.
    m_bShowingLevel = true;
    // Adding 0.5 rounds to the nearest percent: 0.456 gives 46. An amplified input above 1 is held
    // at the slider's maximum.
    m_ui->sliderInputLevel->setValue(int(level * 100.0f + 0.5f));
    m_bShowingLevel = false;
}

void OxRecord::on_sliderInputLevel_valueChanged(int value)
{
    // Showing the device's level must not write it back: that would round
    // it to whole percents, and keep a muted input at volume 0.
    if (!m_bShowingLevel)
        m_inputLevel.SetDeviceLevel(value / 100.0f);
    m_ui->lineEditRecLevel->setText(QString::number(value));
}

// ---- Showing ------------------------------------------------------------------------

void OxRecord::setVisible(bool visible)
{
    QDialog::setVisible(visible);
    if (!visible)
        return;
    // Both counts are taken before the message, which names whichever of the two is missing or
    // both.
    const bool noDevices = m_ui->comboBoxInputDev->count() == 0;
    const bool noFormats = m_ui->comboBoxRecordingFormat->count() == 0;
    if (noDevices || noFormats) {
        // Comes before the message box, so that the controls are already disabled while it is
        // open.
        disableRecord(true);
        const QString text = noDevices && noFormats ? tr("No suitable recording devices or recording formats found.")
                             : noDevices            ? tr("No suitable recording devices found.")
                                                    : tr("No suitable recording formats found.");
        OxMessageBox::critical(this, g_applicationName, text, QMessageBox::Ok, QMessageBox::NoButton);
    }
    QSettings settings;
    // Asked at each showing until an MP3 encoder is found or the user ticks the box that turns the
    // notice off.
    if (!m_pChoice->HasMP3Encoder() && settings.value("Warnings/ShowLameInstallDlg", true).toBool()) {
        OxLameInstallDlg notice(this);
        notice.exec();
        if (notice.getDoNotShowAgain())
            settings.setValue("Warnings/ShowLameInstallDlg", false);
    }
    // Closed once its event loop runs: closing while exec() is still
    // showing the dialog would leave that loop running.
    if (m_ui->comboBoxRecordingEncoder->count() == 0 || noDevices)
        QMetaObject::invokeMethod(this, &OxRecord::reject, Qt::QueuedConnection);
}

// ---- Recording -------------------------------------------------------------------

void OxRecord::on_pushButtonRecord_clicked()
{
    toggleSuspend();
}

void OxRecord::toggleSuspend()
{
    Ui::OxRecord& ui = *m_ui;
    // Set once initializeAudio has succeeded and not reset here, so from then on the button
    // switches between pause and resume instead of starting a second recording.
    if (m_bRecordingStarted) {
        m_bSuspended = !m_bSuspended;
        if (m_pRecordThread)
            m_pRecordThread->setSuspendAudio(m_bSuspended);
        // Called directly, so the dialog changes at once without waiting for the thread to report
        // its state.
        audioStateChanged(m_bSuspended ? QAudio::SuspendedState : QAudio::ActiveState);
        return;
    }
    if (!initializeAudio()) {
        disableRecord(true);
        return;
    }
    ui.pushButtonRecord->setChecked(true);
    // The thread was set up from these controls; they stay disabled from here on, also while
    // paused. The level slider is not among them and can still be moved.
    for (QWidget* control : std::initializer_list<QWidget*>{
             ui.comboBoxInputDev, ui.comboBoxRecordingEncoder, ui.comboBoxRecordingSampFreq,
             ui.comboBoxRecordingFormat, ui.radioButtonEncodeVBR, ui.radioButtonEncodeCBR, ui.radioButtonEncodeABR,
             ui.radioButtonMono, ui.radioButtonStereo, ui.checkBox24bitRec})
        control->setEnabled(false);
    ui.frameVuRecord->setVolume(0, 0);
    SetStatus(tr("Recording..."));
    ui.pushButtonRecord->setToolTip(tr("Press to pause recording."));
    setRecordStyle(true);
}

// Works out the capture format, checks it against the device and starts the thread. Returns true
// only once the thread has set itself up without an error; after false, toggleSuspend disables the
// dialog.
bool OxRecord::initializeAudio()
{
    Ui::OxRecord& ui = *m_ui;
    const supported_format* format = m_pChoice->CurrentFormat();
    if (!format)
        return false;
    // The rate picked in the box is separate from the capture rate below; both are handed to the
    // thread. With nothing picked, or a value below 1, the format's own rate is used.
    int wantedRate = ui.comboBoxRecordingSampFreq->currentIndex() >= 0
                         ? ui.comboBoxRecordingSampFreq->currentData().toInt()
                         : 0;
    if (wantedRate < 1)
        wantedRate = format->sampleRate;

    const QList<int> deviceRates = m_devices.supportedSampleRates(m_device);
    // Used when the format leaves the rate open. A device offering 8000, 16000 and 96000 gets
    // 96000; an empty list gives 44100 and must be tested before max_element is dereferenced.
    const int preferredRate = deviceRates.contains(48000)   ? 48000
                              : deviceRates.contains(44100) ? 44100
                              : deviceRates.isEmpty()       ? 44100
                                                            : *std::max_element(deviceRates.begin(), deviceRates.end());
    QAudioFormat requested;
    // A zero rate or channel count in the format means that it does not fix that value. The rate
    // then comes from the device and the channels from the radio buttons.
    requested.setSampleRate(format->sampleRate != 0 ? format->sampleRate : preferredRate);
    requested.setChannelCount(format->channels != 0 ? format->channels : ui.radioButtonMono->isChecked() ? 1 : 2);
    requested.setSampleSize(ui.checkBox24bitRec->isChecked() ? 24 : 16);
    requested.setSampleType(QAudioFormat::SignedInt);
    requested.setByteOrder(QAudioFormat::LittleEndian);
    requested.setCodec(QStringLiteral("audio/pcm"));
    m_format = requested;

    double rateFactor = 1.0;
    // The nearest format is accepted when only the rate differs. Another channel count or sample
    // size is refused with a message, since the user chose those.
    if (!m_devices.isFormatSupported(m_device, requested)) {
        m_format = m_devices.nearestFormat(m_device, requested);
        const bool channelsDiffer = m_format.channelCount() != requested.channelCount();
        const bool sizeDiffers = m_format.sampleSize() != requested.sampleSize();
        if (channelsDiffer || sizeDiffers) {
            const QString what = QStringLiteral("\n") + (channelsDiffer ? tr("Stereo mode ") : QString())
                                 + (channelsDiffer && sizeDiffers ? tr("or ") : QString())
                                 + (sizeDiffers ? tr("24-bit recording ") : QString())
                                 + tr("may not be supported on your hardware.");
            OxMessageBox::critical(this, g_applicationName,
                                   tr("Unable to open recording device with selected format.%1").arg(what),
                                   QMessageBox::Ok, QMessageBox::NoButton);
            return false;
        }
        // How many requested samples stand for one captured sample: 48000 wanted from a device
        // running at 44100 gives about 1.088. It stays 1.0 when the device takes the requested
        // format.
        rateFactor = double(requested.sampleRate()) / m_format.sampleRate();
    }

    // Clears away an earlier thread before its pointer is overwritten below.
    StopRecording();
    if (ui.comboBoxInputDev->currentIndex() < 0)
        return false;
    m_device = qvariant_cast<QAudioDeviceInfo>(ui.comboBoxInputDev->currentData());
    m_pRecordThread = new OxRecordThread(m_device, m_format, m_pChoice->CurrentEncoder(),
                                         format->mode, format->bitrate, format->vbrQuality, rateFactor,
                                         requested.channelCount(), wantedRate);
    // Connected before the start, so that no early report is missed. The thread emits from its own
    // context, and these connections bring the calls to the dialog's thread.
    connect(m_pRecordThread, &OxRecordThread::processedAudio, this, &OxRecord::processedAudio);
    connect(m_pRecordThread, &OxRecordThread::signalStateChanged, this, &OxRecord::audioStateChanged);
    connect(m_pRecordThread, &QThread::finished, this, &OxRecord::recordFinished);
    m_pRecordThread->start(QThread::HighPriority);
    // Its error text is only ready once it has set itself up.
    m_pRecordThread->waitForInitialisation();
    if (!m_pRecordThread->m_errorText.isEmpty()) {
        OxMessageBox::critical(this, g_applicationName, m_pRecordThread->m_errorText, QMessageBox::Ok,
                               QMessageBox::NoButton);
        // Deletes the failed thread, so its error is not reported again by a later recordFinished.
        StopRecording();
        return false;
    }
    m_bRecordingStarted = true;
    return true;
}

// Cancels the recording and blocks until the thread has ended. Without a thread it does nothing
// but switch the cursor, so it may be called repeatedly. Afterwards HasRecordedData is false.
void OxRecord::StopRecording()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_pRecordThread) {
        m_pRecordThread->CancelRecording();
        m_pRecordThread->wait();
        delete m_pRecordThread;
        // A queued recordFinished can still arrive after the deletion; it finds the null pointer
        // and returns.
        m_pRecordThread = nullptr;
    }
    QApplication::restoreOverrideCursor();
}

void OxRecord::processedAudio(qint64 processedUSecs, short volumeLeft, short volumeRight)
{
    // Whole tenths of a second.
    const qint64 ms = int(processedUSecs / 1000) / 100 * 100;
    m_ui->lcdTimerRecord->display(OxQmlController::GetTimeString(ms, true, false));
    m_ui->frameVuRecord->setVolume(volumeLeft, volumeRight);
    // Painted at once instead of being left to the next paint event.
    m_ui->frameVuRecord->repaint();
}

void OxRecord::SetStatus(const QString& text)
{
    m_ui->groupBoxRecord->setTitle(text);
}

void OxRecord::audioStateChanged(QAudio::State state)
{
    // The texts are only marked for translation in the table; tr translates them when they are
    // shown.
    struct Look
    {
        bool checked;
        const char* status;
        const char* toolTip;
        bool recordStyle;
    };
    Look look;
    switch (state) {
    case QAudio::ActiveState:
        look = {true, QT_TR_NOOP("Recording..."), QT_TR_NOOP("Press to pause recording."), true};
        break;
    case QAudio::SuspendedState:
        look = {false, QT_TR_NOOP("Paused recording..."), QT_TR_NOOP("Press to resume recording."), false};
        break;
    case QAudio::StoppedState:
        // Keeps the recording style, so that Save and Discard stay disabled until recordFinished
        // reports the end of the thread.
        look = {false, QT_TR_NOOP("Stopped recording..."), QT_TR_NOOP("Recording stopped."), true};
        break;
    case QAudio::IdleState:
        look = {true, QT_TR_NOOP("Suspended recording..."), QT_TR_NOOP("Recording suspended."), false};
        break;
    default:
        // Other states leave the dialog as it is.
        return;
    }
    m_ui->pushButtonRecord->setChecked(look.checked);
    m_ui->frameVuRecord->setVolume(0, 0);
    SetStatus(tr(look.status));
    m_ui->pushButtonRecord->setToolTip(tr(look.toolTip));
    setRecordStyle(look.recordStyle);
}

void OxRecord::recordFinished()
{
    // The thread may have been deleted by StopRecording before this call was delivered.
    if (!m_pRecordThread)
        return;
    if (!m_pRecordThread->m_errorText.isEmpty()) {
        OxMessageBox::critical(this, g_applicationName,
                               OxMessageBox::Punctuated(tr("Recording Error: %1.").arg(m_pRecordThread->m_errorText)),
                               QMessageBox::Ok, QMessageBox::NoButton);
        disableRecord(true);
    } else {
        disableRecord(false);
    }
}

bool OxRecord::HasRecordedData() const
{
    // Without a thread there is nothing to save, even if one ran before.
    return m_pRecordThread && m_pRecordThread->getTotalBytesWritten() > 0;
}

// Save and Discard are offered only while not recording and with data present; Close is offered in
// the other cases. A paused recording with data therefore has to be saved or discarded.
void OxRecord::setRecordStyle(bool recording)
{
    QDialogButtonBox* buttons = m_ui->buttonBox;
    const bool data = !recording && HasRecordedData();
    buttons->button(QDialogButtonBox::Save)->setEnabled(data);
    buttons->button(QDialogButtonBox::Discard)->setEnabled(data);
    buttons->button(QDialogButtonBox::Close)->setEnabled(recording || !data);
    m_ui->lcdTimerRecord->setPalette(recording ? m_warningPalette : m_normalPalette);
}

// Ends the use of the recording controls for this dialog, whether it failed or completed. The
// button box is not disabled: setRecordStyle still offers Save and Discard if data was written,
// even after a failure.
void OxRecord::disableRecord(bool failed)
{
    Ui::OxRecord& ui = *m_ui;
    for (QWidget* control : std::initializer_list<QWidget*>{
             ui.comboBoxInputDev, ui.sliderInputLevel, ui.lineEditRecLevel, ui.comboBoxRecordingEncoder,
             ui.comboBoxRecordingSampFreq, ui.comboBoxRecordingFormat, ui.radioButtonEncodeVBR,
             ui.radioButtonEncodeCBR, ui.radioButtonEncodeABR, ui.radioButtonMono, ui.radioButtonStereo,
             ui.checkBox24bitRec, ui.frameVuRecord, ui.pushButtonRecord, ui.labelPressToRecord, ui.lcdTimerRecord})
        control->setEnabled(false);
    ui.pushButtonRecord->setChecked(false);
    setRecordStyle(false);
    SetStatus(failed ? tr("Recording not possible!") : tr("Recording completed."));
}

// ---- Saving and closing ------------------------------------------------------------

void OxRecord::on_buttonBox_clicked(QAbstractButton* button)
{
    switch (m_ui->buttonBox->standardButton(button)) {
    case QDialogButtonBox::Save:
        Save();
        break;
    case QDialogButtonBox::Close:
    // Discard takes the same way as Close, so the question in closeEvent still comes before data
    // is dropped.
    case QDialogButtonBox::Discard:
        close();
        break;
    default:
        break;
    }
}

void OxRecord::Save()
{
    // Stops further audio from being taken in before the controls are locked and the recording is
    // ended.
    if (m_pRecordThread)
        m_pRecordThread->setSuspendAudio(true);
    disableRecord(false);
    if (!m_pRecordThread)
        return;
    m_pRecordThread->StopAudioRecording();
    // The shared pointer keeps the temporary file alive during the dialogs below.
    const boost::shared_ptr<QTemporaryFile> recording = m_pRecordThread->getDestFile();
    if (!recording)
        return;
    if (recording->size() == 0) {
        OxMessageBox::warning(this, g_applicationName, tr("No recorded audio is available to save!"), QMessageBox::Ok,
                              QMessageBox::NoButton);
        close();
        return;
    }
    const audio_lib::Ptr encoder = m_pChoice->CurrentEncoder();
    QString type = encoder ? encoder->GetFileType() : QString();
    // AAC recordings are saved in an MP4 container, hence the other extension; the same test later
    // tells the copy function about it.
    if (type == QLatin1String("aac"))
        type = QStringLiteral("m4a");
    // Runs again only when the copy failed and the user chose Retry, and asks for a path each
    // time.
    while (!m_bSaved) {
        const QString path =
            OxQmlController::getAudioSaveFile(this, tr("Save Recorded Audio"), m_lastSavePath, type);
        const supported_format* format = m_pChoice->CurrentFormat();
        // A cancelled file dialog returns with m_bSaved still false. The dialog stays open, the
        // recording can be saved again, and closing still asks about it.
        if (path.isEmpty() || !format)
            return;
        const QString error = AudioInfo::CopyTempFileHeaderAndFrames(*recording, path, type == QLatin1String("m4a"),
                                                                     format->sampleRate, m_format.channelCount());
        if (error.isEmpty()) {
            m_lastSavePath = QFileInfo(path).absolutePath();
            // Must be set before accept(), which ignores calls while nothing is saved.
            m_bSaved = true;
            accept();
            return;
        }
        const int answer = OxMessageBox::critical(
            this, g_applicationName,
            tr("Unable to save the recording to the file: %1\n%2\n"
               "Press Retry to save to another file or Cancel to cancel saving.")
                .arg(QDir::toNativeSeparators(path), error),
            QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::NoButton);
        if (answer != QMessageBox::Retry)
            return;
    }
}

void OxRecord::StoreSettings()
{
    QSettings settings;
    settings.setValue("Settings/RecordLastSavePath", m_lastSavePath);
    // The program's last open path is changed only when this dialog belongs to the registered main
    // window.
    if (s_mainWindow && parentWidget() == s_mainWindow && s_setLastOpenPath)
        s_setLastOpenPath(m_lastSavePath);
    settings.setValue("Settings/RecordComboBoxInputDev", m_ui->comboBoxInputDev->currentText());
    settings.setValue("Settings/RecordComboBoxEncoder", m_ui->comboBoxRecordingEncoder->currentText());
    // Stores 0 when neither button is checked, which is read back as no wish for a channel count.
    settings.setValue("Settings/RecordChannels",
                      m_ui->radioButtonMono->isChecked() ? 1 : m_ui->radioButtonStereo->isChecked() ? 2 : 0);
    settings.setValue("Settings/RecordComboBoxFormat", m_ui->comboBoxRecordingFormat->currentText());
    // With no rate selected, the previously stored one is kept.
    if (m_ui->comboBoxRecordingSampFreq->currentIndex() >= 0)
        settings.setValue("Settings/RecordSamplerate", m_ui->comboBoxRecordingSampFreq->currentData().toInt());
    settings.setValue("Settings/Record24Bit", m_ui->checkBox24bitRec->isChecked());
}

void OxRecord::accept()
{
    // The Save button's accepted() follows its click, which may have
    // saved and closed already.
    if (!m_bSaved || !isVisible())
        return;
    // The copy is complete by now, so the thread and its data can go before the dialog closes.
    StopRecording();
    disableRecord(false);
    StoreSettings();
    QDialog::accept();
}

void OxRecord::reject()
{
    // Escape and the dialog's own closing go through the close event,
    // which asks about an unsaved recording and then rejects.
    if (!m_bClosing) {
        close();
        return;
    }
    // The button is disabled after a failure or with an incomplete choice. Skipping the store then
    // keeps empty boxes from overwriting the remembered settings.
    if (m_ui->pushButtonRecord->isEnabled())
        StoreSettings();
    QDialog::reject();
}

void OxRecord::closeEvent(QCloseEvent* event)
{
    if (HasRecordedData() && !m_bSaved
        && OxMessageBox::warning(
               this, g_applicationName,
               tr("The audio recording has not been saved! Are you sure you wish to discard the recording?"),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               != QMessageBox::Yes) {
        // Any answer other than Yes keeps the dialog and its recording open.
        event->ignore();
        return;
    }
    // QDialog::closeEvent calls reject(); the flag lets that call through to QDialog::reject
    // instead of starting another close. It is reset in case the dialog is shown again.
    m_bClosing = true;
    QDialog::closeEvent(event);
    m_bClosing = false;
}
