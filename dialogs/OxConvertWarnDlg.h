// OxConvertWarnDlg: tells that conversion re-compresses the audio
// while export does not. Shown before the conversion dialog opens; clears
// "Warnings/ShowConvertWarnDlg" itself when closed with its box ticked.
#pragma once

#include "OxNoticeDlg.h"

#include <memory>

namespace Ui {
class OxConvertWarnDlg;
}

class OxConvertWarnDlg : public OxNoticeDlg
{
    Q_OBJECT
public:
    explicit OxConvertWarnDlg(QWidget* parent);
    ~OxConvertWarnDlg() override;

public slots:
    // Closes the notice as accepted.
    void on_pushButtonClose_clicked();

private:
    std::unique_ptr<Ui::OxConvertWarnDlg> m_ui;
};
