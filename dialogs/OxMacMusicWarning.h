// OxMacMusicWarning: recommends keeping projects and audio files
// under the Music folder, with a link to the online FAQ. Shown when a file's
// path needs sandbox access; the caller sets
// "Warnings/ShowMacMusicWarningDlg" to false when getDoNotShowAgain() is
// true after exec().
#pragma once

#include "OxNoticeDlg.h"

#include <memory>

namespace Ui {
class OxMacMusicWarning;
}

class OxMacMusicWarning : public OxNoticeDlg
{
    Q_OBJECT
public:
    explicit OxMacMusicWarning(QWidget* parent);
    ~OxMacMusicWarning() override;

    // Whether the user ticked the box; the caller stores the answer.
    using OxNoticeDlg::getDoNotShowAgain;

public slots:
    // Closes the notice as accepted.
    void on_pushButtonClose_3_clicked();

private:
    std::unique_ptr<Ui::OxMacMusicWarning> m_ui;
};
