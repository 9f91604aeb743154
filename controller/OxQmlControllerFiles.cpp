// Closing the document, the default folder and the recent-files list.
#include "OxQmlController.h"

#include "OxArchive.h"
#include "OxFileProperties.h"
#include "OxFileTypeFactory.h"
#include "OxQmlModel.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <boost/make_shared.hpp>

void OxQmlController::closeProject(bool clearStack, bool clearSuspendedProj)
{
    stopPlayback(true, false);
    if (OxQmlModel* m = model()) {
        // No edit list at all: the document takes the family of the first
        // file loaded into it.
        m->SetAudioFragmentList(OxAudioFragmentList_Factory(OxRepackInfoPtr()));
        m->SetFileProperties(boost::make_shared<OxFileProperties>(this));
        m->SetFileTrackProperties(boost::make_shared<OxTagProperty>());
        m->setProjectFile("");
        if (clearSuspendedProj) {
            QSettings settings;
            clearSuspendedProject(settings);
            settings.setValue("Settings/lastOpenProjectPath", QString(""));
        }
        if (clearStack)
            m->ClearUndoStack();
        m->m_bChanged = false;
    }
    setScrollFrame(0);
    setSelectionStart(-1);
    setSelectionEnd(-1);
    CheckSelectionChanged();
    RaiseCalcViews();
}

void OxQmlController::clearSuspendedProject(QSettings& settings)
{
    settings.setValue("Settings/suspendedProjectHasChanges", false);
    settings.setValue("Settings/suspendedProjectPath", QString(""));
}

QString OxQmlController::DefaultMusicDirectory()
{
    const QStringList music = QStandardPaths::standardLocations(QStandardPaths::MusicLocation);
    const QStringList documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    if (!music.isEmpty()) {
        QDir().mkpath(music.first());
        if (QFileInfo(music.first()).isDir())
            return OxArchive::absoluteFilenamePath(music.first());
    }
    if (!documents.isEmpty() && QFileInfo(documents.first()).isDir())
        return OxArchive::absoluteFilenamePath(documents.first());
    return QString("");
}

void OxQmlController::setRecentFiles(const QStringList& files)
{
    Store(m_recentFiles, files, &OxQmlController::recentFilesChanged);
}
