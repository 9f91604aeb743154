/*
 * Shows the rating prompt and records what the user did with it. The constructor fits the texts to
 * the application and, on request, turns the automatic prompt back on. The link and button
 * handlers open pages and note that a link was used, but leave the dialog open. The destructor
 * does the rest, whatever closed the dialog: it stores the day count and the ticked box, then
 * gives thanks. The two callbacks are static, so they serve every instance and must be installed
 * before a dialog is destroyed to have an effect.
 */
#include "OxRateAppDlg.h"
#include "ui_OxRateAppDlg.h"

#include "OxWebPage.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QSettings>

std::function<int()> OxRateAppDlg::s_totalDaysUsed;
std::function<void()> OxRateAppDlg::s_feedbackThanks;

namespace {
const QString kShowRateKey = QStringLiteral("Warnings/ShowRateAppDlg2022-01-12");
const QString kLastShowKey = QStringLiteral("Warnings/LastShowOnDaysUsed");
const QString kSupportPlaceholder = QStringLiteral("#support");
} // namespace

OxRateAppDlg::OxRateAppDlg(bool automatic, QWidget* parent)
    : QDialog(parent)
    , m_ui(new Ui::OxRateAppDlg)
{
    m_ui->setupUi(this);
    m_bLinkUsed = false;
    if (!automatic) {
        m_ui->checkBoxDontShowAgain->hide();
        // Asking for the dialog cancels an earlier refusal at once, even if the user then closes
        // it without rating.
        QSettings().setValue(kShowRateKey, true);
    }
    setWindowTitle(windowTitle().replace(QLatin1String("Framelace"),
                                         QStringLiteral("'%1'").arg(QGuiApplication::applicationDisplayName())));
    for (QLabel* label : {m_ui->labelRate, m_ui->labelRateApp, m_ui->labelAlt, m_ui->labelContact})
        labelAppNameChange(label);
    // The address goes in after the name change, which must not touch it.
    m_ui->labelContact->setText(m_ui->labelContact->text().replace(
        kSupportPlaceholder, OxWebPage::Url(QStringLiteral("/support.html")).toString(QUrl::FullyEncoded)));
    adjustSize();
}

OxRateAppDlg::~OxRateAppDlg()
{
    // Nothing here writes true to the rate key, so the false stored by a click on a rate button
    // survives an unticked box.
    QSettings settings;
    if (s_totalDaysUsed)
        settings.setValue(kLastShowKey, s_totalDaysUsed());
    if (m_ui->checkBoxDontShowAgain->isChecked())
        settings.setValue(kShowRateKey, false);
    // The thanks run inside the destructor, while the form still exists, and once however many
    // links were followed.
    if (m_bLinkUsed && s_feedbackThanks)
        s_feedbackThanks();
    delete m_ui;
}

void OxRateAppDlg::SetDaysUsedCounter(std::function<int()> totalDaysUsed)
{
    s_totalDaysUsed = std::move(totalDaysUsed);
}

void OxRateAppDlg::SetFeedbackThanks(std::function<void()> feedbackThanks)
{
    s_feedbackThanks = std::move(feedbackThanks);
}

void OxRateAppDlg::labelAppNameChange(QLabel* label)
{
    // The store's name is replaced as a fixed phrase, so its spelling and case must match the
    // form's text.
    label->setText(label->text()
                       .replace(QLatin1String("Framelace"),
                                QStringLiteral("'%1'").arg(QGuiApplication::applicationDisplayName()))
                       .replace(QLatin1String("Mac App store"), QLatin1String("review website")));
}

// Shared by both logo buttons and the text link. The refusal is stored right away rather than on
// closing.
void OxRateAppDlg::rateButton_clicked()
{
    QDesktopServices::openUrl(OxWebPage::Review());
    QSettings().setValue(kShowRateKey, false);
    m_bLinkUsed = true;
}

void OxRateAppDlg::on_pushButtonTop_clicked()
{
    rateButton_clicked();
}

void OxRateAppDlg::on_pushButtonLeft_clicked()
{
    rateButton_clicked();
}

// The link's own address is ignored; the page comes from OxWebPage::Review(), as for the buttons.
void OxRateAppDlg::on_labelRate_linkActivated(const QString&)
{
    rateButton_clicked();
}

void OxRateAppDlg::on_labelContact_linkActivated(const QString& link)
{
    // The constructor inserted the address fully encoded, so strict parsing can take it without
    // repairs. Contacting support earns thanks but leaves the rate key alone, so the automatic
    // prompt may come again.
    QDesktopServices::openUrl(QUrl(link, QUrl::StrictMode));
    m_bLinkUsed = true;
}

void OxRateAppDlg::on_pushButtonClose_clicked()
{
    accept();
}

void OxRateAppDlg::resizeEvent(QResizeEvent* event)
{
    // A wide dialog shows the rate logo beside the text, a tall or square one
    // above it.
    const bool wide = width() > height();
    // One of the two logo buttons is visible at a time: 500 by 300 shows the left one, 400 by 400
    // the top one.
    m_ui->pushButtonLeft->setVisible(wide);
    m_ui->pushButtonTop->setVisible(!wide);
    m_ui->horizontalLayout_4->setEnabled(!wide);

    // The wording follows the logo's place. The replacements are reversible, so the texts can
    // switch back and forth with the shape.
    QString text = m_ui->labelRateApp->text();
    QString box = m_ui->checkBoxDontShowAgain->text();
    if (wide) {
        text.replace(QLatin1String("above"), QLatin1String("to the left"));
        box.replace(QLatin1String("show this\n"), QLatin1String("show this "));
    } else {
        text.replace(QLatin1String("to the left"), QLatin1String("above"));
        box.replace(QLatin1String("show this "), QLatin1String("show this\n"));
    }
    m_ui->labelRateApp->setText(text);
    m_ui->checkBoxDontShowAgain->setText(box);

    QDialog::resizeEvent(event);
    // Swapping the logo and the line break changes the space the contents need, so the layout is
    // told to ask again.
    updateGeometry();
}
