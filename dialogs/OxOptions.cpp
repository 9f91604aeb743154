/*
 * Links the Preferences form's widgets to each other and stores the LAME location and the open
 * tab. Text and slider of a seconds field update one another: typing goes through
 * SecsTextChanged() to the slider with its signals blocked, while dragging writes the text, whose
 * change signal finds the slider already in place. The OK handler checks the location before it
 * stores it and accepts. The other values stay in the widgets for the caller to read.
 */
#include "OxOptions.h"
#include "ui_OxOptions.h"

#include "OxMessageBox.h"
#include "OxNoticeDlg.h"
#include "OxWebPage.h"

#include <QFileInfo>
#include <QSettings>
#include <QSignalBlocker>

#include <climits>
#include <cmath>

namespace {

const QString s_currentTabIndexKey = QStringLiteral("Settings/CurrentTabIndex");
const QString s_lameAppLocationKey = QStringLiteral("Settings/LameAppLocation");

// A seconds field's number; 0 for anything else, infinities and NaN included.
double SecsOf(const QString& text)
{
    bool ok = false;
    const double secs = text.toDouble(&ok);
    return ok && std::isfinite(secs) ? secs : 0;
}

QString SecsText(double secs)
{
    return QString::number(secs, 'g', 6);
}

} // namespace

OxOptions::OpenFileNameFunction OxOptions::s_openFileName;

QString getdBTextString(int steps)
{
    // One step is a factor of 2^(1/4) in amplitude; ln(10) / 20 turns the
    // natural logarithm into dB.
    const double dB = std::log(std::pow(2.0, steps * 0.25)) / 0.11512925464970228;
    // Padded on the left to six characters: 4 steps double the amplitude, about 6.02 dB, and give
    // "   6.0 dB".
    return QStringLiteral("%1 dB").arg(dB, 6, 'f', 1);
}

OxOptions::OxOptions(QWidget* parent)
    : QDialog(parent)
    , m_ui(new Ui::OxOptions)
{
    m_ui->setupUi(this);
    // The maxima are read before any seconds are set, because a large value raises the slider's
    // own maximum and the form's would be lost.
    m_nBlockSliderFormMaximum = m_ui->horizontalSliderFrameBlockTime->maximum();
    m_nPageSliderFormMaximum = m_ui->horizontalSliderFramePageTime->maximum();
    m_ui->tabWidgetAppearance->setCurrentIndex(QSettings().value(s_currentTabIndexKey, 0).toInt());
    setWindowTitle(g_optionsDialogName);
    m_ui->lineEditLameApp->setText(QSettings().value(s_lameAppLocationKey).toString());
    // Called by hand because setupUi() sets the values before it connects the slots, so the dB
    // labels would otherwise keep the form's text.
    on_spinBoxVolIncDec_valueChanged(m_ui->spinBoxVolIncDec->value());
    on_spinBoxVolFade_valueChanged(m_ui->spinBoxVolFade->value());
    OxNoticeDlg::QuoteApplicationName(m_ui->label);
    OxNoticeDlg::QuoteApplicationName(m_ui->label_7);
    const QString faq = OxWebPage::Url(QStringLiteral("/faq.html#mp3encoder_lame")).toString(QUrl::FullyEncoded);
    m_ui->label_2->setText(OxWebPage::StyledLink(faq, faq));
    adjustSize();
}

OxOptions::~OxOptions()
{
    // Written on destruction, so Cancel keeps the tab too, unlike the LAME location.
    QSettings().setValue(s_currentTabIndexKey, m_ui->tabWidgetAppearance->currentIndex());
}

void OxOptions::SetOpenFileName(OpenFileNameFunction openFileName)
{
    s_openFileName = std::move(openFileName);
}

Ui::OxOptions* OxOptions::GetForm() const
{
    return m_ui.get();
}

bool OxOptions::GetResetAllWarnings() const
{
    return m_bResetAllWarnings;
}

void OxOptions::SetBlockNavigateSecs(double secs)
{
    m_ui->lineEditFrameBlockTime->setText(SecsText(secs));
}

void OxOptions::SetPageNavigateSecs(double secs)
{
    m_ui->lineEditFramePageTime->setText(SecsText(secs));
}

double OxOptions::GetBlockNavigateSecs() const
{
    return SecsOf(m_ui->lineEditFrameBlockTime->text());
}

double OxOptions::GetPageNavigateSecs() const
{
    return SecsOf(m_ui->lineEditFramePageTime->text());
}

