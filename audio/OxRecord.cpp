#include "OxRecord.h"

#include "AudioInfo.h"
#include "OxGlobals.h"
#include "OxLameInstallDlg.h"
#include "OxMessageBox.h"
#include "OxQmlController.h"
#include "OxRecordThread.h"
#include "ui_OxRecord.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryFile>

#include <algorithm>
#include <set>

namespace {

QPointer<QWidget> s_mainWindow;
std::function<void(const QString&)> s_setLastOpenPath;

const char kDefaultLameFormat[] = "LAME encoder: VBR quality 4 (default)";
const char kDefaultAacFormat[] = "Core Audio AAC encoder: 44100Hz, 160 kbps (CBR)";

const QPalette::ColorGroup kGroups[] = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};

// Text and WindowText in every colour group, and nothing else.
QPalette RedPalette()
{
    QPalette palette;
    for (QPalette::ColorGroup group : kGroups) {
        palette.setBrush(group, QPalette::Text, QBrush(Qt::red, Qt::SolidPattern));
        palette.setBrush(group, QPalette::WindowText, QBrush(Qt::red, Qt::SolidPattern));
    }
    return palette;
}

QPalette TextColoursOf(const QPalette& from)
{
    QPalette palette;
    for (QPalette::ColorGroup group : kGroups) {
        palette.setBrush(group, QPalette::Text, from.brush(group, QPalette::Text));
        palette.setBrush(group, QPalette::WindowText, from.brush(group, QPalette::WindowText));
    }
    return palette;
}

void SetWarning(QWidget* widget, bool warn, const QPalette& warning, const QPalette& normal)
{
    widget->setPalette(warn ? warning : normal);
}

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
    m_ui->setupUi(this);
    m_encoders = audio_lib::AudioLibFactory(boost::shared_ptr<OxAudioFrameReader>(), true, QString());
    for (const audio_lib::Ptr& encoder : m_encoders)
        if (encoder->GetFileType() == QLatin1String("mp3"))
            m_bMP3EncoderAvailable = true;
    m_bUpdating = false;
    m_warningPalette = RedPalette();
    m_normalPalette = TextColoursOf(palette());
    initializeWindow();
    setRecordStyle(false);
    m_lastSavePath =
        QSettings().value("Settings/RecordLastSavePath", OxQmlController::DefaultMusicDirectory()).toString();
    processedAudio(0, 0, 0);
    connect(&m_levelTimer, &QTimer::timeout, this, &OxRecord::InputLevelCheck);
    m_levelTimer.start(200);
    adjustSize();
}

OxRecord::~OxRecord()
{
    StopRecording();
}

// ---- Filling the controls ----------------------------------------------------

