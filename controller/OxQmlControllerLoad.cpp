// Bringing audio files and projects into the document: the loaders and the
// Open and Append commands.
#include "OxQmlController.h"

#include "OxArchive.h"
#include "OxAssert.h"
#include "OxAudioFile.h"
#include "OxAudioFragmentList.h"
#include "OxDocumentLock.h"
#include "OxFileProperties.h"
#include "OxFileTypeFactory.h"
#include "OxHeAacWarningDlg.h"
#include "OxMessageBox.h"
#include "OxQmlModel.h"
#include "OxRepackInfo.h"
#include "OxTagLibGlue.h"
#include "OxUndo.h"
#include "OxUndoPaste.h"
#include "OxWaitCursor.h"
#include "OxWebPage.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

// Turns chosen paths into fragments of the document. Opening and appending share FindOrOpenSource,
// which reuses a source that is already open, and LoadReport, which gathers refusals so that they
// are shown together after the last file. Opening closes the old document, adds to the new list
// directly and clears the undo stack, so loadFiles asks about unsaved changes first. Appending
// gathers the files in a list apart and pushes it as a single undo step. The menu actions hold the
// document lock while the file dialog and the loading run.
const QString OxQmlController::szPasteHelpUrl_join_two_types =
    OxWebPage::Url(QStringLiteral("/faq.html#join_two_types")).toString();

namespace {

// What a loader did not take, one line a file, and the help page once a
// file was refused for its format; and what it took only in part.
struct LoadReport
{
    QString lines;
    QString helpUrl;
    QString partial;

    void Incompatible(const QString& name)
    {
        lines += OxArchive::ErrorLine(
            QCoreApplication::translate("OxQmlController", "Incompatible audio file cannot be loaded into project."),
            name);
        // Files that merely failed to open leave the URL empty, and the warning then has no Help
        // button.
        if (helpUrl.isEmpty())
            helpUrl = OxQmlController::szPasteHelpUrl_join_two_types;
    }

    // A file in the document whose scan left frames out: the scan's notice.
    void Taken(const QString& notice, const QString& name)
    {
        if (!notice.isEmpty())
            partial += OxArchive::ErrorLine(notice, name);
    }

    // After the warning: the document holds these files, so this is only
    // a notice.
    void ShowPartial() const
    {
        if (partial.isEmpty())
            return;
        OxMessageBox::information(
            QCoreApplication::translate("OxQmlController", "Some of the selected files could be read only in part:\n")
                + partial,
            QMessageBox::Ok, QMessageBox::Ok, "stateActionLoadFilesPartial_Finished");
    }
};

} // namespace

// False means that the prompt about unsaved changes held the load back; true does not promise that
// a file got in.
bool OxQmlController::loadFiles(const QStringList& paths)
{
    if (!CheckAndPromptForUnsavedChanges(false, true, false))
        return false;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    loadFileUrlsAsyncInternal(urls);
    // Uses the first path asked for, even if the loader refused it, so the next open dialog starts
    // in the folder the user chose from.
    if (!paths.isEmpty())
        NewFileOpened(paths.first());
    return true;
}

bool OxQmlController::loadProjectFile(const QString& path)
{
    if (!CheckAndPromptForUnsavedChanges(false, true, false))
        return false;
    if (loadProjectUrl(QUrl::fromLocalFile(path)))
        return true;
    addRecentFile(path);
    NewFileOpened(path);
    return false;
}

bool OxQmlController::loadProjectUrl(const QUrl& url)
{
    return loadProjectFileAsyncInternal(url.toLocalFile(), true);
}

// Returns only when loading is done; loadFiles sets the last folder afterwards and relies on that
// order.
void OxQmlController::loadFileUrlsAsyncInternal(const QList<QUrl>& urls)
{
    loadFileUrlsInternal(urls);
}

// Looks in the given list, then in the undo stack's commands, and opens the file only if neither
// has it. A reused source leaves heAac false and notice empty, so it brings no HE-AAC question and
// no notice of frames left out. Null means failure, and its line is then already in errors.
OxRepackInfoPtr OxQmlController::FindOrOpenSource(OxRepackInfoPtrListPtr list, const QString& name, bool& heAac,
                                                  QString& errors, QString& notice) const
{
    heAac = false;
    notice.clear();
    if (list) {
        if (OxRepackInfoPtr fragment = list->FindAudioFileFragment(name, 0, -1))
            return fragment;
    }
    if (OxRepackInfoPtr fragment = OxUndo::FindAudioFileFragment(model()->m_pUndoStack, name, 0, -1))
        return fragment;
    QString error;
    OxAudioFilePtr file = OxOpenAudioFile_Factory(name, heAac, error);
    if (!file || file->GetTotalFrames() < 1) {
        errors += OxArchive::ErrorLine(error, name);
        return OxRepackInfoPtr();
    }
    // On success this text is not a failure but the scan's remark about frames it left out.
    notice = error;
    return file->GetAudioFragment(0, -1, OxFragmentNormal);
}

