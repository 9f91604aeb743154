// OxLicenceDlg: the licence agreement that start-up asks the user to accept
// on first use. Accept closes it with QDialog::Accepted; Decline, Escape and
// the window's close button with QDialog::Rejected. The agreement's text is
// licence.html in ../share/framelace beside the program.
#pragma once

#include <QDialog>

namespace Ui {
class OxLicenceDlg;
}

class OxLicenceDlg : public QDialog
{
    Q_OBJECT
public:
    explicit OxLicenceDlg(QWidget* parent);
    ~OxLicenceDlg() override;

private slots:
    void on_pushButtonAccept_clicked();
    void on_pushButtonDecline_clicked();

private:
    Ui::OxLicenceDlg* m_ui;
};
