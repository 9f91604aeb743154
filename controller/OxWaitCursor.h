// OxWaitCursor: the application's wait cursor for the life of a scope, over
// long work on the UI thread; lifted while a dialog waits for the user.
#pragma once

#include <QGuiApplication>

class OxWaitCursor
{
public:
    OxWaitCursor() { Set(); }
    ~OxWaitCursor() { Lift(); }
    OxWaitCursor(const OxWaitCursor&) = delete;
    OxWaitCursor& operator=(const OxWaitCursor&) = delete;

    // Takes the cursor away until Set.
    void Lift()
    {
        if (m_bSet)
            QGuiApplication::restoreOverrideCursor();
        m_bSet = false;
    }
    void Set()
    {
        if (!m_bSet)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_bSet = true;
    }

private:
    bool m_bSet = false;
};
