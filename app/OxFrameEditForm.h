// OxFrameEditForm: the editing panel in the main window's centre: the
// frame view with its caret ruler, the overview map with its ruler, the
// selection and track buttons, the position and selection read-outs, the
// level meter, and the track and fragment fields.
//
// The form owns no document state: it hands the views the model and the
// controller, keeps its read-outs up to date from the controller's state,
// turns requests (playback, Select All, volume, pitch and tempo, the wheel)
// into controller calls and reports track-button presses, the end of play
// and the need to re-evaluate the window's actions as signals.
//
// The read-outs are recomputed on every position, selection, track or
// document change; two caches (the track and the fragment last shown) keep
// playback cheap: while playing, fields change only with the track, the
// fragment or the whole second. UI thread only.
#pragma once

#include "OxDocumentView.h"
#include "OxEngineTypes.h"
#include "OxViewGeometry.h"

#include <QList>

class OxTagProperty;
class QLCDNumber;

namespace Ui {
class FrameEditForm;
}

// Gives each widget its natural size, then all of them the width of the
// widest as a fixed width.
void AdjustWidgetSizes(QList<QWidget*>& widgets);

class OxFrameEditForm : public OxDocumentView
{
    Q_OBJECT

public:
    explicit OxFrameEditForm(QWidget* parent = nullptr);
    ~OxFrameEditForm() override;

    // Installs a document's edit list (null: none) into the views and puts
    // the caret on the first frame.
    void SetAudioFragmentList(OxAudioFragmentListPtr list);
    // Fill the track and fragment fields; null shows none.
    void DisplayTrackInfo(OxTagProperty* track, int number);
    void DisplayFragmentInfo(OxRepackInfoPtr fragment, long long offset, long long number);
    // A wheel event of the window: zooms, shifts the level range, or
    // scrolls (see OxViewGeometry::WheelRule).
    void processWheelEvent(QWheelEvent* event);

    // The window hands over the keys it does not take itself.
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

    // The generated widget set, which the window reads to reach the views.
    Ui::FrameEditForm* ui;

public slots:
    void TrackInfoUpdated();
    void CalcViews();
    // The read-outs for caret frame value.
    void ScrollValueChanged(qlonglong value);
    void SelectionChanged();
    // A position report of the play thread with its peaks (-1: none).
    void PlayPositionChanged_triggered(double position, short volLeft, short volRight);
    void playStateChanged(int playState);
    void isPlayingChanged(bool playing);
    void VolumeChanged(double value);
    void PitchChanged(double value);
    void TempoChanged(double value);
    void StartPlay();
    void ResumePlay();
    void PlaySelection();
    void RewindBeginning();
    void FowardEnd();
    void Pause();
    void Stop();
    void SelectAll();

signals:
    // The window's form connects these to its Play, Play Selection and Stop
    // actions.
    void RaisePlay();
    void RaisePlaySelection();
    void RaiseStop();
    void RaisePlayFinished();
    void RaiseSetTrackStart(qlonglong framePos);
    void RaiseSetTrackEnd(qlonglong framePos);
    void RaiseSplitTrack(qlonglong framePos);
    void RaiseDeleteTrack(qlonglong framePos);
    void RaiseTrackInfoUpdated();
    void RaiseCalcEnabledActions();

protected:
    // Hand the model and controller on to the views; the form also follows
    // the controller's play state.
    void ModelSet() override;
    void ControllerSet(OxQmlController* previous) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void on_buttonTrackStart_clicked();
    void on_buttonTrackEnd_clicked();
    void on_buttonTrackSplit_clicked();
    void on_buttonDeleteTrack_clicked();

private:
    // The caret ruler, the map ruler, the frame view and the map, in the
    // order they are given the model and the controller.
    QList<OxDocumentView*> Views() const;
    // The caret frame; 0 without a controller.
    qlonglong ScrollFrame() const;
    bool IsPlaying() const;
    // The position text of ms. While playing only the whole second shows:
    // lastShown is what was last meant for the field, and the text is to be
    // shown (show) only when its whole second changed, hundredths blank.
    QString PlayingTimeText(qint64 ms, qint64& lastShown, bool& show) const;
    // The document's frame-size information: of the edit list for the
    // read-outs, of its first fragment for the fields; null without frames.
    OxFrameSizeInfoPtr ListFormat() const;
    OxFrameSizeInfoPtr FirstFragmentFormat() const;
    // Forget the fields last filled, so that the next fill rewrites them.
    void DisplayFragmentInfoUpdated();
    void DisplayTrackInfoUpdated();
    // Both read-outs blank, buttons and fields off.
    void ShowEmptyReadOuts();
    // digits places with a small decimal point on an LCD; when they change
    // its fixed size becomes twice its size hint.
    static void SetLcdDigits(QLCDNumber* lcd, int digits);
    // The cursors of the frame view, the rulers and the map.
    void RefreshScrubCursors();
    void EnableButtons(bool enable);

    OxTagProperty* m_curTrackProperty = nullptr;
    int m_curTrackNumber = 0;
    OxRepackInfoPtr m_curRepackInfo;
    qint64 m_curRepackOffset = -1;
    qint64 m_curRepackNumber = 0;
    double m_msPerFrame = 0;
    qint64 m_lastSourcePosMs = 0;
    qint64 m_lastPlayPosMs = 0;
    OxViewGeometry::WheelNotches m_wheelNotches;
};
