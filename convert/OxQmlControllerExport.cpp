// The lossless exports of the controller: the whole document or the
// selection into one file, each track into a file of its own, and the
// notice before a conversion.
#include "OxQmlController.h"

#include "OxAssert.h"
#include "OxAudioFragmentList.h"
#include "OxConvertWarnDlg.h"
#include "OxDocumentLock.h"
#include "OxFileTypeFactory.h"
#include "OxMessageBox.h"
#include "OxQmlModel.h"
#include "OxRepackInfoPtrList.h"
#include "OxTagProperty.h"
#include "OxTrackFiles.h"
#include "OxWriteWithTags.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSettings>

#include <algorithm>

namespace {

// Sizes the copy to save; false when a check failed in the sizing: it is
// part of the save (see OxSaveFile).
bool sizeForSave(const OxRepackInfoPtrListPtr& list)
{
    // The count of failed checks runs on, so a failure in the sizing shows only as a difference
    // between before and after.
    const unsigned checks = oxFailedChecks();
    OxRepackInfoPtrList::CalcNewFrameSizes2(list);
    return oxFailedChecks() == checks;
}

// The track export: the frames of each track copied into a file with the
// track's tags, ".mp3" or ".m4a" by the document's type.
class OxTrackExportRun : public OxTrackFiles
{
    // Gives the class a static tr() with its own context, which the constructor can use for the
    // texts it passes to the base before the object exists.
    Q_DECLARE_TR_FUNCTIONS(OxTrackExportRun)
public:
    explicit OxTrackExportRun(OxQmlController* controller)
        : OxTrackFiles(controller,
                       {tr("%1 track(s) have not been assigned a track number and will not be exported.\n"
                           "Do you wish to continue creating the other tracks?"),
                        tr("Failed to export one or more the tracks: Unknown error"), tr("No tracks were exported!"),
                        tr("%1 track(s) were successfully exported.")})
    {
    }

protected:
    bool WriteTrack(OxTagProperty& track, int number, const QString& name) override
    {
        const OxRepackInfoPtrListPtr document = Document();
        // The track is clipped to the document: one from 900 to 1200 in a document of 1000 frames
        // gives 900 to 1000, so 100 frames. A track wholly outside, or an empty one, ends with
        // start >= end and is reported as left out instead of written.
        const qint64 start = std::max<qint64>(track.startFrame(), 0);
        const qint64 end = std::min(track.endFrame(), document->GetTotalFrames());
        if (start >= end) {
            LeftOut(track, number, NoAudio);
            return true;
        }
        const OxRepackInfoPtrListPtr range = document->Select(start, end - start);
        // Every type but "mp3" gets m4a, "aac" included.
        const QString suffix = OxAudioType_Factory(range) == QLatin1String("mp3") ? QStringLiteral("mp3")
                                                                                   : QStringLiteral("m4a");
        // Sizing comes before the write, and its failure is returned from inside the write
        // function, so that it takes the same path as an error of the writing itself.
        const bool sized = sizeForSave(range);
        return WriteFile(name, suffix, track.trackInfo(),
                         [&](const QString& path, const OxSaveFile::BeforeCommit& beforeCommit) {
                             return sized ? OxWriteHeaderAndFrames_Factory(range, path, beforeCommit)
                                          : OxSaveFile::FailedCheckError(path);
                         });
    }

    // Override cursors form a stack, so each call with true needs one with false, or the wait
    // cursor stays.
    void ShowWait(bool on) override
    {
        if (on)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    }

    void Final() override
    {
        const QString folder = QDir(m_folder).absolutePath();
        // The setter is called only for a folder that differs from the stored one.
        if (m_controller->lastExportPath() != folder)
            m_controller->setLastExportPath(folder);
        m_controller->RaiseShowInterstitial(true, false);
    }
};

} // namespace

void OxQmlController::actionExportAll()
{
    ExportAs(false);
}

void OxQmlController::actionExportSelection()
{
    ExportAs(true);
}

void OxQmlController::ExportAs(bool selection)
{
    // Held until the function returns, so the file dialog and the whole export run under the lock.
    // A lock that was not obtained ends the export without a message, as does a missing document.
    OxDocumentLock lock(model());
    const OxRepackInfoPtrListPtr document = EditList();
    if (!lock || !document)
        return;
    const QString type = OxAudioType_Factory(document);
    QString title;
    if (type == QLatin1String("mp3"))
        title = selection ? tr("Export Selection As MP3") : tr("Export All As MP3");
    else if (type == QLatin1String("aac"))
        title = selection ? tr("Export Selection As AAC MPEG-4/ADTS") : tr("Export All As AAC MPEG-4/ADTS");
    else
        title = selection ? tr("Export Selection As AAC MPEG-4") : tr("Export All As AAC MPEG-4");
    // Before the first export there is no export folder, and the dialog opens in the folder last
    // opened from.
    const QString folder = lastExportPath().isEmpty() ? lastOpenPath() : lastExportPath();
    const QString path = getAudioSaveFile(m_pParentWidget, title, folder, type);
    // An empty path means the dialog was cancelled.
    if (!path.isEmpty())
        exportFileUrl(QUrl::fromLocalFile(path), selection, true);
}

