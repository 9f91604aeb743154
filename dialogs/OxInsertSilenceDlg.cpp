/*
 * Turns a typed number of seconds into whole stream frames and signals the count when the dialog
 * closes. Construction, text changes and an accepting done() all go through SetSeconds(), which
 * derives the frame count from the seconds, and CanInsert() then judges the pair.
 */
#include "OxInsertSilenceDlg.h"

#include "OxFrameSizeInfo.h"
#include "ui_OxInsertSilenceDlg.h"

#include <QPushButton>
#include <QSettings>

#include <cmath>

namespace {

const QString s_lastNumSecsKey = QStringLiteral("Settings/InsertSilenceLastNumSecs");
const double s_maxSecs = 3600;

} // namespace

OxInsertSilenceDlg::OxInsertSilenceDlg(OxFrameSizeInfoPtr frameSizeInfo, QWidget* parent)
    : QDialog(parent)
    , m_pFrameSizeInfo(frameSizeInfo)
    , m_ui(new Ui::OxInsertSilenceDlg)
{
    m_ui->setupUi(this);
    SetSeconds(QSettings().value(s_lastNumSecsKey, 0.0).toDouble());
    // A new text runs the changed slot, which also sets the OK button. Without a usable stored
    // length the field keeps its text, so the slot is called by hand to give OK its first state.
    if (m_numFrames >= 1)
        m_ui->lineEditInsSilentSecs->setText(
            QString::asprintf("%g", std::trunc(m_numSecs * 100 + 0.5) / 100));
    else
        on_lineEditInsSilentSecs_textChanged(m_ui->lineEditInsSilentSecs->text());
    adjustSize();
}

OxInsertSilenceDlg::~OxInsertSilenceDlg() = default;

void OxInsertSilenceDlg::SetSeconds(double secs)
{
    m_numSecs = secs;
    // Adding 0.5 before the cut rounds to the nearest frame: 1 second at 44100 Hz with 1152
    // samples per frame gives 38.28 + 0.5, hence 38 frames.
    const double frames = secs * m_pFrameSizeInfo->GetSampleRate() / m_pFrameSizeInfo->GetSamplesPerFrame() + 0.5;
    // Not a number, or far too many frames for a count: no frames (and no
    // undefined conversion).
    m_numFrames = std::fabs(frames) < 9.0e18 ? qint64(frames) : 0;
}

bool OxInsertSilenceDlg::CanInsert() const
{
    return m_numFrames >= 1 && m_numSecs <= s_maxSecs;
}

void OxInsertSilenceDlg::on_lineEditInsSilentSecs_textChanged(const QString& text)
{
    SetSeconds(text.toDouble());
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(CanInsert());
}

void OxInsertSilenceDlg::done(int result)
{
    qint64 frames = 0;
    if (result == QDialog::Accepted) {
        // Accepted by any path, not only the OK button: the same limits.
        SetSeconds(m_ui->lineEditInsSilentSecs->text().toDouble());
        if (CanInsert()) {
            frames = m_numFrames;
            // The exact length of the whole frames inserted.
            QSettings().setValue(s_lastNumSecsKey, double(m_pFrameSizeInfo->GetSamplesPerFrame()) * frames /
                                                       m_pFrameSizeInfo->GetSampleRate());
        }
    }
    m_numFrames = frames;
    emit insertSilentFrames(frames);
    QDialog::done(result);
}
