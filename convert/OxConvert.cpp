/*
 * Runs the dialog that converts the document, its selection or its tracks to another format.
 * RunCommand locks the document, copies the wanted frames into lists and shows the dialog; the
 * encoder choice fills the controls, and the worker owns the conversion and its decode thread. One
 * button starts, pauses and resumes, and the worker's signals report progress and the end. Which
 * of the save, discard and close buttons can be used follows from what has been converted and not
 * yet saved. The worker has to exist before the button states are set, because they are computed
 * from it.
 */
#include "OxConvert.h"

#include "OxAudioFragmentList.h"
#include "OxConvertWorker.h"
#include "OxDecodeThread.h"
#include "OxDocumentLock.h"
#include "OxEncoderChoice.h"
#include "OxFileProperties.h"
#include "OxGlobals.h"
#include "OxLameInstallDlg.h"
#include "OxMessageBox.h"
#include "OxPitchTempo.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxRepackInfoPtrList.h"
#include "ui_OxConvert.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QSettings>
#include <QToolTip>

#include <algorithm>

namespace {

// The choices last between dialogs under these keys. Encoder and format are stored as the text
// shown, not as an index, so they do not depend on the order of the lists.
const QString kEncoderKey = QStringLiteral("Settings/ConvertComboBoxEncoder");
const QString kFormatKey = QStringLiteral("Settings/ConvertComboBoxFormat");
const QString kChannelsKey = QStringLiteral("Settings/ConvertChannels");
const QString kRateKey = QStringLiteral("Settings/ConvertSamplerate");
const QString kLameNoticeKey = QStringLiteral("Warnings/ShowLameInstallDlg");

// The document's edit list when it has frames and may be read now.
OxRepackInfoPtrListPtr ConvertibleDocument(OxQmlController* controller)
{
    OxQmlModel* model = controller->model();
    OxAudioFragmentListPtr view = model ? model->GetAudioFragmentList() : OxAudioFragmentListPtr();
    OxRepackInfoPtrListPtr document = view ? view->GetRepackInfoPtrList() : OxRepackInfoPtrListPtr();
    // Each reason for not converting gives the same empty pointer, so the caller has a single test
    // to make.
    if (!document || document->GetStdList()->empty() || !controller->CanEditDocument())
        return OxRepackInfoPtrListPtr();
    return document;
}

} // namespace

OxConvert::OxConvert(OxQmlController* controller, QList<OxRepackInfoPtrListPtr> lists, QWidget* parent,
                     int pitchSemitones, int tempoSliderValue, bool tracks, bool selection,
                     QList<OxTagPropertyPtr> listTracks, QList<audio_lib::Ptr> encoders)
    : QDialog(parent)
    , m_ui(new Ui::OxConvert)
    , m_bTracks(tracks)
    , m_bSelection(selection)
{
    m_ui->setupUi(this);
    // Created before the first setRecordStyle call, which asks the worker how many lists are
    // converted.
    m_pWorker.reset(new OxConvertWorker(controller, std::move(lists), this, std::move(listTracks)));
    connect(m_pWorker.get(), &OxConvertWorker::raiseConvertFinished, this, &OxConvert::convertFinished);
    connect(m_pWorker.get(), &OxConvertWorker::raiseDecodeProgress, this, &OxConvert::decodeProgress);
    Ui::OxConvert& ui = *m_ui;
    // The slots that setupUi connects by name can run before this object exists, which is why they
    // test m_pChoice first.
    m_pChoice.reset(new OxEncoderChoice({ui.comboBoxConvertEncoder, ui.labelConvertEncoder, ui.radioButtonEncodeVBR,
                                         ui.radioButtonEncodeCBR, ui.radioButtonEncodeABR, ui.radioButtonMono,
                                         ui.radioButtonStereo, ui.comboBoxConvertSampFreq, ui.labelRecordingSampFreq,
                                         ui.comboBoxConvertFormat, ui.labelConvertFormat, nullptr},
                                        std::move(encoders), palette()));
    initializeWindow();
    setRecordStyle(false);
    ui.horizontalSliderTempo->setValue(tempoSliderValue);
    ui.horizontalSliderPitch->setValue(pitchSemitones);
    adjustSize();
    updateGeometry();
}

