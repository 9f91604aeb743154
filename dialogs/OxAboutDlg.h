// OxAboutDlg: the about box: logo, product name, build number with the
// processor, the maker's notice of rights, a link to the maker's web site and
// the Qt version the program runs with.
#pragma once

#include <QDialog>

class QAbstractButton;

namespace Ui {
class OxAboutDlg;
}

class OxAboutDlg : public QDialog
{
    Q_OBJECT
public:
    // The version shown is the application's version.
    explicit OxAboutDlg(QWidget* parent);
    ~OxAboutDlg() override;

private slots:
    void on_buttonBox_clicked(QAbstractButton* button);

private:
    Ui::OxAboutDlg* m_ui;
};
