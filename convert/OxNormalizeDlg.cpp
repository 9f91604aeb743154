/*
 * Runs a loop of decode, evaluate and repeat around one slider. A scan's report goes through
 * MaxVolumes to ProcessMaxVolumes, where Evaluate turns the peak into steps; SetLevelChange then
 * moves the slider, whose handler fills the level fields, or RestartMessageBox leads through
 * DoRecalculation to another scan. m_appliedSteps has to equal the change made to the copy's
 * gains, since a peak is converted back with it. The scan thread reads that same copy, so StopScan
 * comes before a gain change.
 */
#include "OxNormalizeDlg.h"

#include "OxDecodeThread.h"
#include "OxFileTypeFactory.h"
#include "OxFrameListIterator.h"
#include "OxGlobals.h"
#include "OxMessageBox.h"
#include "OxQmlController.h"
#include "OxTextPalettes.h"
#include "ui_OxNormalizeDlg.h"

#include <QCloseEvent>
#include <QDoubleValidator>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QIntValidator>
#include <QPushButton>
#include <QScreen>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace {

const QString kTargetKey = QStringLiteral("Settings/NormalizeTargetdB");
// ln(10) / 20 and 1 / ln(2): dB and steps as the program computes them.
const double kdBPerNeper = 0.11512925464970228;
const double kLog2e = 1.4426950408889634;
const int kFullScale = 32767;
const int kHeadroomSteps = -16;

double dB(double ratio)
{
    return std::log(ratio) / kdBPerNeper;
}

// Whole steps from amplitude a to amplitude b, rounded down.
int StepsBetween(double a, double b)
{
    // Four steps double the amplitude, hence log2 times 4. floor also rounds negative counts down,
    // which a cast alone would not: from 1.0 to 0.8 is -1.29, so -2, and b is not exceeded.
    return int(std::floor(std::log(b / a) * kLog2e * 4));
}

qint64 MonotonicMs()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

OxNormalizeDlg::Clock s_clock = MonotonicMs;

} // namespace

OxNormalizeDlg::OxNormalizeDlg(OxRepackInfoPtrListPtr selection, QWidget* parent)
    : QDialog(parent)
    , m_ui(new Ui::OxNormalizeDlg)
    , m_pSelection(std::move(selection))
    , m_pdBValidator(new QDoubleValidator(-96, 96, 1, this))
    , m_pStepsValidator(new QIntValidator(-48, 72, this))
    , m_warningPalette(OxTextPalettes::Warning())
{
    m_ui->setupUi(this);
    m_ui->labelStepsdB->setMinimumWidth(40);
    m_normalPalette = OxTextPalettes::Normal(palette());
    m_ui->progressBarDecoding->setValue(0);
    m_ui->pushButtonRecalc->setEnabled(false);
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    m_ui->buttonBox->button(QDialogButtonBox::Reset)->setEnabled(false);

    m_appliedSteps = kHeadroomSteps;
    ChangeCalculateGlobalGain(kHeadroomSteps);

    m_targetdB = QSettings().value(kTargetKey, 0.0).toDouble();
    const QString target = getdBTextString(m_targetdB);
    // setupUi connects the on_... slots by name, so this can already run the target handlers. Both
    // peaks are still -1 then, so no peak is evaluated, and the scan started below disables
    // Re-calculate again.
    m_ui->lineEditTargetdB_2->setText(target);
    m_ui->lineEditTargetdB->setText(target);
    m_pdBValidator->setNotation(QDoubleValidator::StandardNotation);
    m_ui->lineEditTargetdB->setValidator(m_pdBValidator);
    m_ui->lineEditTargetdB_2->setValidator(m_pdBValidator);
    m_ui->lineEditChangeSteps->setValidator(m_pStepsValidator);

    m_startMs = s_clock();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        availableGeometryChanged(screen->availableGeometry());
    StartCalcualteThread();
}

OxNormalizeDlg::~OxNormalizeDlg()
{
    StopScan();
}

QDialog* OxNormalizeDlg::Create(OxRepackInfoPtrListPtr selection, QWidget* parent)
{
    return new OxNormalizeDlg(std::move(selection), parent);
}

void OxNormalizeDlg::SetClock(Clock clock)
{
    // Calling an empty std::function would throw, so the default takes its place.
    s_clock = clock ? std::move(clock) : Clock(MonotonicMs);
}

