// Closing the document, the recent-files list, the bookkeeping after a file
// was opened, the Music-folder notice and the file dialogs.
#include "OxQmlController.h"

#include "OxArchive.h"
#include "OxFileProperties.h"
#include "OxFileTypeFactory.h"
#include "OxGlobals.h"
#include "OxMacMusicWarning.h"
#include "OxMacSandboxFile.h"
#include "OxMessageBox.h"
#include "OxQmlModel.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <boost/make_shared.hpp>

namespace {

// Resets the controller to an empty document and does the file work around loading and saving.
// closeProject leaves the model with a new empty list and new properties, which the loader then
// fills, passing the files it takes to addRecentFile and the first of them to NewFileOpened. The
// folder stored there is where the next open dialog starts. getAudioSaveFile only settles a name,
// with the help of the type table below, and writes nothing itself.
const int kMaxRecentFiles = 10;

// The typed save dialog's types: filter, and the suffix given to a name
// whose own suffix the filter does not list.
struct SaveType
{
    const char* type;
    // Only marked for translation here; tr() looks the text up when the dialog is opened.
    const char* filter;
    const char* suffix;
};
// The suffix must be one that its filter lists, or a name already completed would get it a second
// time. For aac, "talk.m4b" stays as it is and "talk" becomes "talk.m4a".
const SaveType kSaveTypes[] = {
    {"flxproj", QT_TRANSLATE_NOOP("OxQmlController", "Framelace Projects (*.flxproj)"), "flxproj"},
    {"mp3", QT_TRANSLATE_NOOP("OxQmlController", "MP3 Audio Files (*.mp3)"), "mp3"},
    {"m4a", QT_TRANSLATE_NOOP("OxQmlController", "AAC MPEG-4 Audio Files (*.m4a)"), "m4a"},
    {"aac", QT_TRANSLATE_NOOP("OxQmlController", "AAC MPEG-4/ADTS Audio Files (*.m4a *.m4b *.m4r *.aac)"), "m4a"},
    {"wav", QT_TRANSLATE_NOOP("OxQmlController", "Waveform Audio Files (*.wav)"), "wav"},
};

// The match is exact, case included; null means that the save dialog shows no filter and adds no
// suffix.
const SaveType* findSaveType(const QString& type)
{
    for (const SaveType& t : kSaveTypes) {
        if (type == QLatin1String(t.type))
            return &t;
    }
    return nullptr;
}

// The suffixes a filter lists ("*.m4a *.aac" -> m4a, aac).
QStringList filterSuffixes(const QString& filter)
{
    QStringList suffixes;
    // The filter arrives translated, so a translation must keep the "*." patterns unchanged.
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("\\*\\.(\\w+)")).globalMatch(filter);
    while (it.hasNext())
        suffixes << it.next().captured(1);
    return suffixes;
}

} // namespace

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
        // With clearStack false the old commands stay: the loader still looks up open sources
        // through them and clears the stack itself after its last file.
        if (clearStack)
            m->ClearUndoStack();
        m->m_bChanged = false;
    }
    // The view is reset even without a model. -1 stands for no selection, and both ends are set
    // before CheckSelectionChanged so that it sees the final state.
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

void OxQmlController::setRecentFiles(const QStringList& files)
{
    Store(m_recentFiles, files, &OxQmlController::recentFilesChanged);
}

// Puts the file first and rebuilds the rest without its duplicates and without files that are
// gone; an empty or missing path still prunes the list. With ten existing entries a new file makes
// eleven and the last is dropped, while one already listed just moves to the front.
void OxQmlController::addRecentFile(const QString& path)
{
    QStringList files;
    QString name;
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        name = OxArchive::fullSystemName(path);
        if (!name.isEmpty() && QFileInfo::exists(name))
            files << name;
    }
    for (const QString& entry : qAsConst(m_recentFiles)) {
        if (entry != name && QFileInfo::exists(entry))
            files << entry;
    }
    while (files.size() > kMaxRecentFiles)
        files.removeLast();
    m_recentFiles = files;
    emit recentFilesChanged(files);
}

void OxQmlController::NewFileOpened(const QString& path)
{
    setLastOpenPath(QFileInfo(path).absolutePath());
    setLastSavePath(QString(""));
}

// Only informs: the callers go on to load or append whatever happens here. The setting counts as
// true until the user asks not to see the notice again.
void OxQmlController::CheckMacMusicFolder(const QString& path)
{
    QSettings settings;
    if (!settings.value("Warnings/ShowMacMusicWarningDlg", true).toBool())
        return;
    QString tested = path;
    if (!OxMacSandboxFile::NeedsSandboxing(tested, true))
        return;
    OxMacMusicWarning notice(m_pParentWidget);
    notice.exec();
    if (notice.getDoNotShowAgain())
        settings.setValue("Warnings/ShowMacMusicWarningDlg", false);
}

// An empty result means that the user cancelled; the unnamed list is ignored.
QString OxQmlController::getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                         const QString& filter, const QStringList&, QFileDialog::Options options)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter, nullptr, options);
}

QStringList OxQmlController::getOpenFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                              const QString& filter, const QStringList&,
                                              QFileDialog::Options options)
{
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter, nullptr, options);
}

QString OxQmlController::getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir,
                                              QFileDialog::Options options)
{
    return QFileDialog::getExistingDirectory(parent, caption, dir, options);
}

// Returns the final name, or an empty string if the user cancels or declines to overwrite.
QString OxQmlController::getAudioSaveFile(QWidget* parent, const QString& caption, const QString& dir,
                                          const QString& type)
{
    const SaveType* saveType = findSaveType(type);
    const QString filter = saveType ? tr(saveType->filter) : QString();
    // The dialog does not ask about replacing a file: the name it returns
    // may still change, so the question comes below, once.
    QString name = QFileDialog::getSaveFileName(parent, caption, dir, filter, nullptr,
                                                QFileDialog::DontConfirmOverwrite);
    if (name.isEmpty())
        return QString("");
    // A name with another suffix gets the type's too: saving a project as
    // "talk.mp3" must not replace the audio file of that name.
    if (saveType && !filterSuffixes(filter).contains(QFileInfo(name).suffix(), Qt::CaseInsensitive))
        name += QLatin1Char('.') + QLatin1String(saveType->suffix);
    // Tested after the suffix is added, since that is the file that would be replaced: "talk.mp3"
    // chosen for a project is checked as "talk.mp3.flxproj".
    if (QFileInfo::exists(name)) {
        const QString question = tr("The file \"%1\" already exists. Do you wish to overwrite it?")
                                     .arg(QFileInfo(name).fileName());
        // No is the default, and an answer other than Yes keeps the file.
        if (OxMessageBox::warning(parent, g_applicationName, question, QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::No)
            != QMessageBox::Yes)
            return QString("");
    }
    return name;
}

// Tries the Music folder, then Documents, and gives an empty string if neither is there. A failed
// mkpath needs no handling of its own because isDir tests the outcome.
QString OxQmlController::DefaultMusicDirectory()
{
    const QStringList music = QStandardPaths::standardLocations(QStandardPaths::MusicLocation);
    const QStringList documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    if (!music.isEmpty()) {
        // Without a home folder Qt names folders under the file system's
        // root; none is created there.
        if (!qEnvironmentVariableIsEmpty("HOME"))
            QDir().mkpath(music.first());
        if (QFileInfo(music.first()).isDir())
            return OxArchive::absoluteFilenamePath(music.first());
    }
    if (!documents.isEmpty() && QFileInfo(documents.first()).isDir())
        return OxArchive::absoluteFilenamePath(documents.first());
    return QString("");
}