OxConvert::~OxConvert()
{
    // Stops the work while the worker and the widgets still exist. It also runs after an accept
    // that has already stopped the conversion.
    StopConversion();
}

// ---- The Convert commands ---------------------------------------------------

QList<audio_lib::Ptr> OxConvert::Encoders()
{
    return audio_lib::AudioLibFactory(boost::shared_ptr<OxAudioFrameReader>(), true, QStringLiteral("wav"));
}

QList<OxRepackInfoPtrListPtr> OxConvert::ListsToConvert(OxQmlController* controller, Scope scope,
                                                        QList<OxTagPropertyPtr>& listTracks)
{
    // Cleared before any return, so a caller never sees tracks of an earlier call. It stays empty
    // unless the scope is Tracks.
    listTracks.clear();
    const OxRepackInfoPtrListPtr document = ConvertibleDocument(controller);
    if (!document)
        return {};
    switch (scope) {
    case All:
        // A copy: the decode thread reads it while the document stays the user's.
        return {document->Select(0, -1)};
    case Selection: {
        qint64 start = 0;
        qint64 end = 0;
        // With no usable selection the result is an empty list, and RunCommand then ends without a
        // dialog.
        if (controller->SelectionInDocument(start, end))
            return {document->Select(start, end - start)};
        return {};
    }
    case Tracks:
        break;
    }
    // A track without frames gets no list; the save names it.
    QList<OxRepackInfoPtrListPtr> lists;
    const qint64 total = document->GetTotalFrames();
    for (const OxTagPropertyPtr& track : controller->model()->GetFileProperties()->GetTrackList()) {
        if (!track)
            continue;
        // The bounds are clipped to the document. With 1000 frames, a track from 900 to 1200 gives
        // 900 to 1000, and one from 1000 to 1200 has nothing left and is skipped.
        const qint64 start = std::max<qint64>(track->startFrame(), 0);
        const qint64 end = std::min(track->endFrame(), total);
        if (start >= end)
            continue;
        // Both lists grow together, so the track at an index belongs to the frames at the same
        // index.
        lists << document->Select(start, end - start);
        listTracks << track;
    }
    return lists;
}

void OxConvert::RunCommand(OxQmlController* controller, QWidget* parent, int pitchSemitones, int tempoSliderValue,
                           Scope scope)
{
    // Declared before the dialog and so released after it: the dialog's destructor stops the
    // conversion while the lock is still held.
    OxDocumentLock lock(controller->model());
    if (!lock || !controller->ShowConvertWarnDlg())
        return;
    QList<OxTagPropertyPtr> listTracks;
    const QList<OxRepackInfoPtrListPtr> lists = ListsToConvert(controller, scope, listTracks);
    if (lists.isEmpty())
        return;
    OxConvert dialog(controller, lists, parent, pitchSemitones, tempoSliderValue, scope == Tracks,
                     scope == Selection, listTracks);
    dialog.exec();
}

// ---- Choosing ----------------------------------------------------------------

void OxConvert::initializeWindow()
{
    QSettings settings;
    QString defaultFormat;
    QString formatText;
    int channels = 0;
    int rate = 0;
    // Fills defaultFormat as well, which is the fallback when no format is stored. If it returns
    // false, the empty text and the zeros above are passed on.
    if (m_pChoice->FillEncoders(settings.value(kEncoderKey).toString(), defaultFormat)) {
        formatText = settings.value(kFormatKey, defaultFormat).toString();
        channels = settings.value(kChannelsKey, 2).toInt();
        rate = settings.value(kRateKey, 44100).toInt();
    }
    UpdateControlValues(formatText, channels, rate);
}

void OxConvert::UpdateControlValues(const QString& formatText, int channels, int sampleRate)
{
    // Asked before Update, since changing controls there can call this method again through their
    // signals. Such an inner call leaves the button to the outer one, which sees the final state.
    const bool refreshing = m_pChoice->Refreshing();
    m_pChoice->Update(formatText, channels, sampleRate, false);
    if (!refreshing)
        m_ui->pushButtonConvert->setEnabled(m_pChoice->Complete());
}