QString OxNormalizeDlg::getdBTextString(double value)
{
    // The sign is chosen before rounding: 0.04 gives "+0.0", exactly 0 gives "0.0".
    return QStringLiteral("%1%2").arg(value > 0 ? QStringLiteral("+") : QString()).arg(value, 0, 'f', 1);
}

OxNormalizeDlg::Evaluation OxNormalizeDlg::Evaluate(int peak, int applied, double targetdB)
{
    // Takes the applied steps back out. Peak 10000 found at -16 steps with a target of 0 dB: t is
    // 16, source 160000, and log2(32767 / 160000) * 4 is -9.15, so steps is -10.
    const double t = std::pow(2.0, -applied / 4.0);
    const double source = t * peak;
    const double target = std::pow(10.0, targetdB / 20.0) * kFullScale;
    const int steps = StepsBetween(source, target);
    // Near a step boundary a slightly different peak gives another count:
    // the count holds when it stays the same for the peak a little above
    // and a little below the one measured.
    const int e = std::abs(steps - applied) / 4 + 1;
    // The tolerance doubles for every four steps between the count and the scan's gain. Peak 16384
    // at -16 steps for 0 dB gives -12.0002, so -13, and e is 1; the peak lowered by the margin
    // gives -11.9998, so -12, and the count is not accurate.
    const double margin = (kFullScale - std::pow(2.0, e)) / kFullScale;
    const int above = StepsBetween(t * margin * peak, target);
    const int below = StepsBetween(t * peak, target * margin);
    // A count equal to the applied steps passes without the margin test; a peak at full scale is
    // refused in either case.
    const bool accurate = e < 16 && peak != kFullScale && (steps == applied || (above == steps && below == steps));
    return {source / kFullScale, steps, accurate};
}

void OxNormalizeDlg::ChangeCalculateGlobalGain(int steps)
{
    OxFrameListIteratorPtr it = OxFrameListIterator_Factory(m_pSelection);
    while (it->MoveNext())
        it->IncCurrentGainChange(steps);
}

void OxNormalizeDlg::availableGeometryChanged(QRect geometry)
{
    // A square screen counts as portrait. m_layoutMode starts at 0, which is neither mode, so the
    // first call sets up the fields.
    const int mode = geometry.height() < geometry.width() ? 1 : -1;
    if (mode == m_layoutMode)
        return;
    m_layoutMode = mode;
    const bool landscape = mode == 1;
    Ui::OxNormalizeDlg& ui = *m_ui;
    for (QWidget* beside : {ui.lineEditPeak_2, ui.lineEditTargetdB_2, ui.lineEditLevelChange_2})
        beside->setVisible(landscape);
    for (QWidget* below : {ui.lineEditPeak, ui.lineEditTargetdB, ui.lineEditLevelChange})
        below->setVisible(!landscape);
}

// ---- Scanning ------------------------------------------------------------------

void OxNormalizeDlg::StopScan()
{
    // Raised even with no thread running: a report already queued can still arrive after the
    // delete, and its old serial gets it dropped.
    ++m_scanSerial;
    if (!m_pScanThread)
        return;
    // The code is set before the release, so a thread woken by the semaphore finds it. wait()
    // blocks the UI until the thread has ended, which the delete requires.
    m_pScanThread->m_stopCode = -2;
    m_pScanThread->m_stopSemaphore.release();
    m_pScanThread->wait();
    delete m_pScanThread;
    m_pScanThread = nullptr;
}

void OxNormalizeDlg::StartCalcualteThread()
{
    StopScan();
    m_pScanThread = new OxDecodeThread(m_pSelection, QAudioFormat(), boost::shared_ptr<audio_lib>(),
                                       bitrate_mode(0), 0, 0, 0.0, 0, 0, false, 1.0, 0.0, this);
    const quint64 serial = m_scanSerial;
    connect(m_pScanThread, &OxDecodeThread::decodeProgress, this, [this, serial](int percent) {
        if (serial == m_scanSerial)
            decodeProgress(percent);
    });
    connect(m_pScanThread, &OxDecodeThread::MaxVolumes, this, [this, serial](short left, short right) {
        if (serial != m_scanSerial)
            return;
        // The thread ends right after its report: done with it before the
        // copy's gains change.
        StopScan();
        MaxVolumes(left, right);
    });
    m_pScanThread->start(QThread::InheritPriority);
    m_ui->pushButtonStop->setEnabled(true);
    m_ui->pushButtonRecalc->setEnabled(false);
}

