// OxQmlModel: the one open document.
//
// Holds no audio and no editing logic: the place where the edit list, the
// track list, the file-level tags, the undo history, the project path and
// the titles live, so that the controller, the undo commands, the views and
// the file flows all reach the same objects. The accessors copy or replace
// shared pointers and never signal; a flow that installs a new document sets
// the pointers, then the project file (which refreshes the titles), then
// asks the controller to recalculate (OxQmlController::RaiseCalcViews).
// UI thread only.
#pragma once

#include "OxEngineTypes.h"
#include "OxFileProperties.h"
#include "OxTagProperty.h"

#include <QMutex>
#include <QObject>
#include <QString>

class QUndoStack;

class OxQmlModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString projectFile READ projectFile WRITE setProjectFile NOTIFY projectFileChanged)
    Q_PROPERTY(QString projectFileName READ projectFileName NOTIFY projectFileNameChanged)
    Q_PROPERTY(QString projectTitle READ projectTitle NOTIFY projectTitleChanged)
    Q_PROPERTY(QString appTitle READ appTitle NOTIFY appTitleChanged)

public:
    explicit OxQmlModel(QObject* parent = nullptr);
    // Deletes the undo stack first (its change signals still reach the
    // controller, which then still finds the document), then releases the
    // file-level tags, the track list and the edit list.
    ~OxQmlModel() override;

    QString projectFile() const { return m_projectFile; }
    // A new path is stored and signalled; the titles are refreshed either
    // way.
    void setProjectFile(const QString& path);
    // The path's file name without its folder; "" for no project.
    QString projectFileName() const;
    QString projectTitle() const { return m_projectTitle; }
    void setProjectTitle(const QString& title);
    QString appTitle() const { return m_appTitle; }
    void setAppTitle(const QString& title);
    // Recomputes both titles: "Framelace - Song.flxproj" for a project,
    // "Framelace - Untitled Project" for frames without one, else the
    // application's name alone.
    Q_INVOKABLE void setProjectTitle();

    // Clears the history (deleting every command) and marks it clean.
    void ClearUndoStack();

    // Null while no document is open.
    OxAudioFragmentListPtr GetAudioFragmentList() const { return m_pAudioFragmentList; }
    void SetAudioFragmentList(OxAudioFragmentListPtr list) { m_pAudioFragmentList = list; }
    OxFilePropertiesPtr GetFileProperties() const { return m_pFileProperties; }
    void SetFileProperties(OxFilePropertiesPtr tracks) { m_pFileProperties = tracks; }
    OxTagPropertyPtr GetFileTrackProperties() const { return m_pFileTrackProperties; }
    void SetFileTrackProperties(OxTagPropertyPtr tags) { m_pFileTrackProperties = tags; }

    // The undo history, owned, without a limit.
    QUndoStack* m_pUndoStack;
    // The document differs from its project file in a way the history does
    // not show (set and cleared by the project flows).
    bool m_bChanged = false;
    // The document mutex, held by the controller's user actions for their
    // whole run (see OxDocumentLock); not recursive.
    QMutex m_mutex;

signals:
    void projectFileChanged(QString projectFile);
    void projectTitleChanged(QString projectTitle);
    void projectFileNameChanged(QString projectFileName);
    void appTitleChanged(QString appTitle);

private:
    QString m_projectFile;
    QString m_projectTitle;
    QString m_appTitle;
    // Released in the reverse order: tags, tracks, frames.
    OxAudioFragmentListPtr m_pAudioFragmentList;
    OxFilePropertiesPtr m_pFileProperties;
    OxTagPropertyPtr m_pFileTrackProperties;
};

// The model bound to the controller; null before binding and once it is gone.
extern OxQmlModel* g_pMainModel;
