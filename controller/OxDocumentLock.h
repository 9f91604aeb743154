// OxDocumentLock: the document mutex held for one user action.
//
// Each user-action entry point of the controller holds the model's mutex
// for its whole run, modal dialogs and message boxes included. A modal
// dialog runs a nested event loop whose timers and queued calls can reach
// another locked entry point on the same thread; the mutex is not recursive,
// so that entry would wait for itself forever. Since only the UI thread ever
// takes the mutex, finding it held means exactly that case: the lock is then
// refused and the action must return at once without effect.
//
//     OxDocumentLock lock(model());
//     if (!lock)
//         return;
#pragma once

class OxQmlModel;
class QMutex;

class OxDocumentLock
{
public:
    // Takes the model's mutex when it is free. Without a model there is no
    // document to guard and the action may run.
    explicit OxDocumentLock(OxQmlModel* model);
    ~OxDocumentLock();
    OxDocumentLock(const OxDocumentLock&) = delete;
    OxDocumentLock& operator=(const OxDocumentLock&) = delete;

    // True when the action may run.
    explicit operator bool() const { return m_bMayRun; }

private:
    QMutex* m_pLocked = nullptr;
    bool m_bMayRun = true;
};
