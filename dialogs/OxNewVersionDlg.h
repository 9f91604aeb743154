// OxNewVersionDlg: announces a newer version of the program with a link to
// the downloads page of the maker's web site.
#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class OxNewVersionDlg;
}

class OxNewVersionDlg : public QDialog
{
    Q_OBJECT
public:
    // `version` is shown after the product name: the bare newer version, or
    // a text such as "Version: 3.2.6.0".
    OxNewVersionDlg(QString version, QWidget* parent);
    ~OxNewVersionDlg() override;

private:
    Ui::OxNewVersionDlg* m_ui;
};
