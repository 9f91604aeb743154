// Project files, saving and the unsaved-changes question.
#include "OxQmlController.h"

#include "OxArchive.h"
#include "OxAudioFragmentList.h"
#include "OxDocumentLock.h"
#include "OxFile.h"
#include "OxFileProperties.h"
#include "OxFileTypeFactory.h"
#include "OxGlobals.h"
#include "OxMessageBox.h"
#include "OxQmlModel.h"
#include "OxSaveFile.h"
#include "OxSaveProjWarnDlg.h"
#include "OxWaitCursor.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QUndoStack>

#include <boost/make_shared.hpp>

#include <sstream>

namespace {

// The file's bytes, or the file and the reason there are none. Only a
// regular file is opened: a pipe under a project's name would block the
// open.
bool readProjectBytes(const QString& file, std::string& bytes, QString& error)
{
    OxFile in;
    in.setFileName(file);
    const QByteArray all = in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    // readAll() returns whatever it got, even when reading broke off, so the error state is what
    // tells a partial read from a full one. An empty file without an error is a success with no
    // bytes.
    if (!in.isOpen() || in.error() != QFileDevice::NoError) {
        error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file), in.errorString());
        return false;
    }
    // The length is passed along, so zero bytes inside the file do not cut it short.
    bytes.assign(all.constData(), static_cast<std::size_t>(all.size()));
    return true;
}

} // namespace

// Returns true once the file is committed. The button is written only on failure, with the user's
// answer, so the caller must give it a starting value.
bool OxQmlController::saveProjectFileInternal(const QString& path, int& button)
{
    // Writing reads every fragment's change records, which the play thread
    // may be unpacking.
    if (isPlaying())
        stopPlayback(true, false);
    OxQmlModel* m = model();
    const QString target = OxArchive::absoluteFilenamePath(path);

    OxProjectFile::Contents contents;
    contents.editList = EditList();
    contents.audioType = OxAudioType_Factory(contents.editList);
    // The position is cut to a whole frame; InstallProject turns it back into a double.
    contents.scrollFrame = static_cast<qint64>(dblScrollFrame());
    contents.selectionStart = m_nSelectionStart;
    contents.selectionEnd = m_nSelectionEnd;
    contents.projectPath = target;
    for (const OxTagPropertyPtr& track : m->GetFileProperties()->GetTrackList())
        contents.tracks.push_back(track);
    contents.fileTags = m->GetFileTrackProperties();

    // Every way to fail ends as text in this string, so there is a single place below that asks
    // the user. Empty means success.
    QString failure;
    try {
        OxSaveFile file;
        if (!file.open(target)) {
            failure = tr("open failed: %1").arg(file.errorString());
        } else {
            // Made once the save is open, so that a check failing while
            // it is made fails the save.
            std::ostringstream text;
            OxProjectFile::Write(text, contents);
            const std::string bytes = text.str();
            // commit() is reached only if the write succeeded, so a short write is never
            // committed.
            if (!file.write(bytes.data(), static_cast<qint64>(bytes.size())) || !file.commit())
                failure = file.errorString();
        }
    } catch (const std::exception& e) {
        // Covers what is thrown while the text is made or written. The exception stops here and
        // becomes an ordinary failed save.
        failure = QString::fromLocal8Bit(e.what());
    }
    if (!failure.isEmpty()) {
        // Ok means the user wants another name or folder; actionSaveProjectImpl reads it that way
        // and opens Save As.
        button = OxMessageBox::critical(
            tr("Unable to save project: %1 - Do you want to try saving the project under a new name or folder?")
                .arg(failure),
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, "stateActionSaveProjectFailedC_Finished");
        return false;
    }
    m->m_bChanged = false;
    return true;
}