void OxConvert::on_comboBoxConvertEncoder_currentIndexChanged(int index)
{
    // Qt reports index -1 when a combo box becomes empty, and there are no formats to load for
    // that.
    if (!m_pChoice || index < 0)
        return;
    // The formats of the new encoder have to be in place before the controls are updated from
    // them. No stored values are passed, as this is a change by hand.
    m_pChoice->LoadFormats(index);
    UpdateControlValues(QString(), 0, 0);
}

void OxConvert::on_comboBoxConvertSampFreq_currentIndexChanged(int)
{
    if (m_pChoice)
        UpdateControlValues(QString(), 0, 0);
}

void OxConvert::on_comboBoxConvertFormat_currentIndexChanged(int)
{
    if (m_pChoice)
        UpdateControlValues(QString(), 0, 0);
}

void OxConvert::on_radioButtonEncodeVBR_toggled(bool checked)
{
    // A variable rate has the rates of every format: the list starts over.
    if (m_pChoice && checked && !m_pChoice->Refreshing())
        m_pChoice->ClearRate();
    if (m_pChoice && checked)
        UpdateControlValues(QString(), 0, 0);
}

// Acts in both directions, so leaving the constant rate also updates the controls, while the VBR
// and ABR slots act only when their button becomes checked.
void OxConvert::on_radioButtonEncodeCBR_toggled(bool)
{
    if (m_pChoice)
        UpdateControlValues(QString(), 0, 0);
}

void OxConvert::on_radioButtonEncodeABR_toggled(bool checked)
{
    // An average rate is treated like a variable one, including the fresh start of the rate list.
    on_radioButtonEncodeVBR_toggled(checked);
}

void OxConvert::on_radioButtonMono_toggled(bool)
{
    if (m_pChoice)
        UpdateControlValues(QString(), 0, 0);
}

void OxConvert::on_radioButtonStereo_toggled(bool)
{
    if (m_pChoice)
        UpdateControlValues(QString(), 0, 0);
}

void OxConvert::ShowSliderTip(QWidget* slider, const QString& text)
{
    // The point is relative to the slider and lies above it: a slider 200 wide and 20 high gives
    // (100, -45), which is then mapped to the screen.
    QToolTip::showText(slider->mapToGlobal(QPoint(slider->width() / 2, -(slider->height() + 25))), text, slider);
}

void OxConvert::on_horizontalSliderPitch_valueChanged(int value)
{
    ShowSliderTip(m_ui->horizontalSliderPitch, OxPitchTempo::PitchToolTip(value));
}

void OxConvert::on_horizontalSliderTempo_valueChanged(int value)
{
    ShowSliderTip(m_ui->horizontalSliderTempo, OxPitchTempo::TempoToolTip(OxPitchTempo::TempoPercent(value)));
}

void OxConvert::on_pushButtonPitchReset_clicked()
{
    // Qt emits valueChanged only when the value differs, so a reset that changes nothing shows no
    // tip.
    m_ui->horizontalSliderPitch->setValue(0);
}

void OxConvert::on_pushButtonTempoReset_clicked()
{
    m_ui->horizontalSliderTempo->setValue(50);
}

// ---- Converting ----------------------------------------------------------------

void OxConvert::setVisible(bool visible)
{
    // The base class shows the dialog first, so the notice below opens over a visible parent.
    // Hiding comes through here too and needs nothing more.
    QDialog::setVisible(visible);
    if (!visible)
        return;
    QSettings settings;
    if (!m_pChoice->HasMP3Encoder() && settings.value(kLameNoticeKey, true).toBool()) {
        OxLameInstallDlg notice(this);
        notice.exec();
        if (notice.getDoNotShowAgain())
            settings.setValue(kLameNoticeKey, false);
    }
    // Once its event loop runs: closing while exec() is still showing the
    // dialog would leave that loop running.
    if (m_ui->comboBoxConvertEncoder->count() == 0)
        QMetaObject::invokeMethod(this, &OxConvert::reject, Qt::QueuedConnection);
}

void OxConvert::on_pushButtonConvert_clicked()
{
    toggleSuspend();
    // A thread that is neither running nor finished has not been started yet. The test keeps a
    // click that pauses or resumes from starting it again.
    if (m_pWorker->m_pDecodeThread && !m_pWorker->m_pDecodeThread->isRunning()
        && !m_pWorker->m_pDecodeThread->isFinished())
        m_pWorker->m_pDecodeThread->start(QThread::InheritPriority);
}

