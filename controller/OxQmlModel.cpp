/*
 * Keeps the document's path, its titles and its undo history in step. A new path goes through
 * setProjectFile, which recomputes the titles before it signals, so listeners to the path find
 * them current. The setters that take a value signal only when it differs from the stored one.
 */
#include "OxQmlModel.h"

#include "OxArchive.h"
#include "OxAudioFragmentList.h"
#include "OxGlobals.h"

#include <QCoreApplication>
#include <QUndoStack>

OxQmlModel* g_pMainModel = nullptr;

OxQmlModel::OxQmlModel(QObject* parent)
    : QObject(parent)
    , m_pUndoStack(new QUndoStack)
{
}

OxQmlModel::~OxQmlModel()
{
    // Emptied first, so that its change signals find everything in place;
    // an empty stack's destruction signals nothing.
    m_pUndoStack->clear();
    delete m_pUndoStack;
    m_pUndoStack = nullptr;
    // Cleared only if it still points here, so another model bound in the meantime stays bound.
    if (g_pMainModel == this)
        g_pMainModel = nullptr;
}

void OxQmlModel::setProjectFile(const QString& path)
{
    // The titles also depend on the frame count, so they can be out of date even though the path
    // is the same.
    if (path == m_projectFile) {
        setProjectTitle();
        return;
    }
    m_projectFile = path;
    setProjectTitle();
    emit projectFileChanged(path);
    emit projectFileNameChanged(projectFileName());
}

QString OxQmlModel::projectFileName() const
{
    return m_projectFile.isEmpty() ? QString("") : OxArchive::strippedName(m_projectFile);
}

void OxQmlModel::setProjectTitle(const QString& title)
{
    if (title == m_projectTitle)
        return;
    m_projectTitle = title;
    emit projectTitleChanged(title);
}

void OxQmlModel::setAppTitle(const QString& title)
{
    if (title == m_appTitle)
        return;
    m_appTitle = title;
    emit appTitleChanged(title);
}

void OxQmlModel::setProjectTitle()
{
    // Comes first, because the project title is built from it.
    setAppTitle(g_applicationName);
    const QString format = QCoreApplication::translate("OxQmlModel", "%1 - %2");
    if (!m_projectFile.isEmpty())
        setProjectTitle(format.arg(m_appTitle, OxArchive::strippedName(m_projectFile)));
    else if (m_pAudioFragmentList && m_pAudioFragmentList->GetTotalNumFrames() >= 1)
        setProjectTitle(format.arg(m_appTitle, QCoreApplication::translate("OxQmlModel", "Untitled Project")));
    else
        setProjectTitle(m_appTitle);
}

void OxQmlModel::ClearUndoStack()
{
    m_pUndoStack->clear();
    m_pUndoStack->setClean();
}
