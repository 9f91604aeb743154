// Files into the window (recent entries, drops, files the desktop hands
// over), the second program instance, the help commands, and the editing
// form's requests.
#include "MainWindow.h"

#include "OxFrameEditForm.h"
#include "OxGlobals.h"
#include "OxMessageBox.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxSafeFileName.h"
#include "OxWebPage.h"
#include "ui_MainWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QProcess>
#include <QUrl>

namespace {

bool IsProjectFile(const QString& path)
{
    return path.endsWith(QStringLiteral(".flxproj"), Qt::CaseInsensitive);
}

} // namespace

QString MainWindow::GetSafeFileName(QString name)
{
    return ::GetSafeFileName(std::move(name));
}

void MainWindow::SetLastOpenPath(const QString& path)
{
    m_controller->setLastOpenPath(path);
}

void MainWindow::loadFiles(const QStringList& list)
{
    m_controller->loadFiles(list);
    updateDesktopViews(true);
}

void MainWindow::playFiles()
{
    m_ui->widgetFrameView->StartPlay();
    HasSelectionChanged(m_controller->hasSelection());
}

// ---- Recent files ----------------------------------------------------------

void MainWindow::recentFilesChanged(QStringList)
{
    updateRecentFileActions();
}

void MainWindow::updateRecentFileActions()
{
    const bool playing = m_controller->isPlaying();
    const QStringList files = m_controller->recentFiles();
    const int shown = qMin(files.size(), int(MaxRecentFiles));
    for (int i = 0; i < MaxRecentFiles; ++i) {
        QAction* action = m_recentFileActs[i];
        if (i >= shown) {
            action->setVisible(false);
            continue;
        }
        const QString& path = files[i];
        // The tenth reads "10" with 0 as its mnemonic.
        action->setText(i < 9 ? tr("&%1 %2").arg(i + 1).arg(path) : tr("1&%1 %2").arg(0).arg(path));
        action->setIcon(QIcon(IsProjectFile(path) ? QStringLiteral(":/Resources/Framelace_16.png")
                                                  : QStringLiteral(":/Resources/mp3_icon_green_16_alpha.png")));
        action->setData(path);
        action->setVisible(true);
        action->setEnabled(!playing);
    }
    m_recentFilesSeparator->setVisible(!files.isEmpty());
}

void MainWindow::FileMenuAboutToShow()
{
    // Files removed since the list was built leave it before the menu opens.
    m_controller->addRecentFile(QString());
}

void MainWindow::openRecentFile()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    m_ui->widgetFrameView->Stop();
    const QString path = action->data().toString();
    if (IsProjectFile(path))
        loadProject(path);
    else
        loadFiles({path});
    UpdateMediaButtons();
}

// ---- Drops and files the desktop hands over --------------------------------

bool MainWindow::IsIdle() const
{
    if (QApplication::activeModalWidget())
        return false;
    // A command holding the document runs a nested event loop for its
    // dialog; the window must not change the document under it.
    QMutex& mutex = m_model->m_mutex;
    if (!mutex.tryLock())
        return false;
    mutex.unlock();
    return true;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* e)
{
    if (m_controller->isPlaying() || !IsIdle())
        return;
    if (e->mimeData()->hasFormat(QStringLiteral("text/uri-list"))) {
        // A proposed Move (Shift-drag) would have the file manager delete
        // the user's file after the drop.
        e->setDropAction(Qt::CopyAction);
        e->accept();
    }
}

void MainWindow::dropEvent(QDropEvent* e)
{
    e->setDropAction(Qt::CopyAction);
    const QList<QUrl> urls = e->mimeData()->urls();
    if (m_controller->isPlaying() || !IsIdle() || urls.isEmpty()) {
        e->accept();
        return;
    }
    QStringList paths;
    for (const QUrl& url : urls) {
        // Only files of this machine; a web address is no file to open.
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (IsProjectFile(path)) {
            // A project replaces the document: what came before and after
            // it is not opened.
            loadProject(path);
            return;
        }
        paths.append(path);
    }
    if (!paths.isEmpty()) {
        loadFiles(paths);
    }
    e->accept();
}

bool MainWindow::OpenPendingPath()
{
    if (m_pendingOpenPath.isEmpty() || !IsIdle())
        return false;
    const QString path = m_pendingOpenPath;
    m_pendingOpenPath.clear();
    if (IsProjectFile(path)) {
        loadProject(path);
    } else {
        loadFiles({path});
        playFiles();
    }
    return true;
}

// ---- Second instance and help ----------------------------------------------

void MainWindow::on_actionNew_Application_Window_triggered()
{
    // Detached: a child tied to this process by pipes would die of a broken
    // pipe once this one has ended.
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
}

void MainWindow::on_actionView_Manual_PDF_triggered()
{
    // The manual lies in the program's shared folder beside bin/. The
    // desktop's opener starts even for a missing file and reports success.
    const QString path = QDir::cleanPath(QCoreApplication::applicationDirPath()
                                         + QStringLiteral("/../share/framelace/Framelace_Manual.pdf"));
    if (!QFileInfo::exists(path) || !QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        OxMessageBox::critical(this, g_applicationName, tr("Unable to launch the default PDF viewer"),
                               QMessageBox::Ok, QMessageBox::NoButton);
}

void MainWindow::on_actionContact_Support_triggered()
{
    QDesktopServices::openUrl(OxWebPage::Url(QStringLiteral("/support.html")));
}

// ---- The editing form's requests -------------------------------------------

void MainWindow::SetTrackStart(qlonglong framePos)
{
    m_controller->setTrackStart(double(framePos));
}

void MainWindow::SetTrackEnd(qlonglong framePos)
{
    m_controller->setTrackEnd(double(framePos));
}

void MainWindow::SplitTrack(qlonglong framePos)
{
    m_controller->splitTrack(double(framePos));
}

void MainWindow::DeleteTrack(qlonglong framePos)
{
    m_controller->deleteTrack(double(framePos));
}

void MainWindow::PlayFinished_triggered()
{
    m_controller->stop();
    HasSelectionChanged(m_controller->hasSelection());
}
