// MainWindow: the program's one desktop window.
//
// It owns the document model and the controller (children, made in that
// order), builds its form (MainWindow.ui: actions, menus, tool bars, the
// editing form), connects the controller's signals to itself and to the
// editing form, and turns actions into controller calls. Its own state is
// small: two flags (paste possible, tracks present), the pinch gesture's
// progress and the settings of the parts of the window that persist them.
//
// No document is installed at construction: the model's fragment list stays
// null until a file is opened, and everything here reads a null list as an
// empty document.
//
// The members come in groups, each in its own source file: construction,
// wiring, events and the pinch gesture (MainWindow.cpp), the undo actions,
// keyboard actions and their slots (MainWindowActions.cpp), the enabled
// states, title and view refresh (MainWindowState.cpp), the window's
// settings (MainWindowSettings.cpp), files into the window
// (MainWindowFiles.cpp), the version check (MainWindowVersion.cpp) and the
// guide driver (MainWindowGuides.cpp). UI thread only.
#pragma once

#include <QMainWindow>
#include <QRect>
#include <QSettings>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <memory>

class OxGuideDialog;
class OxPlaybackControls;
class OxQmlController;
class OxQmlModel;
class QAction;
class QLabel;
class QMenu;
class QNetworkAccessManager;
class QNetworkReply;
class QPinchGesture;
class QSslCertificate;

namespace Ui {
class MainWindow;
}

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // What one scale step of a pinch leaves: the product of the steps so
    // far, the base zoom kept within the range the product can reach, and
    // the horizontal zoom to set (device pixels per frame, before the
    // controller clamps it).
    struct PinchStep
    {
        float scale;
        float baseZoom;
        int hZoom;
    };

    explicit MainWindow(QWidget* parent = nullptr);
    // Stops playback and cuts every connection between the document and
    // the window before deleting the model, then the controller, then the
    // form.
    ~MainWindow() override;

    OxQmlModel* model() const { return m_model; }
    OxQmlController* controller() const { return m_controller; }

    // Opens a project after the unsaved-changes question.
    void loadProject(const QString& path);
    // Empties the window after the document was closed.
    void ClearLoadedProjectInformation();
    // Opens audio files as one new document and refreshes the views.
    void loadFiles(const QStringList& list);
    // Plays the document from the position.
    void playFiles();

    // A file name made from a track title (see OxSafeFileName.h); empty for
    // an empty or all-dots title: callers supply their own name.
    static QString GetSafeFileName(QString name);
    // Remembers a folder for the next file dialog.
    void SetLastOpenPath(const QString& path);

    // The path of a file handed over by the desktop, taken up by the next
    // guide tick; replaces any earlier one.
    void SetPendingOpenPath(const QString& path) { m_pendingOpenPath = path; }
    QString PendingOpenPath() const { return m_pendingOpenPath; }
    // Takes up the pending path: a project loads, audio loads and plays.
    // Only when no modal dialog runs and no command holds the document:
    // such a command's nested event loop reaches the tick too, and the open
    // would replace the document under it. False when the path waits.
    bool OpenPendingPath();

    // One scale step of a pinch that started at baseZoom (the effective
    // zoom plus 3.5) and has scaled by scale so far. Factor is the step's
    // own scale; false for one that is not a finite number above 0, which
    // the window ignores.
    static bool PinchZoomStep(float baseZoom, float scale, double factor, PinchStep& step);

    // The version check: at most once a day, after the agreement, an HTTPS
    // GET of the version file at "Settings/VersionCheckBaseUrl" (default the
    // maker's web origin). A newer version adds the "New Version
    // Available!" menu and shows the new-version dialog once; on the other
    // starts of that day the menu alone announces it. Only a 200 answer is
    // read; redirects are not followed, answers stop at 64 KiB and requests
    // at 30 s, and a failed or refused request records nothing.
    void InitNewVersionCheck();
    void CheckForNewVersion();
    // Whether the version `version` (four dot-separated decimal numbers) is
    // newer than the program's own, comparing the numbers in order; false
    // for any other form.
    static bool IsNewerVersion(const QString& version);
    // Test seams: trust one more certificate authority besides the system's
    // store, and give up on a request sooner.
    void AddVersionCheckCaCertificate(const QSslCertificate& certificate);
    void SetVersionCheckTimeout(int msecs);

    // Reads the window's options and looks; with restoreGeometry also its
    // geometry and tool-bar layout. Writes all seventeen values.
    void readSettings(bool restoreGeometry);
    void writeSettings();
    // A window rectangle (frame included) brought into a screen's available
    // area: one that fits is returned as it is; a larger one is cut to the
    // area's size, and one that sticks out is moved in, keeping its size.
    static QRect FitIntoScreen(const QRect& frame, const QRect& available);