void OxOptions::on_buttonBox_accepted()
{
    // An empty field skips the check and is stored as empty.
    const QString location = m_ui->lineEditLameApp->text();
    // Both encoders load or run a file; a folder is of no use to them.
    if (!location.isEmpty() && !QFileInfo(location).isFile()) {
        OxMessageBox::warning(this, g_applicationName,
                              tr("The LAME command line application was not found.\nPlease specify the correct "
                                 "location."),
                              QMessageBox::Ok, QMessageBox::Ok);
        // The dialog stays open with nothing stored, so the user can correct the field or cancel.
        return;
    }
    QSettings().setValue(s_lameAppLocationKey, location);
    accept();
}

void OxOptions::on_buttonBox_rejected()
{
    reject();
}

void OxOptions::on_spinBoxVolIncDec_valueChanged(int steps)
{
    m_ui->labelDbIncDec->setText(getdBTextString(steps));
}

void OxOptions::on_spinBoxVolFade_valueChanged(int steps)
{
    m_ui->labelDbFade->setText(getdBTextString(steps));
}

void OxOptions::on_pushButtonResetAllWarnings_clicked()
{
    // Just records the wish; no setting is changed here, and a later click cannot take it back.
    m_bResetAllWarnings = true;
}

void OxOptions::on_pushButtonBrowse_clicked()
{
    const QString location = m_ui->lineEditLameApp->text().trimmed();
    const QString start =
        location.isEmpty() ? QStringLiteral("/usr/lib/x86_64-linux-gnu/libmp3lame.so.0") : QFileInfo(location).absoluteFilePath();
    const QString caption = tr("Browse for lame application");
    // Keeps the path of a link as chosen, where Qt would otherwise return the file it points to.
    const QFileDialog::Options options = QFileDialog::DontResolveSymlinks;
    const QString chosen = s_openFileName ? s_openFileName(this, caption, start, QString(), options)
                                          : QFileDialog::getOpenFileName(this, caption, start, QString(), nullptr, options);
    // A cancelled file dialog returns an empty string, and the field keeps its text. A chosen path
    // is stored on OK, not here.
    if (!chosen.isEmpty() && QFileInfo::exists(chosen))
        m_ui->lineEditLameApp->setText(chosen);
}

void OxOptions::on_pushButton_clicked()
{
    m_ui->lineEditTrackNameFormat->setText(QStringLiteral("%0N %T"));
}

void OxOptions::SecsTextChanged(const QString& text, QSlider* slider, int formMaximum)
{
    // The slider counts tenths of a second, rounded towards zero: "2.57" gives 25. "0.05" gives 0
    // and leaves the slider alone, as do negative numbers. The range is tested while the value is
    // still a double, because converting one too large for an int is undefined.
    const double tenths = std::trunc(SecsOf(text) * 10);
    // Not a number, or more tenths than the slider can hold: the slider stays.
    if (!(tenths >= 1 && tenths <= INT_MAX))
        return;
    const int value = int(tenths);
    // Ends the round trip of a drag: the slider at 25 writes "2.5", which comes back here as 25.
    if (value == slider->value())
        return;
    // The field keeps what was typed (or set): written back from the slider,
    // 0.55 would become 0.5 and 12.3457 12.3.
    const QSignalBlocker keepText(slider);
    // The range has to change before setValue(), which would cut the value to the old maximum.
    // With a form maximum of 100, typing 15 raises it to 150; 12 then leaves it at 150, and 8
    // brings it back to 100.
    if (value > slider->maximum())
        slider->setMaximum(value);
    else if (value <= formMaximum)
        slider->setMaximum(formMaximum);
    slider->setValue(value);
}

void OxOptions::on_lineEditFrameBlockTime_textChanged(const QString& text)
{
    SecsTextChanged(text, m_ui->horizontalSliderFrameBlockTime, m_nBlockSliderFormMaximum);
}

void OxOptions::on_lineEditFramePageTime_textChanged(const QString& text)
{
    SecsTextChanged(text, m_ui->horizontalSliderFramePageTime, m_nPageSliderFormMaximum);
}

void OxOptions::on_horizontalSliderFrameBlockTime_valueChanged(int tenths)
{
    // Dividing by 10.0 keeps the fraction; an integer division would turn 25 into 2.
    m_ui->lineEditFrameBlockTime->setText(SecsText(tenths / 10.0));
}

void OxOptions::on_horizontalSliderFramePageTime_valueChanged(int tenths)
{
    m_ui->lineEditFramePageTime->setText(SecsText(tenths / 10.0));
}