void OxNormalizeDlg::decodeProgress(int percent)
{
    // A scan fills at most 60% of what lies above the base: from 0 it ends at 60, and a repeat
    // starting there ends at 60 + 40 * 0.6 = 84. The bar keeps rising over repeats, and 100 is
    // left for the result.
    m_ui->progressBarDecoding->setValue(int((100 - m_progressBase) * (percent / 100.0) * 0.6 + m_progressBase));
    m_ui->progressBarDecoding->repaint();
}

void OxNormalizeDlg::MaxVolumes(qint16 leftMaxVol, qint16 rightMaxVol)
{
    m_leftPeak = leftMaxVol;
    m_rightPeak = rightMaxVol;
    ProcessMaxVolumes(leftMaxVol, rightMaxVol, true);
}

void OxNormalizeDlg::SetPeakText(const QString& text)
{
    m_ui->lineEditPeak->setText(text);
    m_ui->lineEditPeak_2->setText(text);
}

void OxNormalizeDlg::SetPalette(std::initializer_list<QWidget*> widgets, bool warning)
{
    for (QWidget* widget : widgets)
        widget->setPalette(warning ? m_warningPalette : m_normalPalette);
}

void OxNormalizeDlg::ProcessMaxVolumes(short left, short right, bool showMessages)
{
    Ui::OxNormalizeDlg& ui = *m_ui;
    m_peakRatio = 0;
    m_bAccurate = false;
    // Above 0 is a measurement, 0 is silence and -1 a cancelled scan.
    const int peak = std::max(left, right);
    if (peak > 0) {
        const Evaluation evaluation = Evaluate(peak, m_appliedSteps, m_targetdB);
        m_peakRatio = evaluation.peakRatio;
        const double peakdB = dB(m_peakRatio);
        const QString peakText = getdBTextString(peakdB);
        m_computedSteps = evaluation.steps;
        m_bAccurate = evaluation.accurate;
        // While m_bAccurate is false this proposes 0; the count itself stays in m_computedSteps
        // for the next scan.
        SetLevelChange(evaluation.steps);
        if (m_bAccurate) {
            SetPeakText(peakText);
            ui.progressBarDecoding->setValue(100);
            ui.pushButtonStop->setEnabled(false);
            ui.labelDecoding->setText(tr("Peak volume found."));
        } else {
            // A clipped scan measured nothing past full scale: 16 steps lower next.
            if (peak == kFullScale)
                m_computedSteps += kHeadroomSteps;
            // With a target of -3.0 dB, a first scan clipped at -16 steps gives -18, by now
            // lowered to -34, so a repeat runs at -35.
            RestartMessageBox(
                tr("Peak volume level calculation may not be accurate, press Re-calculate to try again"), peakText,
                showMessages);
        }
        SetPalette({ui.lineEditPeak, ui.lineEditPeak_2}, peakdB > 0);
        return;
    }
    if (peak == 0) {
        // After a silent first scan, with m_computedSteps still 0, this is -16 < -1: the 16 steps
        // are taken back and the repeat runs at -1. Silence there gives -1 < -1, which is false,
        // and the frames are reported as silent.
        if (m_appliedSteps < m_computedSteps - 1) {
            // Lowered into silence: the lowering goes before the next try.
            ChangeCalculateGlobalGain(-m_appliedSteps);
            m_appliedSteps = 0;
            if (showMessages)
                RestartMessageBox(tr("Peak volume level calculation failed, press Re-calculate to try again"),
                                  QString(), true);
        } else {
            SetLevelChange(0);
            if (showMessages)
                OxMessageBox::information(
                    this, g_applicationName,
                    tr("All frames are silent and cannot be normalized.\nTry selecting more frames or manually "
                       "increasing the volume and Normalize again.\n\nSetting a target dB level for Normalization "
                       "that is either very high or very low may also cause this error."),
                    QMessageBox::Ok, QMessageBox::Ok);
            ui.pushButtonStop->setEnabled(false);
            ui.progressBarDecoding->setValue(100);
            ui.labelDecoding->setText(tr("Peak volume found."));
        }
        SetPalette({ui.lineEditPeak, ui.lineEditPeak_2}, false);
        return;
    }
    if (peak == -1) {
        if (showMessages)
            OxMessageBox::information(this, g_applicationName,
                                      tr("Peak volume level calculation cancelled, press Re-calculate to try again"),
                                      QMessageBox::Ok, QMessageBox::Ok);
        ui.pushButtonStop->setEnabled(false);
    }
    SetLevelChange(0);
    ui.progressBarDecoding->setValue(0);
    m_progressBase = 0;
    SetPalette({ui.lineEditPeak, ui.lineEditPeak_2}, false);
}

