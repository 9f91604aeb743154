/*
 * Hands the form's warning label and check box to the notice base class, which it gives the
 * settings key, and closes as accepted.
 */
#include "OxConvertWarnDlg.h"

#include "ui_OxConvertWarnDlg.h"

OxConvertWarnDlg::OxConvertWarnDlg(QWidget* parent)
    : OxNoticeDlg(parent, QStringLiteral("Warnings/ShowConvertWarnDlg"))
    , m_ui(new Ui::OxConvertWarnDlg)
{
    // Creates the widgets that the next two calls are given, so it has to come first.
    m_ui->setupUi(this);
    QuoteApplicationName(m_ui->labelConvertWarning);
    InitNotice(m_ui->checkBoxDontShowAgain);
}

// Defined here because unique_ptr needs the complete Ui type to delete it.
OxConvertWarnDlg::~OxConvertWarnDlg() = default;

void OxConvertWarnDlg::on_pushButtonClose_clicked()
{
    accept();
}
