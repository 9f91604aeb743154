// Files into the window, and the editing form's requests.
#include "MainWindow.h"

#include "OxFrameEditForm.h"
#include "OxQmlController.h"
#include "ui_MainWindow.h"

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

void MainWindow::recentFilesChanged(QStringList)
{
    updateRecentFileActions();
}

void MainWindow::updateRecentFileActions()
{
    // Filled by the recent files.
}

void MainWindow::FileMenuAboutToShow()
{
    // Files removed since the list was built leave it before the menu opens.
    m_controller->addRecentFile(QString());
}

void MainWindow::openRecentFile()
{
    // Filled by the recent files.
}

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
