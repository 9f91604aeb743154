// OxTrackFiles: one run that writes a file for each numbered track of the
// document into a folder.
//
// The track export (the frames of each track, copied) and the saving of
// converted tracks are the two kinds of run; they share the chain of steps
// and differ in their texts, in how a track's file is written, in the wait
// cursor and in what a finished run remembers. The chain: tracks without a
// number (the option of automatic numbering off and a track number of 0)
// get no file; when all are so the run fails, when some are so the user is
// asked whether to go on. Then one step per track names the file after the
// track's display title (GetSafeFileName; "NN (empty)" when that is empty)
// and asks before it replaces an existing file (Yes to All and No to All
// hold for the rest of the run); a writer error or Cancel ends the run at
// once. The closing steps report failures or the count of files written,
// and remember the folder.
//
// A run never overwrites a file it wrote itself: a later track of the same
// name (compared without regard to case) gets a free name, "Title (2)". A
// track that gets no file although it is numbered (no frames, audio not
// converted) is named in the closing report. A symbolic link at a target
// counts as an existing file. Every box is modal, shown with the wait cursor
// down. UI thread only; a run object serves one Run() call.
#pragma once

#include "OxEngineTypes.h"
#include "OxSaveFile.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class OxQmlController;
class OxTagInfo;
class OxTagProperty;

class OxTrackFiles
{
    Q_DECLARE_TR_FUNCTIONS(OxTrackFiles)
public:
    virtual ~OxTrackFiles();
    OxTrackFiles(const OxTrackFiles&) = delete;
    OxTrackFiles& operator=(const OxTrackFiles&) = delete;

    // Runs the chain into folder; true when the closing steps ran to their
    // end, false when the run stopped early or reported a failure.
    bool Run(const QString& folder);

protected:
    // The texts in which the two kinds differ.
    struct Texts
    {
        QString unnumberedQuestion; // %1: the count of unnumbered tracks
        QString unknownError;
        QString noneWritten;
        QString written; // %1: the count of files written
    };

    OxTrackFiles(OxQmlController* controller, const Texts& texts);

    // Writes the file of a numbered track; false ends the run.
    virtual bool WriteTrack(OxTagProperty& track, int number, const QString& name) = 0;
    // The wait cursor on or off.
    virtual void ShowWait(bool on) = 0;
    // The last step of a run that went well.
    virtual void Final() = 0;

    // Writes a track's file, given its path and the step that puts the
    // tags in before the file replaces the target; the error text, empty
    // on success.
    using Writer = std::function<QString(const QString& path, const OxSaveFile::BeforeCommit& beforeCommit)>;
    // Writes the file name.suffix in the folder (a free name when this run
    // wrote that one), with tags unless null, after asking before an
    // existing file is replaced; counts it, and warns when its tags are
    // not in it. False when the run must end (Cancel, a writer error).
    bool WriteFile(const QString& name, const QString& suffix, const OxTagInfo* tags, const Writer& write);
    // Names a numbered track that got no file in the closing report.
    enum LeftOutReason { NoAudio, NotConverted };
    void LeftOut(OxTagProperty& track, int number, LeftOutReason reason);
    // The track's display title, as in the file names.
    QString Title(OxTagProperty& track, int number) const;
    // Puts the wait cursor up or down (ShowWait only on a change).
    void Wait(bool on);
    // A box over the main window, the wait cursor down while it shows.
    int Box(QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons,
            QMessageBox::StandardButton defaultButton);
    // The document's edit list; null without one.
    OxRepackInfoPtrListPtr Document() const;

    OxQmlController* const m_controller;
    QString m_folder;

private:
    enum Target { WriteTarget, SkipTarget, CancelRun };
    // The path of the file name.suffix in the folder, free of this run's
    // files; asks before an existing file is replaced.
    Target ChooseTarget(const QString& name, const QString& suffix, QString& path);

    // The steps, in the order of the chain.
    bool Loop();
    bool TrackLoop(int trackNum);
    bool CheckFailed();
    bool AskSend();

    const Texts m_texts;
    bool m_bWaiting = false;
    QString m_errorText;
    QString m_unnumberedText;
    QStringList m_leftOut;
    bool m_bInternalError = false;
    bool m_bNoSummary = false;
    int m_writtenCount = 0;
    int m_unnumberedCount = 0;
    int m_trackCount = 0;
    QMessageBox::StandardButton m_overwrite = QMessageBox::NoButton;
    // The paths written in this run, case-folded.
    QSet<QString> m_written;
};
