/*
 * The constructor tries the mutex without waiting, and the destructor releases only what was
 * taken.
 */
#include "OxDocumentLock.h"

#include "OxQmlModel.h"

OxDocumentLock::OxDocumentLock(OxQmlModel* model)
{
    if (!model)
        return;
    m_bMayRun = model->m_mutex.tryLock();
    if (m_bMayRun)
        m_pLocked = &model->m_mutex;
}

OxDocumentLock::~OxDocumentLock()
{
    if (m_pLocked)
        m_pLocked->unlock();
}