void OxConvert::toggleSuspend()
{
    // Later clicks end in this branch and only switch between paused and active; the first one
    // falls through to the setup.
    if (m_pWorker->m_bConversionStarted) {
        m_bSuspended = !m_bSuspended;
        if (m_pWorker->m_pDecodeThread)
            m_pWorker->m_pDecodeThread->setSuspendAudio(m_bSuspended);
        audioStateChanged(m_bSuspended ? QAudio::SuspendedState : QAudio::ActiveState);
        return;
    }
    // A failed setup is final for this dialog: the choices and the convert button are disabled.
    if (!initializeAudio()) {
        disableConvert(true);
        return;
    }
    m_ui->pushButtonConvert->setChecked(true);
    // The setup has already read the controls, so later changes to them would not reach the
    // conversion.
    LockChoices();
    m_ui->groupBoxRecord->setTitle(tr("Converting..."));
    m_ui->pushButtonConvert->setToolTip(tr("Press to pause conversion."));
    setRecordStyle(true);
}

bool OxConvert::initializeAudio()
{
    const supported_format* shown = m_pChoice->CurrentFormat();
    if (!shown || !m_pWorker)
        return false;
    // A copy, so that filling in the open values below does not alter the encoder's own entry.
    supported_format format = *shown;
    const int rate = m_pChoice->Rate();
    // A chosen rate wins over the one in the format. If neither gives a rate, 44100 is used.
    if (rate > 0)
        format.sampleRate = rate;
    else if (format.sampleRate == 0)
        format.sampleRate = 44100;
    // Zero means the format leaves the channels open, and then the radio buttons decide: one for
    // mono, otherwise two.
    if (format.channels == 0)
        format.channels = m_ui->radioButtonMono->isChecked() ? 1 : 2;
    const double tempo = OxPitchTempo::TempoFactor(OxPitchTempo::TempoPercent(m_ui->horizontalSliderTempo->value()));
    // The format is a local variable, so its address is valid only during this call.
    return m_pWorker->initializeAudio(m_pChoice->CurrentEncoder(), &format, tempo, m_ui->horizontalSliderPitch->value());
}

void OxConvert::audioStateChanged(QAudio::State state)
{
    if (state == QAudio::ActiveState) {
        // Setting the checked state from code does not emit clicked, so this cannot switch the
        // pause again. States other than active and suspended change nothing here.
        m_ui->pushButtonConvert->setChecked(true);
        m_ui->groupBoxRecord->setTitle(tr("Converting..."));
        m_ui->pushButtonConvert->setToolTip(tr("Press to pause converting."));
        setRecordStyle(true);
    } else if (state == QAudio::SuspendedState) {
        m_ui->pushButtonConvert->setChecked(false);
        m_ui->groupBoxRecord->setTitle(tr("Paused converting..."));
        m_ui->pushButtonConvert->setToolTip(tr("Press to resume converting."));
        setRecordStyle(false);
    }
}

void OxConvert::decodeProgress(int percent)
{
    m_ui->progressBarDecoding->setValue(percent);
    // Paints at once instead of waiting for the event loop to get to it.
    m_ui->progressBarDecoding->repaint();
}

void OxConvert::convertFinished(bool savedOk)
{
    // The signal reports success, while disableConvert expects the opposite, hence the negation.
    disableConvert(!savedOk);
}

void OxConvert::LockChoices()
{
    Ui::OxConvert& ui = *m_ui;
    for (QWidget* control : std::initializer_list<QWidget*>{
             ui.comboBoxConvertEncoder, ui.comboBoxConvertSampFreq, ui.radioButtonEncodeVBR, ui.radioButtonEncodeCBR,
             ui.radioButtonEncodeABR, ui.radioButtonMono, ui.radioButtonStereo, ui.comboBoxConvertFormat,
             ui.pushButtonPitchReset, ui.pushButtonTempoReset, ui.horizontalSliderPitch, ui.horizontalSliderTempo})
        control->setEnabled(false);
}

