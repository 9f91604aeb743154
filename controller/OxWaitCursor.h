// OxWaitCursor: the application's wait cursor while a file flow works,
// lifted while a dialog waits for the user and restored when the object
// goes.
#pragma once

#include <QApplication>

class OxWaitCursor
{
public:
    OxWaitCursor() { Set(); }
    ~OxWaitCursor() { Lift(); }
    OxWaitCursor(const OxWaitCursor&) = delete;
    OxWaitCursor& operator=(const OxWaitCursor&) = delete;

    void Lift()
    {
        if (m_bSet)
            QApplication::restoreOverrideCursor();
        m_bSet = false;
    }
    void Set()
    {
        if (!m_bSet)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        m_bSet = true;
    }

private:
    bool m_bSet = false;
};