qint64 OxNormalizeDlg::SecondsSinceStart() const
{
    // The division drops the fraction, so a limit of 7 holds until just under 8000 ms.
    return (s_clock() - m_startMs) / 1000;
}

void OxNormalizeDlg::RestartMessageBox(const QString& message, const QString& peakText, bool showBox)
{
    // Within the limit showBox decides whether to scan again without a message; with false, as
    // after a change of target, nothing happens.
    if (SecondsSinceStart() <= 7) {
        if (showBox)
            DoRecalculation();
        return;
    }
    Ui::OxNormalizeDlg& ui = *m_ui;
    SetPeakText(peakText);
    ui.progressBarDecoding->setValue(0);
    m_progressBase = 0;
    ui.pushButtonStop->setEnabled(false);
    ui.buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    if (!showBox)
        return;
    ui.pushButtonRecalc->setEnabled(true);
    ui.lineEditLevelChange->clear();
    ui.lineEditLevelChange_2->clear();
    ui.labelStepsdB->clear();
    OxMessageBox::information(this, g_applicationName, message, QMessageBox::Ok, QMessageBox::Ok);
}

void OxNormalizeDlg::DoRecalculation()
{
    StopScan();
    // One step under the count brings the scanned peak near the target, and if the count comes out
    // the same again, Evaluate uses its narrowest margin. The gains get only the difference: from
    // -16 with a count of -10 the copy gets +5 and stands at -11.
    const int applied = m_computedSteps - 1;
    if (applied != m_appliedSteps)
        ChangeCalculateGlobalGain(applied - m_appliedSteps);
    m_appliedSteps = applied;
    m_progressBase = m_ui->progressBarDecoding->value();
    StartCalcualteThread();
}

// ---- The step count ----------------------------------------------------------------

void OxNormalizeDlg::SetLevelChange(int steps)
{
    QSlider* slider = m_ui->horizontalSliderLevelChange;
    const int proposal = m_bAccurate ? steps : 0;
    // The range is only widened, because setValue would clamp a proposal outside it.
    slider->setMinimum(std::min(slider->minimum(), proposal));
    slider->setMaximum(std::max(slider->maximum(), proposal));
    m_ui->pushButtonRecalc->setEnabled(!m_bAccurate);
    // Set before the slider moves, as its handler compares with it to enable Reset.
    m_proposedSteps = proposal;
    // QSlider emits no valueChanged for an unchanged value, yet the peak or m_bAccurate may be
    // new, so the handler is called directly to refresh the fields.
    if (slider->value() == proposal)
        on_horizontalSliderLevelChange_valueChanged(proposal);
    else
        slider->setValue(proposal);
}

void OxNormalizeDlg::on_horizontalSliderLevelChange_valueChanged(int value)
{
    Ui::OxNormalizeDlg& ui = *m_ui;
    // Ratio 0.5 and 4 steps give 1.0, shown as "0.0", with "+6.0" for the steps alone. A ratio of
    // 0 gives minus infinity, which is not shown because m_bAccurate is then false.
    const double newdB = dB(m_peakRatio * std::pow(2.0, value / 4.0));
    const QString newText = getdBTextString(newdB);
    // This runs on_lineEditChangeSteps_textChanged, which finds the slider at this count already
    // and stops.
    ui.lineEditChangeSteps->setText(QStringLiteral("%1%2").arg(value >= 0 ? QStringLiteral("+") : QString()).arg(value));
    ui.lineEditLevelChange->setText(m_bAccurate ? newText : QString());
    ui.lineEditLevelChange_2->setText(m_bAccurate ? newText : QString());
    ui.labelStepsdB->setText(m_bAccurate ? getdBTextString(dB(std::pow(2.0, value / 4.0))) : QString());
    SetPalette({ui.lineEditLevelChange, ui.lineEditLevelChange_2, ui.labelStepsdB}, newdB > 0);
    ui.buttonBox->button(QDialogButtonBox::Ok)->setEnabled(value != 0);
    ui.buttonBox->button(QDialogButtonBox::Reset)->setEnabled(value != m_proposedSteps);
}

