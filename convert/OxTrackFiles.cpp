/*
 * Carries one run from the track list to a folder of files and a closing report. Run() counts the
 * tracks, settles what happens to those without a number, and Loop() sends each position through
 * TrackLoop() to the derived class's WriteTrack(). The steps share their results in members: error
 * text, counts, left-out lines and the last overwrite answer. A step that returns false from the
 * loop ends the run at once, while a failure noted in m_errorText or m_bInternalError waits for
 * CheckFailed().
 */
#include "OxTrackFiles.h"

#include "OxAudioFragmentList.h"
#include "OxFileProperties.h"
#include "OxMessageBox.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxRepackInfoPtrList.h"
#include "OxSafeFileName.h"
#include "OxTagProperty.h"
#include "OxWriteWithTags.h"

#include <QDir>
#include <QFileInfo>

OxTrackFiles::OxTrackFiles(OxQmlController* controller, const Texts& texts)
    : m_controller(controller)
    , m_texts(texts)
{
}

OxTrackFiles::~OxTrackFiles() = default;

OxRepackInfoPtrListPtr OxTrackFiles::Document() const
{
    OxQmlModel* model = m_controller->model();
    OxAudioFragmentListPtr view = model ? model->GetAudioFragmentList() : OxAudioFragmentListPtr();
    return view ? view->GetRepackInfoPtrList() : OxRepackInfoPtrListPtr();
}

// Keeps a flag, not a count: after two calls with true a single call with false takes the cursor
// down.
void OxTrackFiles::Wait(bool on)
{
    if (on == m_bWaiting)
        return;
    m_bWaiting = on;
    ShowWait(on);
}

int OxTrackFiles::Box(QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons,
                      QMessageBox::StandardButton defaultButton)
{
    // The former state is put back afterwards: a box in the middle of a run brings the cursor
    // back, while one shown by AskSend(), which has already taken it down, leaves it down.
    const bool waiting = m_bWaiting;
    Wait(false);
    int answer;
    switch (icon) {
    case QMessageBox::Critical:
        answer = OxMessageBox::critical(text, buttons, defaultButton, "");
        break;
    case QMessageBox::Warning:
        answer = OxMessageBox::warning(text, buttons, defaultButton, "");
        break;
    default:
        answer = OxMessageBox::information(text, buttons, defaultButton, "");
        break;
    }
    Wait(waiting);
    return answer;
}

QString OxTrackFiles::Title(OxTagProperty& track, int number) const
{
    return track.trackTitle(number, m_controller->useAutoTrackNum(), m_controller->trackNameFormat());
}