void OxConvert::disableConvert(bool notPossible)
{
    // Runs after success as well as failure; the argument only selects the title.
    LockChoices();
    m_ui->pushButtonConvert->setChecked(false);
    m_ui->pushButtonConvert->setEnabled(false);
    m_ui->labelPressToConvert->setEnabled(false);
    // Comes after the conversion has ended, so lists that were finished can now be saved.
    setRecordStyle(false);
    m_ui->groupBoxRecord->setTitle(notPossible ? tr("Conversion not possible!") : tr("Conversion completed."));
}

bool OxConvert::HasUnsavedAudio() const
{
    OxDecodeThread* thread = m_pWorker->m_pDecodeThread;
    // Bytes of the running thread count as well as finished lists. A first list paused halfway has
    // a count of 0 but bytes written, so it is unsaved.
    return !m_bSaved && (m_pWorker->ConvertedCount() > 0 || (thread && thread->getTotalBytesWritten() > 0));
}

void OxConvert::setRecordStyle(bool recording)
{
    // During a conversion unsaved is false, so Close can be used and the other two cannot. A first
    // list paused halfway leaves only Discard; with a finished list, Save joins it.
    const bool unsaved = !recording && HasUnsavedAudio();
    // Only finished lists can be saved; a paused single conversion has none.
    m_ui->buttonBox->button(QDialogButtonBox::Save)->setEnabled(!recording && m_pWorker->ConvertedCount() > 0);
    m_ui->buttonBox->button(QDialogButtonBox::Discard)->setEnabled(unsaved);
    m_ui->buttonBox->button(QDialogButtonBox::Close)->setEnabled(!unsaved);
}

void OxConvert::on_buttonBox_clicked(QAbstractButton* button)
{
    switch (m_ui->buttonBox->standardButton(button)) {
    case QDialogButtonBox::Save: {
        bool saved;
        if (m_bTracks) {
            saved = m_pWorker->convertTracks(QString());
        } else {
            // The worker has one method for the whole document and the selection, so it has to be
            // told which one before the call.
            m_pWorker->m_bConvSelection = m_bSelection;
            saved = m_pWorker->convertProjectOrSelction(QString());
        }
        if (saved) {
            // Set before accept, which would otherwise stop the conversion. A failed save keeps
            // the dialog open, with the converted audio still there.
            m_bSaved = true;
            accept();
        }
        break;
    }
    case QDialogButtonBox::Discard:
    case QDialogButtonBox::Close:
        // Qt turns closing a visible dialog into a call of reject, so the question about unsaved
        // audio is asked in one place for both buttons.
        close();
        break;
    default:
        break;
    }
}

void OxConvert::StopConversion()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_pWorker->StopConversion();
    QGuiApplication::restoreOverrideCursor();
}

void OxConvert::WriteSettings()
{
    QSettings settings;
    const Ui::OxConvert& ui = *m_ui;
    settings.setValue(kEncoderKey, ui.comboBoxConvertEncoder->currentText());
    settings.setValue(kChannelsKey, ui.radioButtonMono->isChecked() ? 1 : ui.radioButtonStereo->isChecked() ? 2 : 0);
    settings.setValue(kFormatKey, ui.comboBoxConvertFormat->currentText());
    // Without a current entry the data would read as 0 and overwrite the rate stored earlier.
    if (ui.comboBoxConvertSampFreq->currentIndex() >= 0)
        settings.setValue(kRateKey, ui.comboBoxConvertSampFreq->currentData().toInt());
}

void OxConvert::accept()
{
    if (!m_bSaved)
        StopConversion();
    WriteSettings();
    QDialog::accept();
}

void OxConvert::reject()
{
    // Escape and the window's close button end here too. The default answer is No, so pressing
    // Enter by mistake keeps the audio.
    if (HasUnsavedAudio()
        && OxMessageBox::warning(this, g_applicationName,
                                 tr("The audio conversion has not been saved! Are you sure you wish to discard the "
                                    "audio?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               != QMessageBox::Yes)
        return;
    // The button is disabled while the choices are incomplete and after a conversion has ended,
    // and in those cases the stored settings are left as they are.
    if (m_ui->pushButtonConvert->isEnabled())
        WriteSettings();
    // A conversion still under way is not stopped here but by the destructor, when RunCommand
    // leaves.
    QDialog::reject();
}
