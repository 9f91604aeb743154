// OxOptions: the Preferences dialog.
//
// The caller fills the form's widgets from its options before exec() and,
// when the dialog was accepted, reads them back (and GetResetAllWarnings()).
// The dialog keeps the form consistent while the user edits it: the dB
// figures beside the volume steps, the seconds fields and their sliders.
// It stores two things itself: the tab open when it closes
// ("Settings/CurrentTabIndex", whatever closed it) and, on OK, the location
// of a LAME encoder chosen by the user ("Settings/LameAppLocation"; empty
// lets the encoders search their default places).
#pragma once

#include <QDialog>
#include <QFileDialog>
#include <QString>

#include <functional>
#include <memory>

class QSlider;

namespace Ui {
class OxOptions;
}

// The dB figure of a number of gain steps, e.g. "   1.5 dB" for one step.
QString getdBTextString(int steps);

class OxOptions : public QDialog
{
    Q_OBJECT
public:
    // Asks for one existing file, as QFileDialog::getOpenFileName does.
    using OpenFileNameFunction = std::function<QString(QWidget* parent, const QString& caption, const QString& dir,
                                                       const QString& filter, QFileDialog::Options options)>;

    explicit OxOptions(QWidget* parent);
    ~OxOptions() override;

    // The file dialog behind Browse; unset (or set empty), the plain
    // QFileDialog::getOpenFileName.
    static void SetOpenFileName(OpenFileNameFunction openFileName);

    // The form, whose widgets the caller fills and reads by their names.
    Ui::OxOptions* GetForm() const;

    // Whether the user asked to see every warning and guide again.
    bool GetResetAllWarnings() const;

    // The seconds of one block or page step: shown like %g, and moving the
    // slider. Read back as 0 when the field holds no finite number.
    void SetBlockNavigateSecs(double secs);
    void SetPageNavigateSecs(double secs);
    double GetBlockNavigateSecs() const;
    double GetPageNavigateSecs() const;

public slots:
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();
    void on_spinBoxVolIncDec_valueChanged(int steps);
    void on_spinBoxVolFade_valueChanged(int steps);
    void on_pushButtonResetAllWarnings_clicked();
    void on_pushButtonBrowse_clicked();
    void on_pushButton_clicked();
    void on_lineEditFrameBlockTime_textChanged(const QString& text);
    void on_lineEditFramePageTime_textChanged(const QString& text);
    void on_horizontalSliderFrameBlockTime_valueChanged(int tenths);
    void on_horizontalSliderFramePageTime_valueChanged(int tenths);

private:
    // Moves a seconds field's slider to a typed value; the slider's range
    // grows for a value past its form maximum and shrinks back after.
    static void SecsTextChanged(const QString& text, QSlider* slider, int formMaximum);

    std::unique_ptr<Ui::OxOptions> m_ui;
    bool m_bResetAllWarnings = false;
    int m_nBlockSliderFormMaximum = 0;
    int m_nPageSliderFormMaximum = 0;

    static OpenFileNameFunction s_openFileName;
};
