// OxLameInstallDlg: tells that no LAME MP3 encoder is available
// and where to configure one. Shown by the conversion and recording dialogs;
// the caller sets "Warnings/ShowLameInstallDlg" to false when
// getDoNotShowAgain() is true after exec().
#pragma once

#include "OxNoticeDlg.h"

#include <memory>

namespace Ui {
class OxLameInstallDlg;
}

class OxLameInstallDlg : public OxNoticeDlg
{
    Q_OBJECT
public:
    explicit OxLameInstallDlg(QWidget* parent);
    ~OxLameInstallDlg() override;

    // Whether the user ticked the box; the caller stores the answer.
    using OxNoticeDlg::getDoNotShowAgain;

public slots:
    // Closes the notice as accepted.
    void on_pushButtonClose_clicked();

private:
    std::unique_ptr<Ui::OxLameInstallDlg> m_ui;
};
