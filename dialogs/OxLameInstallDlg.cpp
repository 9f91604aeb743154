/*
 * Fills the form's one placeholder with the options dialog's name and leaves check box and sizing
 * to OxNoticeDlg.
 */
#include "OxLameInstallDlg.h"

#include "OxMessageBox.h"
#include "ui_OxLameInstallDlg.h"

OxLameInstallDlg::OxLameInstallDlg(QWidget* parent)
    : OxNoticeDlg(parent)
    , m_ui(new Ui::OxLameInstallDlg)
{
    m_ui->setupUi(this);
    // The message names the dialog where LAME is configured.
    m_ui->labelInstallLame->setText(m_ui->labelInstallLame->text().arg(g_optionsDialogName.toHtmlEscaped()));
    // Comes after the text is filled in, because it sizes the dialog to its contents.
    InitNotice(m_ui->checkBoxDontShowAgain);
}

OxLameInstallDlg::~OxLameInstallDlg() = default;

void OxLameInstallDlg::on_pushButtonClose_clicked()
{
    accept();
}