void OxQmlController::loadFileUrlsInternal(const QList<QUrl>& urls)
{
    OxQmlModel* m = model();
    OxWaitCursor cursor;
    // Keeps its sources open until every file was looked up.
    OxRepackInfoPtrListPtr previous = EditList();
    // The undo stack must survive this call, because FindOrOpenSource searches it for open
    // sources; it is cleared after the loop.
    closeProject(false, false);

    LoadReport report;
    bool tagsRead = false;
    bool firstAppended = false;
    bool heAacShown = false;
    for (const QUrl& url : urls) {
        const QString name = OxArchive::absoluteFilenamePath(url.toLocalFile());
        bool heAac = false;
        QString notice;
        OxRepackInfoPtr fragment = FindOrOpenSource(previous, name, heAac, report.lines, notice);
        if (!fragment)
            continue;
        // The first family that comes fixes the document's; until a
        // fragment is in, a file of the other family may still take over.
        OxAudioFragmentListPtr view = m->GetAudioFragmentList();
        if (!view || view->GetRepackInfoPtrList()->GetStdList()->empty()) {
            view = OxAudioFragmentList_Factory(fragment);
            m->SetAudioFragmentList(view);
        }
        // The first file is compared with a list made from its own fragment, so the format test
        // matters for the files after it. A source with no file frames is refused in either case.
        if (fragment->GetTotalFileFrames() == 0 || !view->IsCompatibleFragment(fragment->GetFramesSizeInfo())) {
            report.Incompatible(name);
            continue;
        }
        if (heAac) {
            bool accepted = false;
            if (!heAacShown) {
                // The wait cursor is lifted while the question is open and set again for the work
                // that follows.
                cursor.Lift();
                accepted = OxHeAacWarningDlg(m_pParentWidget).exec() == QDialog::Accepted;
                cursor.Set();
                heAacShown = true;
            }
            if (!accepted) {
                report.lines += OxArchive::ErrorLine(
                    tr("HE-AAC v1/v2 files are not fully supported and the file was not loaded into the project."),
                    name);
                continue;
            }
        }
        // Added without an undo command, so steps from before the load would not fit this list;
        // ClearUndoStack below removes them.
        view->GetRepackInfoPtrList()->Append(fragment);
        report.Taken(notice, name);
        // Goes on trying until a file yields tags; files refused above are not asked.
        if (!tagsRead)
            tagsRead = LoadFileTagInfo(m->GetFileTrackProperties()->trackInfo(), name);
        m->GetFileProperties()->clear();
        // Each call puts its file first, so after loading A and then B the recent list starts with
        // B, A.
        addRecentFile(name);
        if (!firstAppended) {
            firstAppended = true;
            NewFileOpened(name);
        }
    }
    m->ClearUndoStack();
    // Lifted before the message boxes below, which wait for the user.
    cursor.Lift();

    CalcInitialFramesViewPos();
    setSelectionStart(-1);
    setSelectionEnd(-1);
    m_mouseDragSelecting = selectionNone;
    setScrollFrame(0);
    m->setProjectFile(QString(""));
    RaiseCalcViews();
    if (!report.lines.isEmpty())
        ShowLoadWarning(tr("Some of the selected files could not be opened:\n") + report.lines, report.helpUrl);
    report.ShowPartial();
    CheckSelectionChanged();
}

void OxQmlController::appendFileUrlsAsyncInternal(const QList<QUrl>& urls)
{
    appendFileUrlsInternal(urls);
}

