/*
 * Gives OxNoticeDlg a settings key, so the base destructor stores the answer and the caller need
 * not read the check box after exec().
 */
#include "OxSaveProjWarnDlg.h"

#include "ui_OxSaveProjWarnDlg.h"

OxSaveProjWarnDlg::OxSaveProjWarnDlg(QWidget* parent)
    : OxNoticeDlg(parent, QStringLiteral("Warnings/ShowSaveProjWarnDlg"))
    , m_ui(new Ui::OxSaveProjWarnDlg)
{
    m_ui->setupUi(this);
    QuoteApplicationName(m_ui->labelSaveProjWarning);
    InitNotice(m_ui->checkBoxDontShowAgain);
}

OxSaveProjWarnDlg::~OxSaveProjWarnDlg() = default;

void OxSaveProjWarnDlg::on_pushButtonClose_clicked()
{
    accept();
}