// Runs one pass over a project file and returns the error text, empty when there is none. Only an
// apply pass closes the old project and installs the new one; a check pass reads the same bytes
// and reports trouble while the open document stays.
QString OxQmlController::loadProjectFileInternal(OxArchive::OxPastePass pass, const QString& path,
                                                 bool asProjectFile, OxRepackInfoPtrListPtr& output,
                                                 OxProjectFile::LineBreaks& lineBreaks)
{
    OxQmlModel* m = model();
    const QString file = OxArchive::absoluteFilenamePath(path);
    const bool apply = pass & OxArchive::OxPasteApply;
    // Message boxes belong to the check and apply passes; any other pass reports through the
    // returned text alone.
    const bool shows = pass & (OxArchive::OxPasteCheck | OxArchive::OxPasteApply);
    if (pass == OxArchive::OxPasteCheck)
        CheckMacMusicFolder(file);
    if (!QFileInfo::exists(file)) {
        CheckSelectionChanged();
        return QString();
    }

    OxProjectFile::Result result;
    std::string bytes;
    QString unreadable;
    if (readProjectBytes(file, bytes, unreadable)) {
        OxProjectFile::Pass reading;
        reading.pass = pass;
        reading.stack = m->m_pUndoStack;
        reading.path = file;
        // The current edit list is taken before closeProject runs below, so the reader still has
        // it after the old document is closed.
        reading.previous = EditList();
        reading.parent = m_pParentWidget;
        reading.lineBreaks = lineBreaks;
        if (apply)
            closeProject(true, false);
        result = OxProjectFile::Read(bytes, reading, output);
        // What the reader found out about line breaks goes back to the caller, who passes it into
        // the next pass.
        lineBreaks = result.lineBreaks;
    } else {
        // A file that could not be read takes the same path as a damaged one, with the system's
        // reason in the text.
        result.outcome = OxProjectFile::Damaged;
        result.error = OxProjectFile::LoadFailureText(unreadable);
    }

    switch (result.outcome) {
    case OxProjectFile::Loaded:
        if (apply) {
            // Sources found through the relative search differ from the file.
            m->m_bChanged = result.pathsChanged;
            InstallProject(result.contents, file, path, asProjectFile);
        }
        break;
    case OxProjectFile::NotRecognized:
        if (shows)
            OxMessageBox::critical(m_pParentWidget, g_applicationName, result.error, QMessageBox::Ok,
                                   QMessageBox::NoButton);
        break;
    case OxProjectFile::FragmentsRefused:
        // The document being replaced keeps its flag through a check pass.
        if (apply)
            m->m_bChanged = false;
        if (shows)
            OxMessageBox::critical(result.error, QMessageBox::Ok, QMessageBox::Ok,
                                   "stateActionLoadProjectFailedC_Finished");
        break;
    case OxProjectFile::Damaged:
        // A check pass exists so that a bad file changes nothing.
        if (apply)
            closeProject(true, true);
        if (shows)
            OxMessageBox::critical(m_pParentWidget, g_applicationName, result.error, QMessageBox::Ok,
                                   QMessageBox::NoButton);
        break;
    }
    CheckSelectionChanged();
    return result.error;
}

// Puts the loaded contents into the model and then resets the view. The list and tracks go in
// first, because selection, scroll position and view calculations refer to the new document.
void OxQmlController::InstallProject(const OxProjectFile::Contents& contents, const QString& file,
                                     const QString& path, bool asProjectFile)
{
    OxQmlModel* m = model();
    // The list's own family: the audio type only names it.
    OxAudioFragmentListPtr view = OxAudioFragmentList_Factory(contents.editList.get());
    view->SetRepackInfoPtrList(contents.editList);
    m->SetAudioFragmentList(view);
    OxFilePropertiesPtr tracks = boost::make_shared<OxFileProperties>(this);
    for (const OxTagPropertyPtr& track : contents.tracks)
        tracks->AppendTrack(track);
    m->SetFileProperties(tracks);
    m->SetFileTrackProperties(contents.fileTags);

    // Without asProjectFile the contents are shown, but the model's project file and the recent
    // files stay as they were.
    if (asProjectFile) {
        m->setProjectFile(file);
        addRecentFile(file);
    }
    // The old undo steps belong to the document that was replaced.
    m->ClearUndoStack();
    // Both ends are cleared before the stored ones are set further down, so a new end is never
    // paired with an end from the old document.
    setSelectionStart(-1);
    setSelectionEnd(-1);
    m_mouseDragSelecting = selectionNone;
    setScrollFrame(double(contents.scrollFrame));
    setSelectionStart(double(contents.selectionStart));
    setSelectionEnd(double(contents.selectionEnd));
    CalcInitialFramesViewPos();
    RaiseCalcViews();
    if (asProjectFile)
        NewFileOpened(path);
}

// Returns true when the load failed. Both passes run before it returns: the check pass first, so
// that a file with errors is refused while the old project is still open, then the apply pass.
// They share output and lineBreaks, so the second builds on what the first found.
bool OxQmlController::loadProjectFileAsyncInternal(const QString& path, bool asProjectFile)
{
    OxRepackInfoPtrListPtr output;
    OxProjectFile::LineBreaks lineBreaks = OxProjectFile::LineBreaksUnknown;
    if (!loadProjectFileInternal(OxArchive::OxPasteCheck, path, asProjectFile, output, lineBreaks).isEmpty())
        return true;
    return !loadProjectFileInternal(OxArchive::OxPasteApply, path, asProjectFile, output, lineBreaks).isEmpty();
}

bool OxQmlController::HasUnsavedChanges() const
{
    OxQmlModel* m = model();
    // Two sources count: the undo stack, and m_bChanged for changes without an undo step, such as
    // sources found at other paths on loading. A document with no frames has nothing to save, and
    // a missing model answers false.
    return m && TotalFrames() >= 1 && (!m->m_pUndoStack->isClean() || m->m_bChanged);
}

