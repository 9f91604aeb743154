// OxSaveProjWarnDlg: tells that a project file holds no audio.
// Shown before the project is saved under a new name; clears
// "Warnings/ShowSaveProjWarnDlg" itself when closed with its box ticked.
#pragma once

#include "OxNoticeDlg.h"

#include <memory>

namespace Ui {
class OxSaveProjWarnDlg;
}

class OxSaveProjWarnDlg : public OxNoticeDlg
{
    Q_OBJECT
public:
    explicit OxSaveProjWarnDlg(QWidget* parent);
    ~OxSaveProjWarnDlg() override;

public slots:
    // Closes the notice as accepted.
    void on_pushButtonClose_clicked();

private:
    std::unique_ptr<Ui::OxSaveProjWarnDlg> m_ui;
};