void OxQmlController::actionExportTracks()
{
    OxDocumentLock lock(model());
    // The lock again covers both the folder dialog and the export that follows.
    if (!lock || !EditList())
        return;
    const QString folder =
        getExistingDirectory(m_pParentWidget, tr("Track Export Directory"),
                             lastExportPath().isEmpty() ? lastOpenPath() : lastExportPath(),
                             QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (!folder.isEmpty())
        exportTracksUrl(QUrl::fromLocalFile(folder));
}

// Returns true once the audio is written, even when the tags failed, which only brings a warning.
// promptSend adds the success message and the steps after it; without it a clean export shows
// nothing and leaves m_lastExportPath as it is.
bool OxQmlController::exportFileUrl(QUrl fileNameUrl, bool saveSelection, bool promptSend)
{
    const QString path = fileNameUrl.toLocalFile();
    // This and m_bExportSelection are kept in members because the two ..._Finished functions at
    // the end of the export get only an int.
    m_exportedFile = path;
    const QString shownPath = QDir::toNativeSeparators(path);
    m_bExportSelection = saveSelection;
    QString error;
    bool written = false;
    // Both branches below restore the cursor before they show a message, so no box appears under
    // the wait cursor.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const OxRepackInfoPtrListPtr document = EditList();
    if (document && !document->GetStdList()->empty()) {
        // Always a copy: sizing the frames for writing must not touch the
        // document, which a play thread may be reading.
        qint64 start = 0;
        qint64 end = 0;
        // A selection from 100 to 250 becomes Select(100, 150). When a selection is asked for but
        // SelectionInDocument finds none, the whole document is exported.
        const OxRepackInfoPtrListPtr list =
            saveSelection && SelectionInDocument(start, end) ? document->Select(start, end - start)
                                                             : document->Select(0, -1);
        const bool sized = sizeForSave(list);
        QCoreApplication::processEvents();
        const OxTagPropertyPtr fileTags = model()->GetFileTrackProperties();
        // Starts as true so that only a failed tag step, reported through this variable, leads to
        // the warning. After a failed sizing nothing is written, and error alone decides.
        bool tagsWritten = true;
        QString tagsError;
        if (!sized)
            error = OxSaveFile::FailedCheckError(shownPath);
        else
            error = OxWriteWithTags([&](const OxSaveFile::BeforeCommit& step) {
                return OxWriteHeaderAndFrames_Factory(list, shownPath, step);
            }, fileTags ? fileTags->trackInfo() : nullptr, tagsWritten, tagsError);
        QGuiApplication::restoreOverrideCursor();
        // An empty error text is the sign of success.
        if (!error.isEmpty()) {
            OxMessageBox::critical(tr("Failed to save the file: %1\nError: %2").arg(shownPath, error),
                                   QMessageBox::Ok, QMessageBox::Ok, "");
        } else {
            written = true;
            if (!tagsWritten)
                OxMessageBox::warning(
                    tr("Failed to write tag information to the file: %1\n%2").arg(shownPath, tagsError),
                    QMessageBox::Ok, QMessageBox::Ok, "stateActionExportFileFailedWriteTagInfoW_Finished(int)");
        }
    } else {
        QGuiApplication::restoreOverrideCursor();
        OxMessageBox::critical(tr("Failed to save the file: Unknown error"), QMessageBox::Ok, QMessageBox::Ok, "");
    }
    if (written && promptSend)
        stateActionExportFileFailedWriteTagInfoW_Finished(0);
    return written;
}

// The int is ignored: exportFileUrl calls this directly with 0, and the next step is called
// directly with No.
void OxQmlController::stateActionExportFileFailedWriteTagInfoW_Finished(int)
{
    OxMessageBox::information(m_bExportSelection ? tr("The selection was successfully exported.")
                                                 : tr("The project was successfully exported."),
                              QMessageBox::Close, QMessageBox::Close, "stateActionExportFileAskSendQ_Finished(int)");
    stateActionExportFileAskSendQ_Finished(QMessageBox::No);
}

void OxQmlController::stateActionExportFileAskSendQ_Finished(int)
{
    RaiseShowInterstitial(true, false);
    // Drops the file name: "/music/out.mp3" leaves "/music", where the next export dialog opens.
    const QString folder = QFileInfo(m_exportedFile).absolutePath();
    if (m_lastExportPath != folder)
        m_lastExportPath = folder;
}

void OxQmlController::exportTracksUrl(QUrl dirUrl)
{
    // The run lives on the stack, so its work has to be finished when Run returns.
    OxTrackExportRun(this).Run(QDir(dirUrl.toLocalFile()).absolutePath());
}

bool OxQmlController::ShowConvertWarnDlg()
{
    // The notice appears unless the setting turns it off; a missing setting counts as on.
    if (QSettings().value(QStringLiteral("Warnings/ShowConvertWarnDlg"), true).toBool()) {
        auto* dialog = new OxConvertWarnDlg(m_pParentWidget);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // With WA_DeleteOnClose the dialog deletes itself on closing, so the pointer must not be
        // used after exec(). Its result is not read, and the conversion goes ahead in any case.
        dialog->exec();
    }
    return true;
}