bool OxTrackFiles::Run(const QString& folder)
{
    m_folder = folder;
    Wait(true);
    bool go = true;
    OxQmlModel* model = m_controller->model();
    if (!model || !model->GetAudioFragmentList()) {
        m_bInternalError = true;
    } else {
        for (const OxTagPropertyPtr& track : model->GetFileProperties()->GetTrackList()) {
            if (!track)
                continue;
            ++m_trackCount;
            // Track numbers 1, 0 and 3 give a track count of 3 and an unnumbered count of 1, so
            // the question below is put; after Yes the first and third go on to WriteTrack().
            if (!m_controller->useAutoTrackNum() && track->trackInfo()->track == 0) {
                if (!m_unnumberedText.isEmpty())
                    m_unnumberedText += QLatin1Char('\n');
                m_unnumberedText += tr("Track '%1' was not assigned a track number.").arg(Title(*track, m_trackCount));
                ++m_unnumberedCount;
            }
        }
        // Tested first because a list without tracks makes both counts 0 and would otherwise pass
        // for "all unnumbered". Loop() then does nothing and AskSend() reports that no file was
        // written.
        if (m_unnumberedCount == 0) {
            go = Loop();
        } else if (m_unnumberedCount == m_trackCount) {
            m_errorText = tr("Failed to save the %1 track(s) as no tracks were assigned a track number")
                              .arg(m_trackCount);
            m_bNoSummary = true;
        } else if (Box(QMessageBox::Warning, m_texts.unnumberedQuestion.arg(m_unnumberedCount),
                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                   == QMessageBox::Yes) {
            go = Loop();
        } else {
            Box(QMessageBox::Information, m_unnumberedText, QMessageBox::Ok, QMessageBox::Ok);
            // The box above has already told the user why no file was written; with this flag
            // AskSend() adds no second one.
            m_bNoSummary = true;
        }
    }
    // When Loop() is cut short, the closing steps are skipped, so there is no count of files and
    // no Final(). A recorded failure likewise stops the chain in CheckFailed(), before a summary
    // could show.
    const bool finished = go && CheckFailed() && AskSend();
    if (finished)
        Final();
    Wait(false);
    return finished;
}

bool OxTrackFiles::Loop()
{
    for (int n = 1; n <= m_trackCount; ++n)
        if (!TrackLoop(n))
            return false;
    return true;
}

bool OxTrackFiles::TrackLoop(int trackNum)
{
    // Null entries are not counted, just as in Run(), so trackNum means the same track in both.
    OxTagProperty* track = nullptr;
    int current = 0;
    for (const OxTagPropertyPtr& entry : m_controller->model()->GetFileProperties()->GetTrackList()) {
        if (entry && ++current == trackNum) {
            track = entry.get();
            break;
        }
    }
    if (!track)
        return true;
    const OxRepackInfoPtrListPtr document = Document();
    if (!document || document->GetStdList()->empty()) {
        if (!m_errorText.isEmpty())
            m_errorText += QLatin1Char('\n');
        m_errorText += tr("Internal error: Invalid or empty project file list.");
        m_bInternalError = true;
        return true;
    }
    QString name = GetSafeFileName(Title(*track, trackNum));
    // Track 3 without a usable title becomes "03 (empty)".
    if (name.isEmpty())
        name = tr("%1 (empty)").arg(trackNum, 2, 10, QLatin1Char('0'));
    // Reached when the user chose to go on without the unnumbered tracks. Such a track still uses
    // up its position, so the ones after it keep their trackNum.
    if (!m_controller->useAutoTrackNum() && track->trackInfo()->track == 0)
        return true;
    return WriteTrack(*track, trackNum, name);
}

OxTrackFiles::Target OxTrackFiles::ChooseTarget(const QString& name, const QString& suffix, QString& path)
{
    const QString folder = m_folder + QDir::separator();
    path = folder + name + QLatin1Char('.') + suffix;
    // A second "Title" becomes "Title (2)", a third "Title (3)". Only this run's own paths are
    // avoided this way; a file that was there before is asked about below.
    for (int k = 2; m_written.contains(path.toCaseFolded()); ++k)
        path = folder + GetNumberedFileName(name, k) + QLatin1Char('.') + suffix;
    // exists() follows a link and is false when the link's target is gone, so the link itself is
    // tested too.
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return WriteTarget;
    if (m_overwrite == QMessageBox::NoToAll)
        return SkipTarget;
    // A plain Yes or No is stored as well, but matches neither of the two lasting answers, so the
    // next existing file asks again.
    if (m_overwrite != QMessageBox::YesToAll) {
        m_overwrite = QMessageBox::StandardButton(
            Box(QMessageBox::Warning,
                tr("File %1 already exists!\nDo you wish to overwrite?").arg(QDir::toNativeSeparators(path)),
                QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::NoToAll
                    | QMessageBox::Cancel,
                QMessageBox::Cancel));
        if (m_overwrite == QMessageBox::Cancel)
            return CancelRun;
        if (m_overwrite != QMessageBox::Yes && m_overwrite != QMessageBox::YesToAll)
            return SkipTarget;
    }
    return WriteTarget;
}

bool OxTrackFiles::WriteFile(const QString& name, const QString& suffix, const OxTagInfo* tags, const Writer& write)
{
    QString path;
    switch (ChooseTarget(name, suffix, path)) {
    case CancelRun:
        return false;
    case SkipTarget:
        return true;
    case WriteTarget:
        break;
    }
    bool tagsWritten = true;
    QString tagsError;
    // The writer may be called twice, the second time without tags, so it must be able to start
    // afresh on the same path.
    const QString error =
        OxWriteWithTags([&](const OxSaveFile::BeforeCommit& beforeCommit) { return write(path, beforeCommit); }, tags,
                        tagsWritten, tagsError);
    if (!error.isEmpty()) {
        Box(QMessageBox::Critical, tr("Failed to save the file: %1\nError: %2").arg(path, error), QMessageBox::Ok,
            QMessageBox::Ok);
        return false;
    }
    // Recorded only after success, so a skipped path is not taken for one of this run's own files.
    m_written.insert(path.toCaseFolded());
    ++m_writtenCount;
    if (!tagsWritten)
        Box(QMessageBox::Warning,
            tr("Failed to write tag information to the track: %1\n%2").arg(QDir::toNativeSeparators(path), tagsError),
            QMessageBox::Ok, QMessageBox::Ok);
    return true;
}

void OxTrackFiles::LeftOut(OxTagProperty& track, int number, LeftOutReason reason)
{
    m_leftOut << (reason == NoAudio ? tr("Track '%1' holds no audio; no file was written for it.")
                                    : tr("Track '%1' was not converted; no file was written for it."))
                     .arg(Title(track, number));
}

bool OxTrackFiles::CheckFailed()
{
    // m_bInternalError can be set without a text, as when Run() finds no model or no fragment
    // list; unknownError then stands in.
    if (m_bInternalError || !m_errorText.isEmpty()) {
        Box(QMessageBox::Critical, m_errorText.isEmpty() ? m_texts.unknownError : m_errorText, QMessageBox::Ok,
            QMessageBox::Ok);
        return false;
    }
    return true;
}

bool OxTrackFiles::AskSend()
{
    Wait(false);
    if (m_writtenCount < 1 && m_bNoSummary)
        return true;
    QString text = m_writtenCount < 1 ? m_texts.noneWritten : m_texts.written.arg(m_writtenCount);
    if (!m_leftOut.isEmpty())
        text += QStringLiteral("\n\n") + m_leftOut.join(QLatin1Char('\n'));
    Box(m_writtenCount < 1 ? QMessageBox::Warning : QMessageBox::Information, text, QMessageBox::Ok,
        QMessageBox::Ok);
    return true;
}
