// OxInsertSilenceDlg: asks how many seconds of silence to insert and turns
// them into whole frames of the document's stream format.
//
// The answer is reported through insertSilentFrames() as the dialog closes,
// while exec() is still running: connect it directly to the code that
// inserts the frames (which then runs inside the caller's exec()). The
// result of exec() carries nothing more. The length of the frames last
// inserted is remembered in "Settings/InsertSilenceLastNumSecs" and offered
// the next time.
#pragma once

#include "OxEngineTypes.h"

#include <QDialog>

#include <memory>

namespace Ui {
class OxInsertSilenceDlg;
}

class OxInsertSilenceDlg : public QDialog
{
    Q_OBJECT
public:
    // frameSizeInfo: the document's stream format; only its samples per
    // frame and sample rate are used.
    OxInsertSilenceDlg(OxFrameSizeInfoPtr frameSizeInfo, QWidget* parent);
    ~OxInsertSilenceDlg() override;

    // Reports the frame count (0 unless accepted with a length of at least
    // one frame and at most an hour) through insertSilentFrames(), stores
    // the length of a non-zero count, then closes.
    void done(int result) override;

signals:
    // Emitted once, from done(): the number of silent frames to insert;
    // 0 inserts nothing.
    void insertSilentFrames(qint64 frames);

public slots:
    // Recomputes the frame count and enables OK only for a length that can
    // be inserted.
    void on_lineEditInsSilentSecs_textChanged(const QString& text);

private:
    // Sets the seconds and the nearest whole frame count from a length.
    void SetSeconds(double secs);
    // At least one frame and at most an hour.
    bool CanInsert() const;

    qint64 m_numFrames = 0;
    double m_numSecs = 0;
    OxFrameSizeInfoPtr m_pFrameSizeInfo;
    std::unique_ptr<Ui::OxInsertSilenceDlg> m_ui;
};