void OxQmlController::appendFileUrlsInternal(const QList<QUrl>& urls)
{
    OxQmlModel* m = model();
    OxAudioFragmentListPtr view = m->GetAudioFragmentList();
    // OX_ASSERT yields the tested condition, so a missing list ends the append here.
    if (!OX_ASSERT(view))
        return;
    OxWaitCursor cursor;
    OxRepackInfoPtrListPtr document = view->GetRepackInfoPtrList();
    // Kept apart from the document until the push, so a batch with nothing usable leaves both the
    // document and the undo stack as they were.
    OxRepackInfoPtrListPtr appended = OxRepackInfoPtrListPtr_Factory(view);

    LoadReport report;
    bool firstAppended = false;
    for (const QUrl& url : urls) {
        const QString path = url.toLocalFile();
        const QString name = OxArchive::absoluteFilenamePath(path);
        // No HE-AAC notice here: the format alone decides.
        bool heAac = false;
        QString notice;
        OxRepackInfoPtr fragment = FindOrOpenSource(document, name, heAac, report.lines, notice);
        if (!fragment)
            continue;
        const OxFrameSizeInfoPtr format = fragment->GetFramesSizeInfo();
        // Tested against both lists, since the files gathered so far are not in the document yet;
        // this keeps the batch itself uniform.
        if (fragment->GetTotalFileFrames() == 0 || !view->IsCompatibleFragment(format)
            || !appended->IsCompatibleFragment(format)) {
            report.Incompatible(name);
            continue;
        }
        appended->Append(fragment);
        report.Taken(notice, name);
        if (!firstAppended) {
            firstAppended = true;
            NewFileOpened(path);
        }
    }
    cursor.Lift();

    // All files at the old end as one step: one Undo takes them out again.
    if (!appended->GetStdList()->empty())
        m->m_pUndoStack->push(new OxUndoPaste(m->GetFileProperties().get(), appended,
                                              OxRepackInfoPtrListPtr_Factory(view), document, TotalFrames(), this,
                                              nullptr));
    CalcInitialFramesViewPos();
    RaiseCalcViews();
    if (!report.lines.isEmpty())
        ShowLoadWarning(tr("Some of the selected files could not be appended:\n") + report.lines, report.helpUrl);
    report.ShowPartial();
    CheckSelectionChanged();
}

void OxQmlController::ShowLoadWarning(const QString& text, const QString& helpUrl)
{
    // With a help page the Help button is added and made the default, so Enter opens the page.
    const bool help = !helpUrl.isEmpty();
    const int button = OxMessageBox::warning(text, help ? QMessageBox::Ok | QMessageBox::Help : QMessageBox::Ok,
                                             help ? QMessageBox::Help : QMessageBox::Ok,
                                             "stateActionLoadFilesFailedW_Finished");
    if (help && button == QMessageBox::Help)
        QDesktopServices::openUrl(QUrl(helpUrl));
}

void OxQmlController::actionOpen()
{
    // Held until the function returns, and so over the file dialog and the whole load.
    OxDocumentLock lock(model());
    if (!lock || !model())
        return;
    actionImportOpenAppend(false);
}

void OxQmlController::actionAppend()
{
    OxDocumentLock lock(model());
    if (!lock || !model())
        return;
    actionImportOpenAppend(true);
}

void OxQmlController::actionImportOpenAppend(bool append)
{
    if (append && !FragmentList())
        return;
    QSettings().setValue("HelpUsage/FileOpen", true);
    QString title = tr("Open audio files or a Project");
    QString filter = tr("Audio Files and Projects (*.m4a *.m4b *.m4r *.mp4 *.aac *.mp3 *.flxproj)");
    // The filter follows the document's format, with AAC for anything other than mp3. It only
    // narrows the choice: appendFileUrlsInternal tests the format of the files itself.
    if (append && OxAudioType_Factory(EditList()) == QLatin1String("mp3")) {
        title = tr("Append MP3 Files");
        filter = tr("MP3 Audio Files (*.mp3)");
    } else if (append) {
        title = tr("Append AAC Files");
        filter = tr("AAC MPEG-4/ADTS Audio Files (*.m4a *.m4b *.m4r *.mp4 *.aac)");
    }
    const QStringList files =
        getOpenFileNames(m_pParentWidget, title, lastOpenPath(), filter, QStringList(), QFileDialog::Options());
    if (files.isEmpty())
        return;
    if (append)
        actionAppendFileList(files);
    else
        actionOpenFileList(files);
}

void OxQmlController::actionOpenFileList(const QStringList& files)
{
    QSettings().setValue("HelpUsage/FileOpen", true);
    m_nHelpTicks = 0;
    if (files.isEmpty())
        return;
    // A project replaces the whole document, so the first one in the list is loaded alone: for
    // a.mp3 and b.flxproj only b.flxproj is opened.
    for (const QString& file : files) {
        if (file.endsWith(QLatin1String(".flxproj"), Qt::CaseInsensitive)) {
            loadProjectFile(file);
            return;
        }
    }
    CheckMacMusicFolder(files.first());
    loadFiles(files);
    NewFileOpened(files.first());
}

void OxQmlController::actionAppendFileList(const QStringList& files)
{
    if (files.isEmpty())
        return;
    // Only the first file is tested, so a batch brings up one notice at most.
    CheckMacMusicFolder(files.first());
    appendFiles(files);
    NewFileOpened(files.first());
}

// Asks nothing about unsaved changes: the document is kept, and one Undo takes the appended files
// out.
void OxQmlController::appendFiles(const QStringList& files)
{
    if (files.isEmpty())
        return;
    QList<QUrl> urls;
    for (const QString& file : files)
        urls << QUrl::fromLocalFile(file);
    appendFileUrlsAsyncInternal(urls);
    NewFileOpened(files.first());
}