public slots:
    // The reaction to having been shown: every enabled state and the title.
    void showWindowProcessed();

    // Enabled states and title.
    void HasSelectionChanged(bool hasSelection);
    void HasFragmentsChanged(bool hasFragments);
    void SelectionChanged();
    void CanPasteChanged(bool);
    void CalcEnabledActions();
    void ReEvaluateEnabledActions();
    void setProjectTitle();

    // Media buttons and view refresh.
    void UpdateMediaButtons();
    void HorizontalZoomChanged(int nZoom);
    void PlayScrollbarPositionChanged_triggered(double nNewPosition);
    void ScrollValueChanged(qlonglong value);
    void isPlayingChanged(bool isPlaying);
    void TrackInfoUpdated();
    void updateDesktopViews(bool toStart);
    void playStateChanged(int playState);
    void cleanChanged(bool clean);
    void canUndoRedoChanged(bool);
    void setNewWindowTitle(QString newWindowTitle);

    // Files into the window.
    void recentFilesChanged(QStringList recentFiles);
    void updateRecentFileActions();
    void FileMenuAboutToShow();
    void openRecentFile();

    // The guide driver. Every sixth tick of the 500 ms guide timer, while no
    // modal dialog is open and no guide shows, the first guide not yet
    // marked as shown is placed beside the control it explains, if that
    // control can be seen now (and audio is loaded, for most guides); the
    // tour waits at a guide that cannot. Closing a guide marks it; its stop
    // button also switches the guides off.
    void ShowNextGuideDialog();
    // Shows the guide guideId beside the widget that shows guideAction, or
    // without an action at the screen point guidePos; false when it cannot
    // be shown (no such guide, the action or its widget hidden).
    bool ShowUIGuideDialogId(QString guideId, QAction* guideAction, QPoint guidePos);
    void guideClosing(QString guideId, bool stop);
    // Marks the guide as shown for good; with stop, switches guides off.
    void DisableGuide(QString guideId, bool stop);

    // The Preferences dialog over the window's and the controller's options.
    void on_actionOptions_triggered();

    // The editing form's requests.
    void SetTrackStart(qlonglong framePos);
    void SetTrackEnd(qlonglong framePos);
    void SplitTrack(qlonglong framePos);
    void DeleteTrack(qlonglong framePos);
    void PlayFinished_triggered();

    // The version check's request.
    void downloadFile();
    void httpMetaDataChanged();
    void httpReadyRead();
    void httpFinished();
    void on_actionVersion_triggered();

    // Commands.
    void on_actionOpen_triggered();
    void on_actionAppend_Files_triggered();
    void on_actionClose_triggered();
    void on_actionSave_Project_triggered();
    void on_actionSave_Project_As_triggered();
    void on_actionExport_All_As_triggered();
    void on_actionExport_Selection_As_triggered();
    void on_actionExport_Tracks_triggered();
    void on_actionConvert_All_As_triggered();
    void on_actionConvert_Selection_As_triggered();
    void on_actionConvert_Tracks_triggered();
    void on_actionNew_Application_Window_triggered();
    void on_actionExit_triggered();
    void on_actionUndo_triggered();
    void on_actionRedo_triggered();
    void on_actionCut_triggered();
    void on_actionCopy_triggered();
    void on_actionPaste_triggered();
    void on_actionDelete_triggered();
    void on_actionCrop_triggered();
    void on_actionSelect_All_triggered();
    void on_actionEdit_File_Info_triggered();
    void on_actionAdd_Track_Info_triggered();
    void on_actionPlay_triggered();
    void on_actionPlay_Selection_triggered();
    void on_actionStop_triggered();
    void on_actionPause_triggered();
    void on_actionPlay_Pause_triggered();
    void on_actionRewind_To_Beginning_triggered();
    void on_actionForward_To_End_triggered();
    void on_actionNext_Track_triggered();
    void on_actionPrevious_Track_triggered();
    void on_actionLoop_changed();
    void on_actionRecord_triggered();
    void on_actionNormalize_triggered();
    void on_actionFade_In_triggered();
    void on_actionFade_Out_triggered();
    void on_actionVolume_Increase_triggered();
    void on_actionVolume_Decrease_triggered();
    void on_actionSilence_triggered();
    void on_actionUndo_Silence_triggered();
    void on_actionInsert_Silence_triggered();
    void on_actionScale_View_triggered();
    void on_action_About_triggered();
    void on_actionRate_triggered();
    void on_actionView_Manual_PDF_triggered();
    void on_actionContact_Support_triggered();
    void on_kbActionHorizontal_Zoom_In_triggered();
    void on_kbActionHorizontal_Zoom_Out_triggered();
    void on_kbActionVertical_Zoom_In_triggered();
    void on_kbActionVertical_Zoom_Out_triggered();
    void on_kbActionVertical_Shift_Up_triggered();
    void on_kbActionVertical_Shift_Down_triggered();
    void on_kbActionMove_Next_Frame_triggered();
    void on_kbActionMove_Previous_Frame_triggered();
    void on_kbActionMove_Next_Frame_Block_triggered();
    void on_kbActionMove_Previous_Frame_Block_triggered();
    void on_kbActionMove_Next_Frame_Page_triggered();
    void on_kbActionMove_Previous_Frame_Page_triggered();
    void on_kbActionMove_Next_Section_triggered();
    void on_kbActionMove_Previous_Section_triggered();
    void on_kbActionSelect_Next_Frame_triggered();
    void on_kbActionSelect_Previous_Frame_triggered();
    void on_kbActionSelect_Next_Frame_Block_triggered();
    void on_kbActionSelect_Previous_Frame_Block_triggered();
    void on_kbActionSelect_Next_Frame_Page_triggered();
    void on_kbActionSelect_Previous_Frame_Page_triggered();
    void on_kbActionSelect_Document_Start_triggered();
    void on_kbActionSelect_Document_End_triggered();
    void on_kbActionSelect_Next_Section_triggered();
    void on_kbActionSelect_Prev_Section_triggered();
    void on_kbActionSelect_Previous_Edit_Point_triggered();
    void on_kbActionSelect_Next_Edit_Point_triggered();
    void on_kbActionSet_Selection_Start_triggered();
    void on_kbActionSet_Selection_End_triggered();
    void on_kbActionMove_Selection_Start_triggered();
    void on_kbActionMove_Selection_End_triggered();
    void on_kbActionMove_Previous_Edit_Point_triggered();
    void on_kbActionMove_Next_Edit_Point_triggered();

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    // Asks about unsaved changes; only a window that may close writes its
    // settings.
    void closeEvent(QCloseEvent* e) override;
    // '+', '=', '-', '_' shift the level range and Space plays or pauses;
    // the editing form gets every other key.
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    // Local files dropped from a file manager, copied never moved; none
    // while playing or while a command holds the document.
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void pinchTriggered(QPinchGesture* gesture);
    void createActions();
    void createUndoActions();
    void CreateKbActions(QMenu* menu);
    // Pause and Play/Pause: resume a pause, pause a play; stopped, Play/Pause
    // starts (the selection when Space plays it and there is one).
    void PauseOrPlay(bool startWhenStopped);
    // The conversion dialog over the document, the selection or the tracks
    // (an OxConvert::Scope).
    void Convert(int scope);
    // The audio type text of the document ("mp3", "aac", "m4a").
    QString AudioType() const;
    // No modal dialog runs and no command holds the document.
    bool IsIdle() const;
    // Stores the zoom after a zoom command.
    void StoreHZoom();
    // The document's frame count; 0 without an edit list.
    qint64 TotalFrames() const;
    // The position as a whole frame.
    qint64 ScrollPos() const;
    // The edit points around the position; -1 without a document.
    qint64 NextEditPoint() const;
    qint64 PrevEditPoint() const;
    // Applies a tool bar's Large and Text options: 32 or small pixels,
    // text under the icon or icon only.
    static void ApplyToolBarLooks(class QToolBar* bar, bool large, bool text, int smallSize);
    // Qt refuses a geometry record saved on a screen much wider or
    // narrower than the one it is restored on (and the window would keep
    // Qt's default size, two thirds of the screen): the record's normal
    // geometry and state are restored fitted into the available area of
    // the record's screen instead. False when the record cannot be read.
    bool RestoreFittedGeometry(const QByteArray& record);
    // Brings the window into the available area of the screen it stands on
    // (FitIntoScreen), so that a geometry stored on a larger screen keeps
    // the status bar and the edges in reach.
    void FitToScreen();
    // The guide tick's attempt at showing the next guide.
    void ShowNextGuide();
    // Where the guide points: an action, or a point on the screen; false
    // when the guide has no anchor or needs audio and there is none.
    bool GuideAnchor(const QString& guideId, QAction*& action, QPoint& point) const;
    // The version check's steps.
    void startRequest(const QUrl& url);
    bool CheckResultForNewerVersion(const QString& text);
    // Announces, by the menu alone, a newer version found on an earlier day.
    void ShowFoundNewVersion();
    void ShowNewVersionMenu(const QString& version);

    OxQmlModel* m_model = nullptr;
    OxQmlController* m_controller = nullptr;
    static constexpr int MaxRecentFiles = 10;
    QAction* m_recentFileActs[MaxRecentFiles] = {};
    QAction* m_recentFilesSeparator = nullptr;
    QAction* m_convertSeparator = nullptr;
    QAction* m_undoAction = nullptr;
    QAction* m_redoAction = nullptr;
    QLabel* m_statusLabel = nullptr;
    OxPlaybackControls* m_playbackControls = nullptr;
    QSettings m_settings;
    bool m_bCanPaste = false;
    bool m_bHasTracks = false;
    float m_pinchBaseZoom = 1.0f;
    float m_pinchScale = 1.0f;
    bool m_bPinchVertical = false;
    QTimer m_guideTimer;
    int m_guideTickCount = 0;
    OxGuideDialog* m_guideDialog = nullptr;
    QString m_pendingOpenPath;
    bool m_bPlaySelUsingSpace = false;
    bool m_bShowPopupGuides = true;
    // A geometry was restored from the settings: fitted into the screen
    // when the window has been shown (FitToScreen).
    bool m_fitToScreenWhenShown = false;
    QUrl m_verCheckUrl;
    QNetworkAccessManager* m_networkManager = nullptr;
    QNetworkReply* m_reply = nullptr;
    // The answer so far; exists only while a request runs.
    std::unique_ptr<QByteArray> m_downloadData;
    QSslConfiguration m_verCheckSsl;
    QTimer m_verCheckTimer;
    Ui::MainWindow* m_ui = nullptr;
};

// The one main window, set by the program's start and never cleared.
extern MainWindow* g_pMyMainWin;
