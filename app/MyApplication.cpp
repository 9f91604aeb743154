/*
 * Routes two kinds of event to the main window and leaves the others to QApplication.
 */
#include "MyApplication.h"

#include "MainWindow.h"

#include <QFileOpenEvent>

MyApplication::MyApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool MyApplication::event(QEvent* e)
{
    if (m_pMainWindow) {
        switch (e->type()) {
        case QEvent::FileOpen:
            // The window's guide timer opens it within half a second.
            m_pMainWindow->SetPendingOpenPath(static_cast<QFileOpenEvent*>(e)->file());
            return true;
        case QEvent::ApplicationActivate:
            // A minimized window stays as it is, yet the event still counts as handled.
            if (!m_pMainWindow->isMinimized())
                m_pMainWindow->show();
            return true;
        default:
            break;
        }
    }
    return QApplication::event(e);
}
