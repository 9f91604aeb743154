/*
 * Fills a form with the quoted application name and a link to the FAQ, then hands its check box to
 * OxNoticeDlg.
 */
#include "OxMacMusicWarning.h"

#include "ui_OxMacMusicWarning.h"

OxMacMusicWarning::OxMacMusicWarning(QWidget* parent)
    : OxNoticeDlg(parent)
    , m_ui(new Ui::OxMacMusicWarning)
{
    m_ui->setupUi(this);
    QuoteApplicationName(m_ui->labelSaveProjWarning);
    // The label opens the link in the user's browser (openExternalLinks).
    const QString faq = QStringLiteral(FRAMELACE_WEB_ORIGIN "/faq.html#mac_sandbox").toHtmlEscaped();
    // The template uses %1 twice, so the single arg() sets both the link's target and its visible
    // text.
    m_ui->label_2->setText(
        QStringLiteral("<a href=\"%1\"><span style=\"font-size:large; text-decoration:underline; color:#094fd1;\">"
                       "%1</span></a>")
            .arg(faq));
    InitNotice(m_ui->checkBoxDontShowAgain);
}

OxMacMusicWarning::~OxMacMusicWarning() = default;

void OxMacMusicWarning::on_pushButtonClose_3_clicked()
{
    accept();
}