void OxRecord::initializeWindow()
{
    m_bUpdating = true;
    QSettings settings;
    for (const QAudioDeviceInfo& device : m_devices.availableDevices())
        m_ui->comboBoxInputDev->addItem(device.deviceName(), QVariant::fromValue(device));
    const int storedDevice = m_ui->comboBoxInputDev->findText(
        settings.value("Settings/RecordComboBoxInputDev").toString(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (storedDevice >= 0)
        m_ui->comboBoxInputDev->setCurrentIndex(storedDevice);

    int lameIndex = -1;
    int mp3Index = -1;
    int aacIndex = -1;
    for (int i = 0; i < m_encoders.size(); ++i) {
        const QString name = m_encoders[i]->GetCodecName();
        m_ui->comboBoxRecordingEncoder->addItem(name);
        if (lameIndex < 0 && m_bMP3EncoderAvailable && name.contains(QLatin1String("LAME")))
            lameIndex = i;
        else if (mp3Index < 0 && name.contains(QLatin1String("MP3")))
            mp3Index = i;
        else if (aacIndex < 0 && name.contains(QLatin1String("AAC")))
            aacIndex = i;
    }
    const QString defaultFormat = lameIndex >= 0 ? kDefaultLameFormat : aacIndex >= 0 ? kDefaultAacFormat : "";

    int encoder = m_ui->comboBoxRecordingEncoder->findText(
        settings.value("Settings/RecordComboBoxEncoder").toString(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    for (int fallback : {lameIndex, mp3Index, aacIndex})
        if (encoder < 0)
            encoder = fallback;
    QString formatText;
    int channels = 0;
    int rate = 0;
    bool wish24Bit = false;
    if (encoder >= 0) {
        m_ui->comboBoxRecordingEncoder->setCurrentIndex(encoder);
        formatText = settings.value("Settings/RecordComboBoxFormat", defaultFormat).toString();
        channels = settings.value("Settings/RecordChannels", 2).toInt();
        rate = settings.value("Settings/RecordSamplerate", 44100).toInt();
        wish24Bit = settings.value("Settings/Record24Bit", false).toBool();
    }
    m_bUpdating = false;
    UpdateControlValues(formatText, channels, rate, wish24Bit);
}

void OxRecord::PlainUpdate()
{
    UpdateControlValues(QString(), 0, 0, false);
}

void OxRecord::UpdateControlValues(QString formatText, int channelWish, int rateWish, bool wish24Bit)
{
    if (m_bUpdating)
        return;
    m_bUpdating = true;
    // The second pass starts from the buttons and lists the first left.
    for (int pass = 0; pass < 2; ++pass)
        UpdatePass(formatText, channelWish, rateWish, wish24Bit);
    m_bUpdating = false;

    Ui::OxRecord& ui = *m_ui;
    const bool noMode =
        !ui.radioButtonEncodeVBR->isChecked() && !ui.radioButtonEncodeCBR->isChecked() && !ui.radioButtonEncodeABR->isChecked();
    const bool noChannels = !ui.radioButtonMono->isChecked() && !ui.radioButtonStereo->isChecked();
    SetWarning(ui.comboBoxInputDev, ui.comboBoxInputDev->currentIndex() < 0, m_warningPalette, m_normalPalette);
    SetWarning(ui.labelRecordingEncoder, ui.comboBoxRecordingEncoder->currentIndex() < 0, m_warningPalette,
               m_normalPalette);
    for (QWidget* mode : {ui.radioButtonEncodeVBR, ui.radioButtonEncodeCBR, ui.radioButtonEncodeABR})
        SetWarning(mode, noMode, m_warningPalette, m_normalPalette);
    SetWarning(ui.labelRecordingSampFreq, ui.comboBoxRecordingSampFreq->currentIndex() < 0, m_warningPalette,
               m_normalPalette);
    for (QWidget* channels : {ui.radioButtonMono, ui.radioButtonStereo})
        SetWarning(channels, noChannels, m_warningPalette, m_normalPalette);
    SetWarning(ui.labelRecordingFormat, ui.comboBoxRecordingFormat->currentIndex() < 0, m_warningPalette,
               m_normalPalette);
}

void OxRecord::PassCheck(const std::vector<QAbstractButton*>& cycle)
{
    auto checked = std::find_if(cycle.begin(), cycle.end(), [](QAbstractButton* b) { return b->isChecked(); });
    if (checked != cycle.end()) {
        if ((*checked)->isEnabled())
            return;
        // The next enabled one after it, round the cycle.
        const size_t at = size_t(checked - cycle.begin());
        for (size_t step = 1; step < cycle.size(); ++step) {
            QAbstractButton* next = cycle[(at + step) % cycle.size()];
            if (next->isEnabled()) {
                next->setChecked(true);
                return;
            }
        }
        return;
    }
    const auto enabled = std::count_if(cycle.begin(), cycle.end(), [](QAbstractButton* b) { return b->isEnabled(); });
    if (enabled == 1)
        (*std::find_if(cycle.begin(), cycle.end(), [](QAbstractButton* b) { return b->isEnabled(); }))->setChecked(true);
}

void OxRecord::SelectRate(int rate)
{
    m_ui->comboBoxRecordingSampFreq->setCurrentIndex(m_ui->comboBoxRecordingSampFreq->findData(rate));
}

void OxRecord::UpdatePass(QString& formatText, int channelWish, int rateWish, bool wish24Bit)
{
    Ui::OxRecord& ui = *m_ui;
    if (formatText.isEmpty())
        formatText = ui.comboBoxRecordingFormat->currentText();
    ui.comboBoxRecordingFormat->clear();
    m_shownFormats.clear();

    QComboBox* rates = ui.comboBoxRecordingSampFreq;
    const int wantedRate = rates->currentIndex() >= 0 ? rates->currentData().toInt() : rateWish;
    rates->clear();

    for (QWidget* control : std::initializer_list<QWidget*>{ui.radioButtonEncodeVBR, ui.radioButtonEncodeCBR,
                                                          ui.radioButtonEncodeABR, ui.radioButtonMono,
                                                          ui.radioButtonStereo, ui.checkBox24bitRec})
        control->setEnabled(false);
    for (const auto& format : m_allFormats) {
        if (format->mode == bitrate_mode_vbr)
            ui.radioButtonEncodeVBR->setEnabled(true);
        else if (format->mode == bitrate_mode_cbr)
            ui.radioButtonEncodeCBR->setEnabled(true);
        else if (format->mode == bitrate_mode_abr)
            ui.radioButtonEncodeABR->setEnabled(true);
        if (format->channels == 0 || format->channels == 1)
            ui.radioButtonMono->setEnabled(true);
        if ((format->channels == 0 || format->channels == 2) && m_bStereoSupported)
            ui.radioButtonStereo->setEnabled(true);
        if (format->accepts24Bit && m_b24BitSupported)
            ui.checkBox24bitRec->setEnabled(true);
    }
    if (!ui.checkBox24bitRec->isEnabled())
        ui.checkBox24bitRec->setChecked(false);
    PassCheck({ui.radioButtonEncodeVBR, ui.radioButtonEncodeCBR, ui.radioButtonEncodeABR});
    PassCheck({ui.radioButtonMono, ui.radioButtonStereo});

    const int channels = ui.radioButtonStereo->isChecked() ? 2 : ui.radioButtonMono->isChecked() ? 1 : channelWish;
    const int mode = ui.radioButtonEncodeVBR->isChecked()   ? bitrate_mode_vbr
                     : ui.radioButtonEncodeCBR->isChecked() ? bitrate_mode_cbr
                     : ui.radioButtonEncodeABR->isChecked() ? bitrate_mode_abr
                                                            : 0;
    auto channelsFit = [channels](const supported_format& f) {
        return f.channels == channels || f.channels == 0 || channels == 0;
    };

    std::set<int> rateSet;
    for (const auto& format : m_allFormats)
        if (channelsFit(*format) && (mode != bitrate_mode_cbr || format->mode == bitrate_mode_cbr))
            rateSet.insert(format->sampleRate);
    for (int rate : rateSet)
        rates->addItem(rate == 0 ? tr("(default)") : tr("%1 Hz").arg(rate), rate);
    if (wantedRate > 0)
        SelectRate(wantedRate);
    const int selectedRate = rates->currentIndex() >= 0 ? rates->currentData().toInt() : 0;

    int match = -1;
    for (const auto& format : m_allFormats) {
        const bool rateFits = format->sampleRate == selectedRate || format->sampleRate == 0 || selectedRate == 0;
        const bool modeFits = format->mode == mode || mode == 0;
        if (!channelsFit(*format) || !rateFits || !modeFits)
            continue;
        ui.comboBoxRecordingFormat->addItem(format->description);
        m_shownFormats.push_back(format.get());
        if (format->description == formatText)
            match = int(m_shownFormats.size()) - 1;
    }
    ui.comboBoxRecordingFormat->setCurrentIndex(match);

    if (match >= 0) {
        const supported_format& format = *m_shownFormats[size_t(match)];
        if (format.mode == bitrate_mode_abr)
            ui.radioButtonEncodeABR->setChecked(true);
        else if (format.mode == bitrate_mode_cbr)
            ui.radioButtonEncodeCBR->setChecked(true);
        else if (format.mode == bitrate_mode_vbr)
            ui.radioButtonEncodeVBR->setChecked(true);
        if (format.channels == 1 || channelWish == 1 || !m_bStereoSupported)
            ui.radioButtonMono->setChecked(true);
        if (m_bStereoSupported && (format.channels == 2 || channelWish == 2))
            ui.radioButtonStereo->setChecked(true);
        const int rate = format.sampleRate != 0 ? format.sampleRate : rateWish;
        if (rate > 0)
            SelectRate(rate);
        if (!format.accepts24Bit)
            ui.checkBox24bitRec->setChecked(false);
        else if (wish24Bit)
            ui.checkBox24bitRec->setChecked(true);
    }

    const bool modeChecked = ui.radioButtonEncodeVBR->isChecked() || ui.radioButtonEncodeCBR->isChecked()
                          || ui.radioButtonEncodeABR->isChecked();
    const bool channelChecked = ui.radioButtonMono->isChecked() || ui.radioButtonStereo->isChecked();
    ui.pushButtonRecord->setEnabled(ui.comboBoxRecordingFormat->currentIndex() >= 0 && modeChecked
                                    && channelChecked);
}

// ---- Control slots -------------------------------------------------------------

void OxRecord::on_comboBoxInputDev_currentIndexChanged(int index)
{
    if (index < 0)
        return;
    m_device = qvariant_cast<QAudioDeviceInfo>(m_ui->comboBoxInputDev->itemData(index));
    m_bStereoSupported = m_devices.supportedChannelCounts(m_device).contains(2);
    m_b24BitSupported = m_devices.supportedSampleSizes(m_device).contains(24);
    m_inputLevel.SetDeviceName(m_device.deviceName());
    InputLevelCheck();
    PlainUpdate();
}

void OxRecord::on_comboBoxRecordingEncoder_currentIndexChanged(int index)
{
    if (index < 0)
        return;
    m_ui->comboBoxRecordingFormat->clear();
    m_shownFormats.clear();
    m_allFormats.clear();
    const audio_lib::Ptr& encoder = m_encoders[index];
    for (int i = 0;; ++i) {
        std::unique_ptr<supported_format> format(encoder->getSupportedFormat(i));
        if (!format)
            break;
        m_allFormats.push_back(std::move(format));
    }
    PlainUpdate();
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
        m_ui->comboBoxRecordingSampFreq->setCurrentIndex(-1);
    PlainUpdate();
}

void OxRecord::on_radioButtonEncodeCBR_toggled(bool)
{
    PlainUpdate();
}

void OxRecord::on_radioButtonEncodeABR_toggled(bool checked)
{
    if (checked)
        m_ui->comboBoxRecordingSampFreq->setCurrentIndex(-1);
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
    m_bShowingLevel = true;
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
    const bool noDevices = m_ui->comboBoxInputDev->count() == 0;
    const bool noFormats = m_ui->comboBoxRecordingFormat->count() == 0;
    if (noDevices || noFormats) {
        disableRecord(true);
        const QString text = noDevices && noFormats ? tr("No suitable recording devices or recording formats found.")
                             : noDevices            ? tr("No suitable recording devices found.")
                                                    : tr("No suitable recording formats found.");
        OxMessageBox::critical(this, g_applicationName, text, QMessageBox::Ok, QMessageBox::NoButton);
    }
    QSettings settings;
    if (!m_bMP3EncoderAvailable && settings.value("Warnings/ShowLameInstallDlg", true).toBool()) {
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
    if (m_bRecordingStarted) {
        m_bSuspended = !m_bSuspended;
        if (m_pRecordThread)
            m_pRecordThread->setSuspendAudio(m_bSuspended);
        audioStateChanged(m_bSuspended ? QAudio::SuspendedState : QAudio::ActiveState);
        return;
    }
    if (!initializeAudio()) {
        disableRecord(true);
        return;
    }
    ui.pushButtonRecord->setChecked(true);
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

const supported_format* OxRecord::CurrentFormat() const
{
    const int index = m_ui->comboBoxRecordingFormat->currentIndex();
    return index >= 0 ? m_shownFormats[size_t(index)] : nullptr;
}

bool OxRecord::initializeAudio()
{
    Ui::OxRecord& ui = *m_ui;
    const supported_format* format = CurrentFormat();
    if (!format)
        return false;
    int wantedRate = ui.comboBoxRecordingSampFreq->currentIndex() >= 0
                         ? ui.comboBoxRecordingSampFreq->currentData().toInt()
                         : 0;
    if (wantedRate < 1)
        wantedRate = format->sampleRate;

    const QList<int> deviceRates = m_devices.supportedSampleRates(m_device);
    const int preferredRate = deviceRates.contains(48000)   ? 48000
                              : deviceRates.contains(44100) ? 44100
                              : deviceRates.isEmpty()       ? 44100
                                                            : *std::max_element(deviceRates.begin(), deviceRates.end());
    QAudioFormat requested;
    requested.setSampleRate(format->sampleRate != 0 ? format->sampleRate : preferredRate);
    requested.setChannelCount(format->channels != 0 ? format->channels : ui.radioButtonMono->isChecked() ? 1 : 2);
    requested.setSampleSize(ui.checkBox24bitRec->isChecked() ? 24 : 16);
    requested.setSampleType(QAudioFormat::SignedInt);
    requested.setByteOrder(QAudioFormat::LittleEndian);
    requested.setCodec(QStringLiteral("audio/pcm"));
    m_format = requested;

    double rateFactor = 1.0;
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
        rateFactor = double(requested.sampleRate()) / m_format.sampleRate();
    }

    StopRecording();
    if (ui.comboBoxInputDev->currentIndex() < 0)
        return false;
    m_device = qvariant_cast<QAudioDeviceInfo>(ui.comboBoxInputDev->currentData());
    m_pRecordThread = new OxRecordThread(m_device, m_format, m_encoders[ui.comboBoxRecordingEncoder->currentIndex()],
                                         format->mode, format->bitrate, format->vbrQuality, rateFactor,
                                         requested.channelCount(), wantedRate);
    connect(m_pRecordThread, &OxRecordThread::processedAudio, this, &OxRecord::processedAudio);
    connect(m_pRecordThread, &OxRecordThread::signalStateChanged, this, &OxRecord::audioStateChanged);
    connect(m_pRecordThread, &QThread::finished, this, &OxRecord::recordFinished);
    m_pRecordThread->start(QThread::HighPriority);
    // Its error text is only ready once it has set itself up.
    m_pRecordThread->waitForInitialisation();
    if (!m_pRecordThread->m_errorText.isEmpty()) {
        OxMessageBox::critical(this, g_applicationName, m_pRecordThread->m_errorText, QMessageBox::Ok,
                               QMessageBox::NoButton);
        StopRecording();
        return false;
    }
    m_bRecordingStarted = true;
    return true;
}

void OxRecord::StopRecording()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_pRecordThread) {
        m_pRecordThread->exit(0);
        m_pRecordThread->wait();
        delete m_pRecordThread;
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
    m_ui->frameVuRecord->repaint();
}

void OxRecord::SetStatus(const QString& text)
{
    m_ui->groupBoxRecord->setTitle(text);
}

void OxRecord::audioStateChanged(QAudio::State state)
{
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
        look = {false, QT_TR_NOOP("Stopped recording..."), QT_TR_NOOP("Recording stopped."), true};
        break;
    case QAudio::IdleState:
        look = {true, QT_TR_NOOP("Suspended recording..."), QT_TR_NOOP("Recording suspended."), false};
        break;
    default:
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
    if (!m_pRecordThread)
        return;
    if (!m_pRecordThread->m_errorText.isEmpty()) {
        OxMessageBox::critical(this, g_applicationName, tr("Recording Error: %1.").arg(m_pRecordThread->m_errorText),
                               QMessageBox::Ok, QMessageBox::NoButton);
        disableRecord(true);
    } else {
        disableRecord(false);
    }
}

bool OxRecord::HasRecordedData() const
{
    return m_pRecordThread && m_pRecordThread->getTotalBytesWritten() > 0;
}

void OxRecord::setRecordStyle(bool recording)
{
    QDialogButtonBox* buttons = m_ui->buttonBox;
    const bool data = !recording && HasRecordedData();
    buttons->button(QDialogButtonBox::Save)->setEnabled(data);
    buttons->button(QDialogButtonBox::Discard)->setEnabled(data);
    buttons->button(QDialogButtonBox::Close)->setEnabled(recording || !data);
    m_ui->lcdTimerRecord->setPalette(recording ? m_warningPalette : m_normalPalette);
}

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
    case QDialogButtonBox::Discard:
        close();
        break;
    default:
        break;
    }
}

void OxRecord::Save()
{
    if (m_pRecordThread)
        m_pRecordThread->setSuspendAudio(true);
    disableRecord(false);
    if (!m_pRecordThread)
        return;
    m_pRecordThread->StopAudioRecording();
    const boost::shared_ptr<QTemporaryFile> recording = m_pRecordThread->getDestFile();
    if (!recording)
        return;
    if (recording->size() == 0) {
        OxMessageBox::warning(this, g_applicationName, tr("No recorded audio is available to save!"), QMessageBox::Ok,
                              QMessageBox::NoButton);
        close();
        return;
    }
    const int encoder = m_ui->comboBoxRecordingEncoder->currentIndex();
    QString type = encoder >= 0 ? m_encoders[encoder]->GetFileType() : QString();
    if (type == QLatin1String("aac"))
        type = QStringLiteral("m4a");
    while (!m_bSaved) {
        const QString path =
            OxQmlController::getAudioSaveFile(this, tr("Save Recorded Audio"), m_lastSavePath, type);
        const supported_format* format = CurrentFormat();
        if (path.isEmpty() || !format)
            return;
        const QString error = AudioInfo::CopyTempFileHeaderAndFrames(*recording, path, type == QLatin1String("m4a"),
                                                                     format->sampleRate, m_format.channelCount());
        if (error.isEmpty()) {
            m_lastSavePath = QFileInfo(path).absolutePath();
            m_bSaved = true;
            accept();
            return;
        }
        // The copy's own text is not shown: the box names the file.
        const int answer = OxMessageBox::critical(
            this, g_applicationName,
            tr("Unable to save the recording to the file: %1\n"
               "Press Retry to save to another file or Cancel to cancel saving.")
                .arg(path),
            QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::NoButton);
        if (answer != QMessageBox::Retry)
            return;
    }
}

void OxRecord::StoreSettings()
{
    QSettings settings;
    settings.setValue("Settings/RecordLastSavePath", m_lastSavePath);
    if (s_mainWindow && parentWidget() == s_mainWindow && s_setLastOpenPath)
        s_setLastOpenPath(m_lastSavePath);
    settings.setValue("Settings/RecordComboBoxInputDev", m_ui->comboBoxInputDev->currentText());
    settings.setValue("Settings/RecordComboBoxEncoder", m_ui->comboBoxRecordingEncoder->currentText());
    settings.setValue("Settings/RecordChannels",
                      m_ui->radioButtonMono->isChecked() ? 1 : m_ui->radioButtonStereo->isChecked() ? 2 : 0);
    settings.setValue("Settings/RecordComboBoxFormat", m_ui->comboBoxRecordingFormat->currentText());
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
        event->ignore();
        return;
    }
    m_bClosing = true;
    QDialog::closeEvent(event);
    m_bClosing = false;
}
