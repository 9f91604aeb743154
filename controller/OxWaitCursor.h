// OxWaitCursor: the application's wait cursor for the life of a scope, over
// long work on the UI thread.
#pragma once

#include <QGuiApplication>

class OxWaitCursor
{
public:
    OxWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~OxWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    OxWaitCursor(const OxWaitCursor&) = delete;
    OxWaitCursor& operator=(const OxWaitCursor&) = delete;
};
