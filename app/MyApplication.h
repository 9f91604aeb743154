// MyApplication: the program's application object. Besides the standard
// application it hands a file from an open-document event to the main
// window and brings the window back when the program is activated.
#pragma once

#include <QApplication>

class MainWindow;

class MyApplication : public QApplication
{
    Q_OBJECT
public:
    MyApplication(int& argc, char** argv);

    // The window the events go to; the application does not own it. Until
    // it is set, every event takes the standard way.
    void SetMainWindow(MainWindow* window) { m_pMainWindow = window; }

    bool event(QEvent* e) override;

signals:
    // Emitted once by the start, after the window was shown and the pending
    // events were processed.
    void showMainWinProcessed();

private:
    MainWindow* m_pMainWindow = nullptr;
};
