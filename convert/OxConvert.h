// OxConvert: the conversion dialog.
//
// The user picks an encoder and one of its output formats, a sample rate,
// mono or stereo (OxEncoderChoice), a pitch and a tempo; Convert starts the
// conversion (OxConvertWorker, which the dialog owns) and then pauses and
// resumes it. Save writes the result, as one file or one file per track,
// and closes the dialog once saved; a cancelled or failed save keeps the
// dialog and its audio. Save is offered once a list has finished; closing
// with converted audio not saved asks first. The choices are remembered in
// the settings. The three Convert commands of the main window (below) build
// the lists to convert, as copies of the document's frames, and run the
// dialog modally. UI thread only.
#pragma once

#include "OxEngineTypes.h"
#include "OxTagProperty.h"
#include "audio_lib.h"

#include <QAudio>
#include <QDialog>
#include <QList>

#include <boost/shared_ptr.hpp>

#include <memory>

class OxConvertWorker;
class OxEncoderChoice;
class OxQmlController;
class QAbstractButton;

namespace Ui {
class OxConvert;
}

class OxConvert : public QDialog
{
    Q_OBJECT
public:
    // lists: the copies to convert; tracks: save one file per track, each
    // list made from the track of the same place in listTracks; selection:
    // the list is the selection (the wording of the report). The sliders
    // start at the playback's pitch (semitones) and tempo (0..100).
    // encoders: those offered, in order.
    OxConvert(OxQmlController* controller, QList<OxRepackInfoPtrListPtr> lists, QWidget* parent, int pitchSemitones,
              int tempoSliderValue, bool tracks, bool selection,
              QList<OxTagPropertyPtr> listTracks = QList<OxTagPropertyPtr>(),
              QList<audio_lib::Ptr> encoders = Encoders());
    // Stops a running conversion; its audio goes with the worker.
    ~OxConvert() override;

    // What the three Convert commands convert.
    enum Scope { All, Selection, Tracks };
    // The Convert commands of the main window: the conversion notice, then
    // the dialog over parent, run modally, for the lists below. Nothing
    // without them, or while the document mutex is held.
    static void RunCommand(OxQmlController* controller, QWidget* parent, int pitchSemitones, int tempoSliderValue,
                           Scope scope);
    // The lists a command converts, copies of the document's frames: the
    // whole document, the selection (when some of it lies in the
    // document), or each track with frames (listTracks then gets the track
    // of each list). None without frames or while the document plays.
    static QList<OxRepackInfoPtrListPtr> ListsToConvert(OxQmlController* controller, Scope scope,
                                                        QList<OxTagPropertyPtr>& listTracks);

    // The encoders usable now: LAME (as a library, else as a program),
    // the AAC encoder, WAV.
    static QList<audio_lib::Ptr> Encoders();
    // On showing: the LAME notice when no MP3 encoder is there (until told
    // not to), and without any encoder the dialog closes again.
    void setVisible(bool visible) override;
    // Stops the conversion and waits for it.
    virtual void StopConversion();

public slots:
    // Only after a successful save: stores the settings and closes.
    void accept() override;
    // Closes, asking first when converted audio would be lost; stores the
    // settings unless the conversion completed or failed.
    void reject() override;

    void on_pushButtonConvert_clicked();
    void audioStateChanged(QAudio::State state);
    void convertFinished(bool savedOk);
    // Disables every choice; the title says the conversion completed or
    // was not possible.
    void disableConvert(bool notPossible = false);
    void decodeProgress(int percent);
    void toggleSuspend();
    void on_buttonBox_clicked(QAbstractButton* button);
    void on_comboBoxConvertEncoder_currentIndexChanged(int index);
    void on_comboBoxConvertSampFreq_currentIndexChanged(int index);
    void on_comboBoxConvertFormat_currentIndexChanged(int index);
    void on_radioButtonEncodeVBR_toggled(bool checked);
    void on_radioButtonEncodeCBR_toggled(bool checked);
    void on_radioButtonEncodeABR_toggled(bool checked);
    void on_radioButtonMono_toggled(bool checked);
    void on_radioButtonStereo_toggled(bool checked);
    void on_horizontalSliderPitch_valueChanged(int value);
    void on_horizontalSliderTempo_valueChanged(int value);
    void on_pushButtonPitchReset_clicked();
    void on_pushButtonTempoReset_clicked();

private:
    void initializeWindow();
    // A refresh of the format choice (see OxEncoderChoice); Convert is
    // enabled when the choice is complete.
    void UpdateControlValues(const QString& formatText, int channels, int sampleRate);
    bool initializeAudio();
    // Save, Discard and Close by what there is to save (recording false),
    // or Close alone (true).
    void setRecordStyle(bool recording);
    // The choices become unchangeable.
    void LockChoices();
    void ShowSliderTip(QWidget* slider, const QString& text);
    void WriteSettings();
    // Converted audio would be lost by closing.
    bool HasUnsavedAudio() const;

    boost::shared_ptr<OxConvertWorker> m_pWorker;
    std::unique_ptr<Ui::OxConvert> m_ui;
    std::unique_ptr<OxEncoderChoice> m_pChoice;
    bool m_bSuspended = false;
    bool m_bSaved = false;
    bool m_bTracks;
    bool m_bSelection;
};