// True means the caller may go on and replace or close the document; false means the user
// cancelled or the save did not succeed.
bool OxQmlController::CheckAndPromptForUnsavedChanges(bool, bool loadAfter, bool closeAfter)
{
    if (isPlaying()) {
        stopPlayback(true, false);
        // The view goes back to where the play began, and the play members are then reset to -1,
        // meaning none.
        if (m_nPlayStartFrame >= 0)
            SetFramesScrollPosition(double(m_nPlayStartFrame));
        m_nPlayStartFrame = -1;
        m_nPlayRangeStart = -1;
        m_nPlayRangeEnd = -1;
    }
    if (HasUnsavedChanges()) {
        const QString projectFile = model()->projectFile();
        const QString question = projectFile.isEmpty()
            ? tr("Save changes to untitled project?")
            : tr("Save changes to project %1?").arg(OxArchive::fullSystemName(projectFile));
        const int button =
            OxMessageBox::warning(m_pParentWidget, g_applicationName, question,
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
        if (button == QMessageBox::Yes) {
            // An untitled project has no file to write to and must go through Save As. Cancelling
            // there returns false, which also ends the caller's action.
            const bool saved = projectFile.isEmpty() ? actionSaveProjectAsImpl(QString(), loadAfter, closeAfter, true)
                                                     : actionSaveProjectImpl(QString());
            if (!saved)
                return false;
        } else if (button != QMessageBox::No) {
            // Anything but Yes or No counts as Cancel, so the document is kept in doubt.
            return false;
        }
    }
    QSettings settings;
    // Reached only when the document may go. The traces that point back to it are cleared: the
    // suspended project and the last open project path.
    clearSuspendedProject(settings);
    settings.setValue("Settings/lastOpenProjectPath", QString(""));
    return true;
}

bool OxQmlController::actionSaveProject()
{
    // The public save actions take the lock and the Impl methods take none, so these can also call
    // one another and be called from CheckAndPromptForUnsavedChanges.
    OxDocumentLock lock(model());
    if (!lock || !model())
        return false;
    return actionSaveProjectImpl(QString());
}

bool OxQmlController::actionSaveProjectAs(bool loadAfter)
{
    OxDocumentLock lock(model());
    if (!lock || !model())
        return false;
    return actionSaveProjectAsImpl(QString(), loadAfter, false, true);
}

// An empty path means the project's own file, and if there is none the call turns into Save As.
bool OxQmlController::actionSaveProjectImpl(const QString& path)
{
    OxQmlModel* m = model();
    const QString target = path.isEmpty() ? m->projectFile() : path;
    if (target.isEmpty())
        return actionSaveProjectAsImpl(QString(), false, false, true);
    int button = QMessageBox::Cancel;
    if (!saveProjectUrl(QUrl::fromLocalFile(target), button)) {
        // The user asked for another name. Save As comes back to this method with the chosen path,
        // so the round repeats until a save succeeds or the user cancels.
        if (button == QMessageBox::Ok)
            return actionSaveProjectAsImpl(QString(), false, false, true);
        return false;
    }
    // Set only after the file is written, so a failed save leaves the project under its former
    // name.
    m->setProjectFile(OxArchive::absoluteFilenamePath(target));
    CheckCanSaveDirtyProject();
    return true;
}

// The two unnamed flags have no effect here. Returns false when there is no document or the user
// picks no file.
bool OxQmlController::actionSaveProjectAsImpl(const QString& path, bool, bool, bool showNotice)
{
    OxQmlModel* m = model();
    if (showNotice && QSettings().value("Warnings/ShowSaveProjWarnDlg", true).toBool()) {
        auto* notice = new OxSaveProjWarnDlg(m_pParentWidget);
        // The dialog deletes itself when closed, so the pointer must not be used after exec().
        notice->setAttribute(Qt::WA_DeleteOnClose);
        notice->exec();
    }
    if (!FragmentList())
        return false;
    // The first non-empty place is used: the given path, the project's file, the last save folder,
    // then the last open folder.
    QString start = path;
    if (start.isEmpty())
        start = m->projectFile();
    if (start.isEmpty())
        start = lastSavePath();
    if (start.isEmpty())
        start = lastOpenPath();
    const QString chosen = getAudioSaveFile(m_pParentWidget, tr("Save Project As"), start, QStringLiteral("flxproj"));
    if (chosen.isEmpty())
        return false;
    return actionSaveProjectAsFile(chosen);
}

bool OxQmlController::actionSaveProjectAsFile(const QString& path)
{
    if (!actionSaveProjectImpl(path))
        return false;
    // Read from the model and not from path: after a failed first try the user may have saved
    // under another name, and the model holds the one really used, in absolute form.
    const QString projectFile = model()->projectFile();
    addRecentFile(projectFile);
    setLastSavePath(QFileInfo(projectFile).absolutePath());
    showRateDlgHelper();
    return true;
}

bool OxQmlController::saveProjectUrl(const QUrl& url, int& button)
{
    OxQmlModel* m = model();
    const QString path = url.toLocalFile();
    OxWaitCursor cursor;
    const bool saved = saveProjectFileInternal(path, button);
    if (saved) {
        // Marks the present undo position as the saved one. Together with the cleared flag it
        // makes HasUnsavedChanges false until the next edit.
        m->m_pUndoStack->setClean();
        m->m_bChanged = false;
    }
    // Runs after a failed save too, unlike the folder update below, which remembers only a folder
    // that could be written to.
    CheckSelectionChanged();
    if (saved)
        setLastSavePath(QFileInfo(path).absolutePath());
    return saved;
}