void OxNormalizeDlg::on_pushButtonMinusStep_clicked()
{
    m_ui->horizontalSliderLevelChange->setValue(m_ui->horizontalSliderLevelChange->value() - 1);
}

void OxNormalizeDlg::on_pushButtonPlusStep_clicked()
{
    m_ui->horizontalSliderLevelChange->setValue(m_ui->horizontalSliderLevelChange->value() + 1);
}

void OxNormalizeDlg::on_lineEditChangeSteps_textChanged(const QString& text)
{
    bool ok = false;
    // Half-typed text, such as a lone minus sign, does not convert and leaves the slider alone.
    const int steps = text.toInt(&ok, 10);
    if (ok && steps != m_ui->horizontalSliderLevelChange->value())
        m_ui->horizontalSliderLevelChange->setValue(steps);
}

void OxNormalizeDlg::on_lineEditTargetdB_2_textChanged(const QString& text)
{
    if (m_ui->lineEditTargetdB->text() != text)
        m_ui->lineEditTargetdB->setText(text);
}

void OxNormalizeDlg::on_lineEditTargetdB_textChanged(const QString& text)
{
    Ui::OxNormalizeDlg& ui = *m_ui;
    if (ui.lineEditTargetdB_2->text() != text)
        ui.lineEditTargetdB_2->setText(text);
    // Text that is no number counts as 0 dB. A peak already measured is then evaluated for the new
    // target without decoding again.
    m_targetdB = text.toDouble();
    SetPalette({ui.lineEditTargetdB, ui.lineEditTargetdB_2}, m_targetdB > 0);
    m_progressBase = 0;
    m_computedSteps = 0;
    if (std::max(m_leftPeak, m_rightPeak) > 0) {
        ProcessMaxVolumes(m_leftPeak, m_rightPeak, false);
    } else {
        ui.pushButtonRecalc->setEnabled(true);
        SetLevelChange(0);
    }
}

void OxNormalizeDlg::on_buttonBox_clicked(QAbstractButton* button)
{
    if (m_ui->buttonBox->standardButton(button) == QDialogButtonBox::Reset)
        SetLevelChange(m_proposedSteps);
}

void OxNormalizeDlg::on_pushButtonRecalc_clicked()
{
    Ui::OxNormalizeDlg& ui = *m_ui;
    ui.progressBarDecoding->setValue(0);
    SetPeakText(QString());
    ui.lineEditLevelChange->clear();
    ui.lineEditLevelChange_2->clear();
    ui.labelStepsdB->clear();
    // Starts the 7 seconds afresh, so automatic repeats may follow. The bar is at 0 by now, which
    // DoRecalculation takes as its base.
    m_startMs = s_clock();
    DoRecalculation();
}

void OxNormalizeDlg::on_pushButtonStop_clicked()
{
    // What the stopped scan found so far is no measurement of the whole.
    StopScan();
    // With -1 stored, a later change of target evaluates no peak until a new scan reports.
    m_leftPeak = -1;
    m_rightPeak = -1;
    ProcessMaxVolumes(-1, -1, true);
}

void OxNormalizeDlg::done(int r)
{
    StopScan();
    int steps = 0;
    QString text;
    if (r == QDialog::Accepted) {
        QSettings().setValue(kTargetKey, m_targetdB);
        steps = m_ui->horizontalSliderLevelChange->value();
        text = m_ui->lineEditLevelChange->text();
    }
    if (g_controller)
        g_controller->stateActionNormalize(steps, text);
    // Last, so that the controller has the steps before the dialog hides and emits finished().
    QDialog::done(r);
}

void OxNormalizeDlg::closeEvent(QCloseEvent* event)
{
    // QDialog::closeEvent rejects a visible dialog and so reaches done(), where the second
    // StopScan finds no thread.
    StopScan();
    event->accept();
    QDialog::closeEvent(event);
}
