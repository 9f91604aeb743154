// OxNormalizeDlg: the normalisation dialog.
//
// Measures the peak of the selection and proposes the whole number of gain
// steps (2^(1/4) in amplitude, about 1.505 dB each) that brings it just to
// or below the target level; the user may change the count, and OK hands
// it to the controller (stateActionNormalize), which applies it as one
// volume change. The measurement decodes a private copy of the selected
// frames in a decode thread (OxDecodeThread, scan mode) with the copy first
// lowered by 16 steps, so that peaks above full scale can be measured by a
// 16-bit decoder; the result is corrected by the steps applied. When the
// count cannot be trusted (the peak lies too near a step boundary, or the
// scan clipped), the copy gets the count less one step and is measured
// again: by itself during the first 7 seconds, on request after that. A
// stopped scan counts as cancelled: nothing is proposed. Only the current
// scan's result counts. UI thread only.
#pragma once

#include "OxEngineTypes.h"

#include <QDialog>
#include <QPalette>
#include <QString>

#include <functional>
#include <memory>

class OxDecodeThread;
class QAbstractButton;
class QDoubleValidator;
class QIntValidator;

namespace Ui {
class OxNormalizeDlg;
}

class OxNormalizeDlg : public QDialog
{
    Q_OBJECT
public:
    // selection: the copy to measure, sized for streaming; its gains change.
    OxNormalizeDlg(OxRepackInfoPtrListPtr selection, QWidget* parent);
    // Stops a running scan.
    ~OxNormalizeDlg() override;

    // The controller's dialog factory (OxQmlController::SetNormalizeDialogFactory).
    static QDialog* Create(OxRepackInfoPtrListPtr selection, QWidget* parent);

    // The clock of the 7-second rule, in milliseconds of a monotonic count;
    // tests install their own, an empty function restores the default.
    using Clock = std::function<qint64()>;
    static void SetClock(Clock clock);

    // What a scan's peak means for a target: the peak (the larger channel's,
    // 1..32767) was found with `applied` steps on the copy.
    struct Evaluation
    {
        double peakRatio; // the source's peak over full scale
        int steps;        // the steps to the target, rounded down
        bool accurate;    // steps can be trusted
    };
    static Evaluation Evaluate(int peak, int applied, double targetdB);
    // "+3.5", "0.0", "-12.3".
    static QString getdBTextString(double dB);

    // Stops the scan; with r accepted stores the target and hands the
    // slider's steps and the new level's text to the controller, else 0
    // steps.
    void done(int r) override;

public slots:
    // A scan's result and progress.
    void MaxVolumes(qint16 leftMaxVol, qint16 rightMaxVol);
    void decodeProgress(int percent);
    // Chooses the fields beside or below their labels: beside in landscape.
    void availableGeometryChanged(QRect geometry);
    void on_horizontalSliderLevelChange_valueChanged(int value);
    void on_pushButtonRecalc_clicked();
    void on_pushButtonStop_clicked();
    void on_buttonBox_clicked(QAbstractButton* button);
    void on_lineEditTargetdB_textChanged(const QString& text);
    void on_lineEditTargetdB_2_textChanged(const QString& text);
    void on_pushButtonMinusStep_clicked();
    void on_pushButtonPlusStep_clicked();
    void on_lineEditChangeSteps_textChanged(const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Adds steps to the gain of every frame of the copy.
    void ChangeCalculateGlobalGain(int steps);
    void StartCalcualteThread();
    // Stops a running scan and forgets it: what it still reports is stale.
    void StopScan();
    void ProcessMaxVolumes(short left, short right, bool showMessages);
    void SetLevelChange(int steps);
    void RestartMessageBox(const QString& message, const QString& peakText, bool showBox);
    void DoRecalculation();
    // Whole seconds since the start time.
    qint64 SecondsSinceStart() const;
    void SetPeakText(const QString& text);
    void SetPalette(std::initializer_list<QWidget*> widgets, bool warning);

    std::unique_ptr<Ui::OxNormalizeDlg> m_ui;
    OxRepackInfoPtrListPtr m_pSelection;
    OxDecodeThread* m_pScanThread = nullptr;
    // Counts the scans; reports of any but the last are dropped.
    quint64 m_scanSerial = 0;
    int m_appliedSteps = 0;
    int m_computedSteps = 0;
    int m_proposedSteps = 0;
    bool m_bAccurate = false;
    double m_peakRatio = 0;
    double m_targetdB = 0;
    qint16 m_leftPeak = -1;
    qint16 m_rightPeak = -1;
    QDoubleValidator* m_pdBValidator;
    QIntValidator* m_pStepsValidator;
    qint64 m_startMs = 0;
    QPalette m_warningPalette;
    QPalette m_normalPalette;
    double m_progressBase = 0;
    int m_layoutMode = 0;
};
