// OxFrameEditForm: the editing panel in the main window's centre: the
// frame view with its caret ruler above the overview map, and the read-outs
// of position, selection, track and fragment.
//
// The form owns no document state: it reads the model and the controller,
// turns the window's playback requests into controller calls and reports
// track-button presses, the end of play and the need to re-evaluate the
// window's actions as signals. The views are plain widgets here, and the
// read-outs are not built yet: the members that update them do nothing.
#pragma once

#include "OxEngineTypes.h"

#include <QWidget>

class OxQmlController;
class OxQmlModel;
class OxTagProperty;

namespace Ui {
class FrameEditForm;
}

class OxFrameEditForm : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(OxQmlModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(OxQmlController* controller READ controller WRITE setController NOTIFY controllerChanged)

public:
    explicit OxFrameEditForm(QWidget* parent = nullptr);
    ~OxFrameEditForm() override;

    OxQmlModel* model() const { return m_model; }
    void setModel(OxQmlModel* model);
    OxQmlController* controller() const { return m_controller; }
    // Also follows the controller's play state.
    void setController(OxQmlController* controller);

    // Installs a document's edit list (null: none) and puts the caret on the
    // first frame.
    void SetAudioFragmentList(OxAudioFragmentListPtr list);
    // Fill the track and fragment fields; null shows none.
    void DisplayTrackInfo(OxTagProperty* track, int number);
    void DisplayFragmentInfo(OxRepackInfoPtr fragment, long long offset, long long number);

    // The window hands over the keys and wheel turns it does not take itself.
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void processWheelEvent(QWheelEvent* event);

    // The generated widget set, which the window reads to reach the views.
    Ui::FrameEditForm* ui;

public slots:
    void TrackInfoUpdated();
    void CalcViews();
    void ScrollValueChanged(qlonglong value);
    void SelectionChanged();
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
    void modelChanged(OxQmlModel* model);
    void controllerChanged(OxQmlController* controller);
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

private:
    // The caret frame; 0 without a controller.
    qlonglong ScrollFrame() const;

    OxQmlModel* m_model = nullptr;
    OxQmlController* m_controller = nullptr;
};
