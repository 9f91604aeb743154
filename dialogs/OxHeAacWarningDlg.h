// OxHeAacWarningDlg: warns that an HE-AAC v1 or v2 file is only partly
// supported. exec() returns Accepted for OK (load the file) and Rejected for
// Cancel, Escape or closing the window (do not load it). It stores nothing.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class OxHeAacWarningDlg;
}

class OxHeAacWarningDlg : public QDialog
{
    Q_OBJECT
public:
    explicit OxHeAacWarningDlg(QWidget* parent);
    ~OxHeAacWarningDlg() override;

private:
    std::unique_ptr<Ui::OxHeAacWarningDlg> m_ui;
};
