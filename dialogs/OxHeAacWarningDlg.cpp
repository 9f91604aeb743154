/*
 * Builds the warning from its form, adapts one label and then refits the window to the changed
 * text.
 */
#include "OxHeAacWarningDlg.h"

#include "OxNoticeDlg.h"
#include "ui_OxHeAacWarningDlg.h"

OxHeAacWarningDlg::OxHeAacWarningDlg(QWidget* parent)
    : QDialog(parent)
    , m_ui(new Ui::OxHeAacWarningDlg)
{
    m_ui->setupUi(this);
    OxNoticeDlg::QuoteApplicationName(m_ui->labelSaveProjWarning);
    adjustSize();
    updateGeometry();
}

// Defined here because deleting m_ui needs the complete Ui class.
OxHeAacWarningDlg::~OxHeAacWarningDlg() = default;
