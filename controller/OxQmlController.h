// OxQmlController: the one document controller.
//
// Every piece of editing, view, playback and option state is a property
// here, whose change signal the views follow; the views never compute
// document state themselves. After any change of the document the owner of
// the change calls RaiseCalcViews, which re-runs the Check...Changed
// functions: each recomputes one derived value, compares it with the stored
// copy and signals only a difference, so a second run signals nothing.
//
// The controller is bound once to the document model (setModel) and from
// then on keeps it, unless the model is destroyed first: it then acts as if
// unbound (no document). User-action entry points hold the document mutex
// through OxDocumentLock and do nothing when it is already held. Everything
// runs on the UI thread; the play thread reports through queued signals.
//
// The class is large and its members come in groups, each in its own source
// file: the core (OxQmlController.cpp), options and appearance (...Options),
// view position, zoom and vertical range (...View), selection and
// navigation (...Selection), playback (...Playback), the edit commands with
// undo and redo (...Edit), the track commands and queries with the current
// track's tags (...Tracks), the document's closing, recent files and file
// dialogs (...Files), opening and appending files (...Load), projects,
// saving and the unsaved-changes question (...Project), the frames clipboard
// (...Clipboard) and the tag clipboard and cover-art commands (...Tags).
#pragma once

#include "OxArchive.h"
#include "OxEngineTypes.h"
#include "OxProjectFile.h"

#include <QClipboard>
#include <QColor>
#include <QDate>
#include <QList>
#include <QMap>
#include <QFileDialog>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariant>

#include <functional>

class OxAudioItem;
class OxFileProperties;
class OxInsertSilence;
class OxPlayThread;
class OxQmlModel;
class OxTagInfo;
class OxTrackInfoUndo;
class OxUndoCrop;
class OxUndoCut;
class OxUndoDelete;
class OxUndoPaste;
class OxVolumeFade;
class OxVolumeSilence;
class QDialog;
class QPainter;
class QScreen;
class QSettings;
class QUndoCommand;
class QWidget;

class OxQmlController : public QObject
{
    Q_OBJECT

    // Core
    Q_PROPERTY(OxQmlModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(double totalFrames READ totalFrames NOTIFY totalFramesChanged)
    Q_PROPERTY(bool hasFragments READ hasFragments NOTIFY hasFragmentsChanged)
    Q_PROPERTY(bool canSaveDirtyProject READ canSaveDirtyProject NOTIFY canSaveDirtyProjectChanged)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY canUndoChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY canRedoChanged)
    Q_PROPERTY(bool isWaiting READ isWaiting NOTIFY isWaitingChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(QString audioType READ audioType NOTIFY audioTypeChanged)
    Q_PROPERTY(QString versionText READ versionText NOTIFY versionTextChanged)

    // Options and appearance
    Q_PROPERTY(int volumeIncDec READ volumeIncDec WRITE setVolumeIncDec NOTIFY volumeIncDecChanged)
    Q_PROPERTY(int volumeFade READ volumeFade WRITE setVolumeFade NOTIFY volumeFadeChanged)
    Q_PROPERTY(bool useAutoTrackNum READ useAutoTrackNum WRITE setUseAutoTrackNum NOTIFY useAutoTrackNumChanged)
    Q_PROPERTY(QString trackNameFormat READ trackNameFormat WRITE setTrackNameFormat NOTIFY trackNameFormatChanged)
    Q_PROPERTY(QString lastOpenPath READ lastOpenPath WRITE setLastOpenPath NOTIFY lastOpenPathChanged)
    Q_PROPERTY(QString lastSavePath READ lastSavePath WRITE setLastSavePath NOTIFY lastSavePathChanged)
    Q_PROPERTY(QUrl lastOpenPathUrl READ lastOpenPathUrl WRITE setLastOpenPathUrl NOTIFY lastOpenPathUrlChanged)
    Q_PROPERTY(QUrl lastSavePathUrl READ lastSavePathUrl WRITE setLastSavePathUrl NOTIFY lastSavePathUrlChanged)
    Q_PROPERTY(QString lastOpenFilter READ lastOpenFilter WRITE setLastOpenFilter NOTIFY lastOpenFilterChanged)
    Q_PROPERTY(QColor uiWindowColor READ uiWindowColor WRITE setUiWindowColor NOTIFY uiWindowColorChanged)
    Q_PROPERTY(QColor uiTextColor READ uiTextColor WRITE setUiTextColor NOTIFY uiTextColorChanged)
    Q_PROPERTY(int iconSizeAdjust READ iconSizeAdjust WRITE setIconSizeAdjust NOTIFY iconSizeAdjustChanged)
    Q_PROPERTY(int fontSizeAdjust READ fontSizeAdjust WRITE setFontSizeAdjust NOTIFY fontSizeAdjustChanged)
    Q_PROPERTY(bool useExternalRecorder READ useExternalRecorder WRITE setUseExternalRecorder
                   NOTIFY useExternalRecorderChanged)
    Q_PROPERTY(bool promptOnExit READ promptOnExit WRITE setPromptOnExit NOTIFY promptOnExitChanged)
    Q_PROPERTY(bool isDarkModeOption READ isDarkModeOption WRITE setIsDarkModeOption NOTIFY isDarkModeOptionChanged)
    Q_PROPERTY(int recordingFormat READ recordingFormat WRITE setRecordingFormat NOTIFY recordingFormatChanged)
    Q_PROPERTY(bool recordStereo READ recordStereo WRITE setRecordStereo NOTIFY recordStereoChanged)
    Q_PROPERTY(int recordingQuality READ recordingQuality WRITE setRecordingQuality NOTIFY recordingQualityChanged)
    Q_PROPERTY(int recordingFrequency READ recordingFrequency WRITE setRecordingFrequency
                   NOTIFY recordingFrequencyChanged)
    Q_PROPERTY(int convertingFormat READ convertingFormat WRITE setConvertingFormat NOTIFY convertingFormatChanged)
    Q_PROPERTY(bool convertStereo READ convertStereo WRITE setConvertStereo NOTIFY convertStereoChanged)
    Q_PROPERTY(int convertingQuality READ convertingQuality WRITE setConvertingQuality
                   NOTIFY convertingQualityChanged)
    Q_PROPERTY(int convertingFrequency READ convertingFrequency WRITE setConvertingFrequency
                   NOTIFY convertingFrequencyChanged)
    Q_PROPERTY(bool alwaysImport READ alwaysImport WRITE setAlwaysImport NOTIFY alwaysImportChanged)
    Q_PROPERTY(bool optionDelImageAfterImport READ optionDelImageAfterImport WRITE setOptionDelImageAfterImport
                   NOTIFY optionDelImageAfterImportChanged)
    Q_PROPERTY(bool showIconText READ showIconText WRITE setShowIconText NOTIFY showIconTextChanged)
    Q_PROPERTY(bool loopAudio READ loopAudio WRITE setLoopAudio NOTIFY loopAudioChanged)
    Q_PROPERTY(QString convertProgressText READ convertProgressText WRITE setConvertProgressText
                   NOTIFY convertProgressTextChanged)
    Q_PROPERTY(int convertProgress READ convertProgress NOTIFY convertProgressChanged)
    Q_PROPERTY(double screenPixelDensity READ screenPixelDensity NOTIFY screenPixelDensityChanged)
    Q_PROPERTY(double screenDevicePixelRatio READ screenDevicePixelRatio NOTIFY screenDevicePixelRatioChanged)
    Q_PROPERTY(bool isDarkMode READ isDarkMode NOTIFY isDarkModeChanged)
    Q_PROPERTY(QString dmDir READ dmDir NOTIFY dmDirChanged)

    // View position and zoom
    Q_PROPERTY(double scrollFrame READ scrollFrame WRITE setScrollFrame NOTIFY scrollFrameChanged)
    Q_PROPERTY(int hZoom READ hZoom WRITE setHZoom NOTIFY hZoomChanged)
    Q_PROPERTY(int maxHZoom READ maxHZoom NOTIFY maxHZoomChanged)
    Q_PROPERTY(int playPosWidth READ playPosWidth NOTIFY playPosWidthChanged)
    Q_PROPERTY(double ceiling READ ceiling WRITE setCeiling NOTIFY ceilingChanged)
    Q_PROPERTY(double floor READ floor WRITE setFloor NOTIFY floorChanged)
    Q_PROPERTY(bool hasDisplayGap READ hasDisplayGap WRITE setHasDisplayGap NOTIFY hasDisplayGapChanged)
    Q_PROPERTY(int displayOffset READ displayOffset WRITE setDisplayOffset NOTIFY displayOffsetChanged)
    Q_PROPERTY(QString playPositionTime READ playPositionTime NOTIFY playPositionTimeChanged)
    Q_PROPERTY(QString currentSelectionTime READ currentSelectionTime NOTIFY currentSelectionTimeChanged)
    Q_PROPERTY(QString currentPosFileName READ currentPosFileName NOTIFY currentPosFileNameChanged)

    // Selection and navigation
    Q_PROPERTY(double selectionStart READ selectionStart WRITE setSelectionStart NOTIFY selectionStartChanged)
    Q_PROPERTY(double selectionEnd READ selectionEnd WRITE setSelectionEnd NOTIFY selectionEndChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY hasSelectionChanged)
    Q_PROPERTY(MouseDragSelType mouseDragSelecting READ mouseDragSelecting WRITE setMouseDragSelecting
                   NOTIFY mouseDragSelectingChanged)
    Q_PROPERTY(double navigateBlockSecs READ navigateBlockSecs WRITE setNavigateBlockSecs
                   NOTIFY navigateBlockSecsChanged)
    Q_PROPERTY(double navigatePageSecs READ navigatePageSecs WRITE setNavigatePageSecs
                   NOTIFY navigatePageSecsChanged)
    Q_PROPERTY(double nextTrackPoint READ nextTrackPoint NOTIFY nextTrackPointChanged)
    Q_PROPERTY(double previousTrackPoint READ previousTrackPoint NOTIFY previousTrackPointChanged)
    Q_PROPERTY(double nextEditPoint READ nextEditPoint NOTIFY nextEditPointChanged)
    Q_PROPERTY(double previousEditPoint READ previousEditPoint NOTIFY previousEditPointChanged)

    // Playback
    Q_PROPERTY(OxPlayState playState READ playState NOTIFY playStateChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)

    // Tracks and tags
    Q_PROPERTY(int curTrack READ curTrack WRITE setCurTrack NOTIFY curTrackChanged)
    Q_PROPERTY(QString curTrackTitle READ curTrackTitle WRITE setCurTrackTitle NOTIFY curTrackTitleChanged)
    Q_PROPERTY(QString curTrackArtist READ curTrackArtist WRITE setCurTrackArtist NOTIFY curTrackArtistChanged)
    Q_PROPERTY(QString curTrackAlbumArtist READ curTrackAlbumArtist WRITE setCurTrackAlbumArtist
                   NOTIFY curTrackAlbumArtistChanged)
    Q_PROPERTY(QString curTrackComposer READ curTrackComposer WRITE setCurTrackComposer
                   NOTIFY curTrackComposerChanged)
    Q_PROPERTY(QString curTrackAlbum READ curTrackAlbum WRITE setCurTrackAlbum NOTIFY curTrackAlbumChanged)
    Q_PROPERTY(QString curTrackCopyright READ curTrackCopyright WRITE setCurTrackCopyright
                   NOTIFY curTrackCopyrightChanged)
    Q_PROPERTY(QString curTrackGenre READ curTrackGenre WRITE setCurTrackGenre NOTIFY curTrackGenreChanged)
    Q_PROPERTY(QString curTrackComment READ curTrackComment WRITE setCurTrackComment NOTIFY curTrackCommentChanged)
    Q_PROPERTY(int curTrackTrack READ curTrackTrack WRITE setCurTrackTrack NOTIFY curTrackTrackChanged)
    Q_PROPERTY(int curTrackDisc READ curTrackDisc WRITE setCurTrackDisc NOTIFY curTrackDiscChanged)
    Q_PROPERTY(int curTrackYear READ curTrackYear WRITE setCurTrackYear NOTIFY curTrackYearChanged)
    Q_PROPERTY(QString curTrackArtworkData READ curTrackArtworkData WRITE setCurTrackArtworkData
                   NOTIFY curTrackArtworkDataChanged)
    Q_PROPERTY(int numTracks READ numTracks NOTIFY numTracksChanged)
    Q_PROPERTY(bool hasTracks READ hasTracks NOTIFY hasTracksChanged)
    Q_PROPERTY(bool canSetTrackStart READ canSetTrackStart NOTIFY canSetTrackStartChanged)
    Q_PROPERTY(bool canSetTrackEnd READ canSetTrackEnd NOTIFY canSetTrackEndChanged)
    Q_PROPERTY(bool canSplitTrack READ canSplitTrack NOTIFY canSplitTrackChanged)
    Q_PROPERTY(bool canDeleteTrack READ canDeleteTrack NOTIFY canDeleteTrackChanged)

    // Document files
    Q_PROPERTY(QStringList recentFiles READ recentFiles NOTIFY recentFilesChanged)

    // Clipboard
    Q_PROPERTY(bool canPaste READ canPaste NOTIFY canPasteChanged)
    Q_PROPERTY(bool canPasteTags READ canPasteTags NOTIFY canPasteTagsChanged)
    Q_PROPERTY(bool canPasteArtworkTag READ canPasteArtworkTag NOTIFY canPasteArtworkTagChanged)

    // Usage flags and the guided tour
    Q_PROPERTY(bool showHelp READ showHelp WRITE setShowHelp NOTIFY showHelpChanged)
    Q_PROPERTY(QString activeHelpName READ activeHelpName WRITE setActiveHelpName NOTIFY activeHelpNameChanged)
    Q_PROPERTY(QString navDrawerPaneName READ navDrawerPaneName WRITE setNavDrawerPaneName
                   NOTIFY navDrawerPaneNameChanged)
    Q_PROPERTY(QString helpTitle READ helpTitle NOTIFY helpTitleChanged)
    Q_PROPERTY(QString helpText READ helpText NOTIFY helpTextChanged)

    // Touch interface
    Q_PROPERTY(QString toastMessage READ toastMessage WRITE setToastMessage NOTIFY toastMessageChanged)
    Q_PROPERTY(QString delProjFileName READ delProjFileName NOTIFY delProjFileNameChanged)
    Q_PROPERTY(QUrl appStorageRoot READ appStorageRoot NOTIFY appStorageRootChanged)
    Q_PROPERTY(QVariant searchResults READ searchResults NOTIFY searchResultsChanged)
    Q_PROPERTY(bool shareStatistics READ shareStatistics WRITE setShareStatistics NOTIFY shareStatisticsChanged)
    Q_PROPERTY(bool isActionEditMode READ isActionEditMode WRITE setIsActionEditMode NOTIFY isActionEditModeChanged)
    Q_PROPERTY(QString msgBoxFixTitle READ msgBoxFixTitle NOTIFY msgBoxFixTitleChanged)
    Q_PROPERTY(QString msgBoxFixText READ msgBoxFixText NOTIFY msgBoxFixTextChanged)
    Q_PROPERTY(int msgBoxFixButtons READ msgBoxFixButtons NOTIFY msgBoxFixButtonsChanged)
    Q_PROPERTY(bool msgBoxFixVisible READ msgBoxFixVisible NOTIFY msgBoxFixVisibleChanged)

public:
    // What a mouse drag in the frame view does; the controller itself reads
    // selectionNone, selectionLeftEdge and selectionRightEdge.
    enum MouseDragSelType {
        selectionNone = 0,
        selectionScrollFrames = 1,
        selectionScrollMap = 2,
        selectionMiddle = 3,
        selectionLeftEdge = 4,
        selectionRightEdge = 5,
        selectionOutsideLeft = 6,
        selectionOutsideRight = 7,
        selectionDragScrollFrames = 8
    };
    Q_ENUM(MouseDragSelType)
    // Playing means OxPlaying or OxPlayingSel.
    enum OxPlayState { OxStopped = 0, OxPlaying = 1, OxPlayingSel = 2, OxPaused = 3, OxPausedSel = 4 };
    Q_ENUM(OxPlayState)
    // The action waiting for a file chosen in a file dialog.
    enum OxFilePicked {
        OxOpen = 0,
        OxOpenImage = 1,
        OxAppend = 2,
        OxSaveProjAs = 3,
        OxExportSel = 4,
        OxExportAll = 5,
        OxExportTracks = 6,
        OxConvertSel = 7,
        OxConvertAll = 8,
        OxConvertTracks = 9,
        OxNullAction = 10
    };
    Q_ENUM(OxFilePicked)
    enum OxImportFrom { OxImportLocal = 0, OxImportBrowser = 1, OxImportITunes = 2 };
    Q_ENUM(OxImportFrom)
    enum OxTrackUI { OxAllUi = 0, OxAlreadyExists = 1, OxFailedSaveFile = 2, OxFailedWriteTagInfo = 3 };
    Q_ENUM(OxTrackUI)

    // Reads the settings, creates the AAC library loader when there is
    // none, and becomes g_controller.
    explicit OxQmlController(QObject* parent = nullptr);
    // Stops a play thread, writes the settings and stops being g_controller.
    ~OxQmlController() override;

    // ---- Core -------------------------------------------------------------

    // The bound model; null before binding and once the model is gone.
    OxQmlModel* model() const;
    // Binds to the document: closes it (empty, clean history), connects the
    // undo stack and emits modelChanged. Binding the bound model does nothing.
    void setModel(OxQmlModel* model);

    bool canUndo() const { return m_bCanUndo; }
    bool canRedo() const { return m_bCanRedo; }
    bool canSaveDirtyProject() const { return m_bCanSaveDirtyProject; }
    bool isWaiting() const { return m_bIsWaiting; }
    void setIsWaiting(bool waiting);
    // A bound model with at least one frame.
    bool hasFragments() const;
    // 0 without a document.
    double totalFrames() const;
    QString audioType() const { return m_audioType; }
    void setAudioType(const QString& type);
    QString statusMessage() const { return m_statusMessage; }
    void setStatusMessage(const QString& message);
    QString versionText() const { return m_versionText; }
    void setVersionText(const QString& text);

    // Saving the project now would keep something not yet saved: not
    // playing, frames present, and the history not clean, the model's
    // changed flag set or no project file. False without a model.
    void CheckCanSaveDirtyProject();
    void CheckStatusMessageChanged();
    // Recomputes, stores and returns the status text of the edit list.
    QString UpdateMP3FileStatusMessage();
    // The recalculation after any change of the document's content.
    void RaiseCalcViews();
    void RaiseUpdateWidget();
    // Forgets the fragment remembered under the position.
    void DisplayFragmentInfoUpdated();

    // ---- Options, settings and appearance --------------------------------

    int volumeIncDec() const { return m_volumeIncDec; }
    void setVolumeIncDec(int steps);
    int volumeFade() const { return m_volumeFade; }
    void setVolumeFade(int steps);
    bool useAutoTrackNum() const { return m_bUseAutoTrackNum; }
    void setUseAutoTrackNum(bool use);
    QString trackNameFormat() const { return m_trackNameFormat; }
    void setTrackNameFormat(const QString& format);
    QString lastOpenPath() const { return m_lastOpenPath; }
    void setLastOpenPath(const QString& path);
    QString lastSavePath() const { return m_lastSavePath; }
    void setLastSavePath(const QString& path);
    // The folders as local-file URLs; empty for no folder.
    QUrl lastOpenPathUrl() const;
    void setLastOpenPathUrl(const QUrl& url);
    QUrl lastSavePathUrl() const;
    void setLastSavePathUrl(const QUrl& url);
    QString lastOpenFilter() const { return m_lastOpenFilter; }
    void setLastOpenFilter(const QString& filter);
    QString lastExportPath() const { return m_lastExportPath; }
    void setLastExportPath(const QString& path) { m_lastExportPath = path; }
    QString lastConvertPath() const { return m_lastConvertPath; }
    void setLastConvertPath(const QString& path) { m_lastConvertPath = path; }
    int iconSizeAdjust() const { return m_iconSizeAdjust; }
    void setIconSizeAdjust(int adjust);
    int fontSizeAdjust() const { return m_fontSizeAdjust; }
    void setFontSizeAdjust(int adjust);
    bool useExternalRecorder() const { return m_bUseExternalRecorder; }
    void setUseExternalRecorder(bool use);
    bool promptOnExit() const { return m_bPromptOnExit; }
    void setPromptOnExit(bool prompt);
    bool isDarkModeOption() const { return m_bIsDarkModeOption; }
    void setIsDarkModeOption(bool dark);
    // 0 MP3, 1 AAC.
    int recordingFormat() const { return m_recordingFormat; }
    void setRecordingFormat(int format);
    bool recordStereo() const { return m_bRecordStereo; }
    void setRecordStereo(bool stereo);
    // 1..4: 96, 128, 160, 192 kbps.
    int recordingQuality() const { return m_recordingQuality; }
    void setRecordingQuality(int quality);
    // 1: 44100 Hz, 2: 48000 Hz.
    int recordingFrequency() const { return m_recordingFrequency; }
    void setRecordingFrequency(int frequency);
    int convertingFormat() const { return m_convertingFormat; }
    void setConvertingFormat(int format);
    bool convertStereo() const { return m_bConvertStereo; }
    void setConvertStereo(bool stereo);
    int convertingQuality() const { return m_convertingQuality; }
    void setConvertingQuality(int quality);
    int convertingFrequency() const { return m_convertingFrequency; }
    void setConvertingFrequency(int frequency);
    bool alwaysImport() const { return m_bAlwaysImport; }
    // The first assignment always signals.
    void setAlwaysImport(bool always);
    bool optionDelImageAfterImport() const { return m_bOptionDelImageAfterImport; }
    void setOptionDelImageAfterImport(bool remove);
    bool showIconText() const { return m_bShowIconText; }
    void setShowIconText(bool show);
    bool loopAudio() const { return m_bLoopAudio; }
    void setLoopAudio(bool loop);
    int convertProgress() const { return m_convertProgress; }
    void setConvertProgress(int percent);
    QString convertProgressText() const { return m_convertProgressText; }
    void setConvertProgressText(const QString& text);

    // Reads every option; only values that differ are stored and signalled.
    Q_INVOKABLE void readSettings();
    Q_INVOKABLE void writeSettings();
    // Forgets every do-not-show-again answer.
    Q_INVOKABLE void resetUIWarnings();
    // The level change of a number of gain steps, as "6.0 dB".
    Q_INVOKABLE QString getdBTextString(int steps) const;

    QColor uiWindowColor() const { return m_uiWindowColor; }
    void setUiWindowColor(const QColor& color);
    QColor uiTextColor() const { return m_uiTextColor; }
    void setUiTextColor(const QColor& color);
    // The palette's window and text colours, swapped on a light theme when
    // the dark-mode option is set.
    void getPaletteColors(QColor& window, QColor& text) const;
    bool isDarkMode() const { return m_bIsDarkMode; }
    void setIsDarkMode(bool dark);
    // "+dm/" in dark mode, else empty.
    QString dmDir() const;
    // In dark mode the colour with its lightness inverted and full alpha;
    // else the colour unchanged.
    Q_INVOKABLE QColor darkModeColor(QColor color) const;

    double screenPixelDensity() const { return m_screenPixelDensity; }
    double screenDevicePixelRatio() const { return m_screenDevicePixelRatio; }
    void setScreenDevicePixelRatio(double ratio);
    // The largest device pixel ratio of any painter given so far (at least 1);
    // emits calcViews when it grows.
    int OxDevicePixelRatio(QPainter* painter);
    // 1.0 without a controller or with a widget parent (the desktop).
    static double OxScreenDevicePixelRatio(OxQmlController* controller);
    // The density figure of the primary screen.
    static double GetScreenPixelDensity();
    // Pixels for x density-independent units and for x font units.
    static int Code_Dp(double x);
    static int Code_Fp(double x);
    static QString GetDialogStyleString();

    // The arithmetic behind the three above. The density grows with the
    // screen's size: dpi x 0.75 for 100 mm or less up to dpi x 1.5 for
    // 250 mm or more; 160 without a dpi, the dpi without a size.
    static double PixelDensity(double physicalDpi, double logicalDpi, double widthMm, double heightMm);
    // density x (1 + adjust / 5 x (0.1, or 0.05 below 0)) / base x x, truncated.
    static int ScaledSize(double density, int adjust, double base, double x);

    // ---- View position, zoom and vertical range ---------------------------

    // The position truncated to a whole frame.
    double scrollFrame() const;
    // The position as stored (fractional while playing).
    double dblScrollFrame() const { return m_dblScrollFrame; }
    // Whole frame, clamped to 0..total.
    void setScrollFrame(double pos);
    // Clamped; whole unless playing.
    void setDblScrollFrame(double pos);
    // Clamped; a position outside the played selection turns OxPlayingSel
    // into OxPlaying. The flag has no effect.
    void SetFramesScrollPosition(double pos, bool = false);
    // By whole frames; moves the playback instead while playing.
    void ChangeFramesScrollPosition(int frames);
    // To a position; moves the playback instead while playing. The flags
    // belong to a touch drag, which the desktop never makes.
    void scrubSetFramesScrollPosition(double pos, bool useInertia = false, bool release = false);
    Q_INVOKABLE void actionScrubSetScrollPos(double dbScrollFrame, bool useInertia = false, bool release = false);

    QString playPositionTime() const { return m_playPositionTime; }
    void setPlayPositionTime(const QString& text);
    QString currentSelectionTime() const { return m_currentSelectionTime; }
    void setCurrentSelectionTime(const QString& text);
    QString currentPosFileName() const { return m_currentPosFileName; }
    void setCurrentPosFileName(const QString& name);
    void CheckTimerDisplaysChanged();
    void CheckQmlFileInfoChanged();
    // "0:01:23.46", or short "01:23.46" / "05.00" under an hour; hundredths
    // unless fullMs (then milliseconds, unrounded).
    static QString GetTimeString(qint64 ms, bool shortForm, bool fullMs);

    int hZoom() const { return m_hZoom; }
    // Clamped to 1..16; also derives the play-position marker's width.
    void setHZoom(int zoom);
    int maxHZoom() const { return 16; }
    // Logical pixels per frame.
    double effectiveHZoom() const;
    Q_INVOKABLE void actionHorizontalZoomInOut(bool isZoomIn);
    int playPosWidth() const { return m_playPosWidth; }
    // The marker width in device pixels for the zoom, the kept pixel ratio
    // and the sizes of 3 and 5 density-independent units.
    static int MarkerWidth(int zoom, int ratio, int dp3, int dp5);
    bool hasDisplayGap() const { return m_bHasDisplayGap; }
    void setHasDisplayGap(bool gap);
    int displayOffset() const { return m_displayOffset; }
    // Percent of the view width, clamped to 0..100.
    void setDisplayOffset(int offset);

    double ceiling() const { return m_ceiling; }
    double floor() const { return m_floor; }
    // Unclamped.
    void setCeiling(double ceiling);
    void setFloor(double floor);
    // Clamped into the range's limits.
    Q_INVOKABLE void setCeilingAndFloor(double ceiling, double floor);
    Q_INVOKABLE void verticalZoomInOut(bool isZoomIn);
    Q_INVOKABLE void verticalShiftUpDown(bool isShiftUp);
    // The vertical range from the levels of the document's frames.
    void CalcInitialFramesViewPos();
    Q_INVOKABLE void actionScaleView();

    // ---- Selection and navigation ----------------------------------------

    double selectionStart() const { return double(m_nSelectionStart); }
    double selectionEnd() const { return double(m_nSelectionEnd); }
    // Truncated; -1 for a negative frame, the total for one past it.
    void setSelectionStart(double frame);
    void setSelectionEnd(double frame);
    // Both ends set and different.
    bool hasSelection() const;
    MouseDragSelType mouseDragSelecting() const { return m_mouseDragSelecting; }
    void setMouseDragSelecting(MouseDragSelType mode);
    // No selection, no drag.
    Q_INVOKABLE void resetSelection();
    // Signals what changed since the last check: the selection, whether
    // there is one, the total frames, whether there are frames, the audio type.
    void CheckSelectionChanged();
    void CheckTrackNavigatePointsChanged();
    void CheckEditPointsChanged();
    double nextTrackPoint() const { return m_nextTrackPoint; }
    double previousTrackPoint() const { return m_previousTrackPoint; }
    double nextEditPoint() const { return m_nextEditPoint; }
    double previousEditPoint() const { return m_previousEditPoint; }
    double navigateBlockSecs() const { return m_navigateBlockSecs; }
    void setNavigateBlockSecs(double secs);
    double navigatePageSecs() const { return m_navigatePageSecs; }
    void setNavigatePageSecs(double secs);

    // The selection gestures. A gesture runs from startNewSelection, which
    // remembers the selection and the position, to endNewSelection, which
    // records the change as one undo step (SelectionChanged).
    //
    // A mouse drag to frame: the first call makes a caret, later ones move
    // the end the drag mode names, or widen the selection to the frame. The
    // frame is taken into the document; -1 clears the selection.
    Q_INVOKABLE void extendSelection(double frame);
    // A keyboard selection of frames from the position (which does not
    // move): a new selection from the position, or the end at the position
    // (or else the nearer end) moved by frames; clamped to the document.
    Q_INVOKABLE void adjustSelection(double frames);
    Q_INVOKABLE void startNewSelection();
    // Closes an open gesture as an undo step with the text; nothing
    // without one.
    Q_INVOKABLE void endNewSelection(const QString& undoText);
    // Records a change of selection and position as a selection step. The
    // step is pushed only when that discards no redoable edit (it then
    // merges with a step ending on the same selection, and leaves a clean
    // history clean); otherwise it is applied and dropped.
    void SelectionChanged(qint64 oldPos, qint64 oldStart, qint64 oldEnd, const QString& undoText);
    // A keyboard selection step of frames that also moves the position.
    Q_INVOKABLE void ChangeFramesExtendSelection(int frames);
    // The whole frames nearest to secs, truncated toward zero (so a backward
    // move can be a frame shorter); 0 without frames.
    qint64 GetFramesForTime(double secs);
    // Moves the position by secs, selecting on the way with select. Repeated
    // moves count from the start of their run, so they land on the frames of
    // the exact multiples of the time; any other move of the position ends
    // the run.
    Q_INVOKABLE void actionMoveFramesForTime(double secs, bool select = false);
    // The selection start (or end) to the position, the other end following
    // where the two would cross; a caret without a selection.
    void SetStartEnd(bool start);
    Q_INVOKABLE void actionSetBegin();
    Q_INVOKABLE void actionSetEnd();
    // To the selection start (end) when it is set.
    Q_INVOKABLE void gotoSelStart();
    Q_INVOKABLE void gotoSelEnd();
    Q_INVOKABLE void actionSelectAll();
    // To the next or previous track boundary, or the document end after an
    // open-ended track. A previous press within 499 ms of the last searches
    // on from the boundary found then, so quick presses step back track by
    // track while playback moves the position.
    Q_INVOKABLE void actionNextTrack();
    Q_INVOKABLE void actionPreviousTrack();
    // The same over the fragment boundaries; nothing without a document.
    Q_INVOKABLE void actionNextEdit();
    Q_INVOKABLE void actionPreviousEdit();
    // The clock of the 499 ms rule: a monotonic count of milliseconds. Tests
    // install their own; an empty function restores the default.
    using NavigationClock = std::function<qint64()>;
    void SetNavigationClock(NavigationClock clock);
    // The selection taken into the document: false when nothing of it lies
    // inside (no selection, a caret, or a range past the end).
    bool SelectionInDocument(qint64& start, qint64& end) const;

    // ---- Play state --------------------------------------------------------

    OxPlayState playState() const { return m_playState; }
    bool isPlaying() const;
    void setPlayState(OxPlayState state);
    // Pauses (pause without stop) or stops; then ends a play thread and
    // waits for it.
    void stopPlayback(bool stop, bool pause);
    // Moves the playback to frame; false when not playing or the frame lies
    // at or past the end (playback then stops), and the caller moves the
    // position itself.
    bool ScrubPlayAudioPos(qint64 frame);

    // Starts a play thread: the selection (from the pause position when a
    // paused selection play resumes inside it) or from the position to the
    // end. False, changing nothing, while playing, without frames, or
    // without a selection for bPlaySelection.
    Q_INVOKABLE bool actionPlay(bool bPlaySelection);
    // The play buttons: each stops instead when actionPlay refuses, so the
    // same button starts and stops.
    Q_INVOKABLE void startPlay();
    Q_INVOKABLE void resumePlay();
    Q_INVOKABLE void playSelection();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void actionPause();
    // Stop, then to the start or the end.
    Q_INVOKABLE void rewindBeginning();
    Q_INVOKABLE void fowardEnd();
    // Whether the document may be edited now: no play thread reads it (the
    // thread reads the edit list without the document mutex). Every entry
    // point that changes frames, gains or flags does nothing otherwise.
    bool CanEditDocument() const;

    // ---- Edit commands -----------------------------------------------------

    // The edits of the selection (of the part of it inside the document).
    // Each holds the document mutex, shows the wait cursor and pushes its
    // command when the builder makes one; none shows a message. All but
    // silencing, undo and redo record that an edit was done, also when
    // nothing was pushed. While a play thread exists these, the dialogs and
    // their answers do nothing at all.
    Q_INVOKABLE void actionDeleteFrames();
    // Fading a range that was just faded the same way pushes a repeat of
    // that fade (MergeFadeCommands).
    Q_INVOKABLE void actionFadeInFrames();
    Q_INVOKABLE void actionFadeOutFrames();
    Q_INVOKABLE void actionVolumeIncFrames();
    Q_INVOKABLE void actionVolumeDecFrames();
    Q_INVOKABLE void actionCropFrames();
    Q_INVOKABLE void actionSilenceFrames();
    Q_INVOKABLE void actionRemoveSilenceFrames();
    // One step back or forward; a selection step taken from a clean history
    // leaves it clean.
    Q_INVOKABLE void actionUndo();
    Q_INVOKABLE void actionRedo();
    // Runs the normalise dialog over copies of the selected frames, sized
    // for streaming; nothing when no dialog factory is installed.
    Q_INVOKABLE void actionNormalize();
    // The normalise dialog's answer, while its exec() runs inside
    // actionNormalize: a uniform change of gainSteps over the selection,
    // "Normalize (<dBText>dB)"; 0 (cancelled) pushes nothing.
    void stateActionNormalize(int gainSteps, const QString& dBText);
    // Runs the insert-silence dialog for a document with frames.
    Q_INVOKABLE void actionInsertSilence();
    // The insert-silence dialog's answer, while its exec() runs inside
    // actionInsertSilence: that many silent frames at the position; 0
    // (cancelled) inserts nothing.
    void stateActionInsertSilentFrames(qint64 frames);

    // The builders: a new command without parent, or none when the
    // selection (or the count) leaves nothing to do.
    OxUndoDelete* Delete();
    OxUndoCrop* Crop();
    // A ramp over the selection from startGain to endGain steps; no text.
    OxVolumeFade* VolumeChange(int startGain, int endGain, int repeat);
    OxVolumeFade* FadeIn(int repeat);
    OxVolumeFade* FadeOut(int repeat);
    OxVolumeFade* VolumeInc();
    OxVolumeFade* VolumeDec();
    // The command, or in its place (deleting it) a repeat of the fade last
    // done when it equals that fade.
    QUndoCommand* MergeFadeCommands(QUndoCommand* command);
    // None when no frame of the selection would change.
    OxVolumeSilence* VolumeSilence(bool remove);
    // count silent frames of the document's format at the position.
    OxInsertSilence* InsertSilentFrames(qint64 count);

    // Makes the normalise dialog over the frames it scans, with the parent
    // given; the controller runs it modally and deletes it on close. The
    // dialog answers through stateActionNormalize. None is installed at
    // start; an empty function uninstalls.
    using NormalizeDialogFactory = std::function<QDialog*(OxRepackInfoPtrListPtr frames, QWidget* parent)>;
    static void SetNormalizeDialogFactory(NormalizeDialogFactory factory);

    // Runs the recording dialog over the dialog parent. The recording is
    // only written where the user saves it; the document is untouched and
    // no document lock is taken.
    Q_INVOKABLE void actionRecord();

    // ---- Export -----------------------------------------------------------
    // Lossless: frames are copied, never decoded; the document is not
    // changed. Defined with the conversion (convert/).

    // Writes a copy of the document, or with saveSelection of the selected
    // frames (of the whole document when there is no selection inside it),
    // into a new file at the URL's local path in the document's format, with
    // the document's tags; boxes report a failure, and with promptSend a
    // success (then the rating prompt when due, the usage flag and the
    // export folder). True when the file was written, also when its tags
    // could not be.
    Q_INVOKABLE bool exportFileUrl(QUrl fileNameUrl, bool saveSelection, bool promptSend = true);
    // The success report of exportFileUrl, then the step below.
    void stateActionExportFileFailedWriteTagInfoW_Finished(int result);
    // The rating prompt when due and "HelpUsage/ExportDone"
    // (RaiseShowInterstitial), then remembers the folder of the file written.
    void stateActionExportFileAskSendQ_Finished(int result);
    // Writes each numbered track into a file of its own in the folder at
    // the URL's local path (see OxTrackFiles); a run that went well ends
    // with the folder remembered and RaiseShowInterstitial(true, false).
    Q_INVOKABLE void exportTracksUrl(QUrl dirUrl);
    // The notice that conversion re-encodes, unless switched off; true.
    bool ShowConvertWarnDlg();
    // File, Export All As and Export Selection As: the save dialog for the
    // document's type, then exportFileUrl; Export Tracks: the folder
    // dialog, then exportTracksUrl. Each holds the document mutex.
    void actionExportAll();
    void actionExportSelection();
    void actionExportTracks();

    // ---- Tracks ----------------------------------------------------------------

    void CheckTrackCommandsEnabled();
    void CheckNumTracksChanged();
    int numTracks() const { return m_numTracks; }
    bool hasTracks() const { return m_bHasTracks; }
    bool canSetTrackStart() const { return m_bCanSetTrackStart; }
    bool canSetTrackEnd() const { return m_bCanSetTrackEnd; }
    bool canSplitTrack() const { return m_bCanSplitTrack; }
    bool canDeleteTrack() const { return m_bCanDeleteTrack; }
    int curTrack() const { return m_curTrack; }
    void setCurTrack(int track);
    QString curTrackTitle() const { return m_curTrackTitle; }
    void setCurTrackTitle(const QString& text);
    QString curTrackArtist() const { return m_curTrackArtist; }
    void setCurTrackArtist(const QString& text);
    QString curTrackAlbumArtist() const { return m_curTrackAlbumArtist; }
    void setCurTrackAlbumArtist(const QString& text);
    QString curTrackComposer() const { return m_curTrackComposer; }
    void setCurTrackComposer(const QString& text);
    QString curTrackAlbum() const { return m_curTrackAlbum; }
    void setCurTrackAlbum(const QString& text);
    QString curTrackCopyright() const { return m_curTrackCopyright; }
    void setCurTrackCopyright(const QString& text);
    QString curTrackGenre() const { return m_curTrackGenre; }
    void setCurTrackGenre(const QString& text);
    QString curTrackComment() const { return m_curTrackComment; }
    void setCurTrackComment(const QString& text);
    int curTrackTrack() const { return m_curTrackTrack; }
    void setCurTrackTrack(int number);
    int curTrackDisc() const { return m_curTrackDisc; }
    void setCurTrackDisc(int number);
    int curTrackYear() const { return m_curTrackYear; }
    void setCurTrackYear(int year);
    // The picture being edited: the image file's bytes as URL-safe Base64
    // without padding; "" for none.
    QString curTrackArtworkData() const { return m_curTrackArtworkData; }
    void setCurTrackArtworkData(const QString& data);
    // Fills info from the current-track values; its cover is the picture
    // above, shared with every record holding the same bytes.
    void saveCurTrackInfo(OxTagInfo& info);
    // The system clipboard holds an image (kept by the clipboard handler).
    bool canPasteArtworkTag() const { return m_bCanPasteArtworkTag; }
    // Tells the views that track information changed.
    void RaiseTrackInfoUpdated();

    // The track commands at a frame position; each pushes the track list's
    // command when it makes one. With shift a new track is made or the
    // previous track merged (see OxFileProperties); the one-argument forms
    // take shift from the keyboard.
    Q_INVOKABLE void setTrackStart(double frame);
    Q_INVOKABLE void setTrackStart(double frame, bool shift);
    Q_INVOKABLE void setTrackEnd(double frame);
    Q_INVOKABLE void setTrackEnd(double frame, bool shift);
    Q_INVOKABLE void splitTrack(double frame);
    Q_INVOKABLE void deleteTrack(double frame);
    Q_INVOKABLE void deleteTrack(double frame, bool shift);

    // ---- Document files --------------------------------------------------
    //
    // The file flows run synchronously on the UI thread; their questions
    // and dialogs are modal. The commands (action...) hold the document
    // mutex; the members they call never take it.

    // Empties the document: no edit list, an empty track list and file-level
    // record, no project file, changed flag cleared, position 0, no
    // selection; with clearStack also an empty, clean history.
    Q_INVOKABLE void closeProject(bool clearStack = true, bool clearSuspendedProj = false);
    QStringList recentFiles() const { return m_recentFiles; }
    // Stores and signals a list that differs; the settings reader's entry.
    void setRecentFiles(const QStringList& files);
    // Puts an existing file's full system name first, drops other entries
    // of that name and entries whose files are gone, keeps at most 10 and
    // signals the list (also unchanged). An empty path only prunes.
    void addRecentFile(const QString& path);
    // The path's folder becomes lastOpenPath; lastSavePath is cleared.
    void NewFileOpened(const QString& path);
    // Shows the Music-folder notice for a path outside the folders a
    // sandboxed program may read, until the notice is switched off.
    void CheckMacMusicFolder(const QString& path);

    // Opening. Paths are local files; only regular files are opened.
    //
    // Asks about unsaved changes (false when cancelled), then replaces the
    // document by the files joined in order; failures are listed in one
    // warning. The first path's folder becomes lastOpenPath.
    bool loadFiles(const QStringList& paths);
    // Asks about unsaved changes, then loads the project. True only when
    // loading failed.
    bool loadProjectFile(const QString& path);
    // Loads the project without asking; true when loading failed.
    bool loadProjectUrl(const QUrl& url);
    void loadFileUrlsAsyncInternal(const QList<QUrl>& urls);
    // The open loader: closes the document keeping its history until the
    // files were looked up (an open source is never scanned again), then
    // opens each file and appends it. The first family loaded fixes the
    // document's; the HE-AAC notice is shown once per call.
    void loadFileUrlsInternal(const QList<QUrl>& urls);
    void appendFileUrlsAsyncInternal(const QList<QUrl>& urls);
    // The append loader: the files at the end of the document as one
    // "Paste" command; files of another format are refused. Needs an edit
    // list.
    void appendFileUrlsInternal(const QList<QUrl>& urls);

    // Projects.
    //
    // Writes the document as a project file through a temporary file beside
    // the target; on failure the old file is untouched, the failure question
    // (Ok: try under another name, Cancel) has been asked and its answer is
    // in button. Stops playback first.
    bool saveProjectFileInternal(const QString& path, int& button);
    // One pass over a project file: the check pass (OxPasteCheck) asks
    // the relative-path questions and reads everything without changing the
    // document; the apply pass (OxPasteApply) replaces the document.
    // lineBreaks carries from the check pass to the apply pass how the text
    // was parsed. The error text, shown already; empty when loaded or when
    // no file is there.
    QString loadProjectFileInternal(OxArchive::OxPastePass pass, const QString& path, bool asProjectFile,
                                    OxRepackInfoPtrListPtr& output, OxProjectFile::LineBreaks& lineBreaks);
    // The check pass, then the apply pass; true when either failed.
    bool loadProjectFileAsyncInternal(const QString& path, bool asProjectFile);

    // Saving and the unsaved-changes question.
    //
    // Stops playback, then asks whether to save unsaved changes (frames
    // with a history off its clean state or the changed flag set): Cancel
    // or a failed save gives false; otherwise true, and the suspended-project
    // keys are cleared. loadAfter and closeAfter are handed on unused.
    bool CheckAndPromptForUnsavedChanges(bool exiting, bool loadAfter, bool closeAfter);
    // Save Project and Save Project As; true when saved.
    Q_INVOKABLE bool actionSaveProject();
    Q_INVOKABLE bool actionSaveProjectAs(bool loadAfter = false);
    // Saves to path, else to the project file, else as a new project.
    bool actionSaveProjectImpl(const QString& path);
    // The project notice (when showNotice and not switched off), then the
    // save dialog starting at path, the project file, lastSavePath or
    // lastOpenPath. False without an edit list or when cancelled.
    bool actionSaveProjectAsImpl(const QString& path, bool loadAfter, bool closeAfter, bool showNotice);
    // Saves under a new name and records it: recent files, lastSavePath,
    // the rating prompt.
    bool actionSaveProjectAsFile(const QString& path);
    // Writes the project; on success the history is clean and the changed
    // flag clear. button as for saveProjectFileInternal.
    bool saveProjectUrl(const QUrl& url, int& button);

    // Open and Append.
    //
    // The open dialog for audio files or a project, and the loads after it.
    Q_INVOKABLE void actionOpen();
    // The open dialog for files of the document's type, appended as one
    // step. Nothing without an edit list.
    Q_INVOKABLE void actionAppend();
    void actionImportOpenAppend(bool append);
    // The first project among the files is loaded alone; else all are
    // opened as audio.
    void actionOpenFileList(const QStringList& files);
    void actionAppendFileList(const QStringList& files);
    void appendFiles(const QStringList& files);

    // File dialogs, over Qt's own (the extensions are not used).
    static QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter, const QStringList& extensions,
                                   QFileDialog::Options options);
    static QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                        const QString& filter, const QStringList& extensions,
                                        QFileDialog::Options options);
    static QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir,
                                        QFileDialog::Options options);
    // The save dialog for a type ("flxproj", "mp3", "m4a", "aac", "wav"):
    // its filter, the type's suffix appended unless the name has one of the
    // filter's, then one question (default No) when the file exists. ""
    // when cancelled or declined.
    static QString getAudioSaveFile(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& type);
    // The Music folder (created when missing, under a known home only),
    // else the Documents folder, else ""; canonical.
    static QString DefaultMusicDirectory();

    // The help page on joining files of two types.
    static const QString szPasteHelpUrl_join_two_types;

    // ---- Frames clipboard ------------------------------------------------
    // Frames travel as text naming their sources, frame ranges and per-frame
    // changes, under one MIME type of the system clipboard, also between
    // two running copies of the program. Cut and paste are undoable.

    // Cut, Copy and Paste of the selection. Cut and Copy put the selection's
    // text on the clipboard (nothing when there is no selection, so that
    // the clipboard keeps what another program put there); Cut then pushes
    // its deletion. Paste replaces the selection, or inserts at the
    // position, with the clipboard's frames.
    Q_INVOKABLE void actionCutFrames();
    Q_INVOKABLE void actionCopyFrames();
    Q_INVOKABLE void actionPasteFrames();
    // The deletion of the selection, not pushed (null without a selection),
    // and text as Copy fills it, from the document before the cut.
    OxUndoCut* Cut(QString& text);
    // The clipboard text of the selection; text unchanged without one.
    void Copy(QString& text);
    // Whether text begins with the frames clipboard's header and format
    // name; says nothing about the rest of it.
    static bool CanPasteText(const QString& text);
    // The clipboard holds frames clipboard text.
    bool canPaste() const { return m_bCanPaste; }
    // The clipboard holds a tags clipboard text.
    bool canPasteTags() const { return m_bCanPasteTags; }
    // Pastes the clipboard's frames, interactively, at once.
    void pasteFramesAsyncInternal();
    // Pastes text (the clipboard's frames when empty) as one pushed command;
    // a paste into an empty document also sets its vertical range.
    void pasteFramesInternal(QString text, OxArchive::OxPastePass pass, OxRepackInfoPtrListPtr& preloaded);
    // The paste of text into the document shown by fragments (null for an
    // empty document), at the selection or the position, not yet pushed;
    // installs the edit list it pastes into. Null when text is no frames
    // clipboard text, cannot be read, names frames that cannot be rebuilt
    // (a critical box says why when pass is interactive or applies) or
    // holds none; the document is then left as it was.
    OxUndoPaste* Paste(OxArchive::OxPastePass pass, QUndoStack* stack, OxAudioFragmentListPtr fragments,
                       OxRepackInfoPtrListPtr& preloaded, QString text);

    // ---- Tag clipboard and cover art --------------------------------------
    // Tags travel through the clipboard as plain text (OxTagInfo's XML);
    // pictures go to and from the picture being edited
    // (curTrackArtworkData). None of these shows a message.

    // Reads the clipboard's tags clipboard text into tags; the fields only
    // MP3 files hold are read only in an "mp3" document. False, tags
    // unchanged, when the clipboard holds none or it cannot be read.
    bool loadTagsFromClipboard(OxTagInfo& tags);
    // Puts the picture being edited on the clipboard as a tags clipboard
    // text with no other values; nothing without a picture.
    Q_INVOKABLE void copyArtworkDataTag();
    // The picture of the clipboard's tag record (none removes the picture
    // being edited), else the clipboard's image as JPEG, at most 600 by 600
    // pixels; nothing changes when the clipboard holds neither.
    Q_INVOKABLE void pasteArtworkDataTag();
    // Asks for an image or audio file and takes its picture.
    Q_INVOKABLE void actionOpenImage();
    // actionOpenImage's dialog and import, without the document lock; the
    // source is not used.
    void actionImportOpenImage(OxImportFrom from);
    // Takes the picture of the first file: an audio file's embedded cover
    // as it is, else a JPEG or PNG file's bytes (a larger picture than 600
    // by 600 becomes a 600 by 600 JPEG). False, and the picture being
    // edited removed, when the file gives none. imported is cleared.
    bool actionOpenImageList(QStringList& files, bool& imported);

    // ---- Usage flags, guided tour and rating prompt ------------------------
    // "HelpUsage/" flags record what the user has tried; they make the next
    // message of the tour ready. The tour runs only under a touch interface
    // (the 50 ms timer); the desktop writes the flags and gets the rating
    // prompt after exports, conversions and saving a project anew.

    // The tour's message identifiers, in the tour's order.
    static const QString szHelpWelcome;
    static const QString szHelpTopLogoRecord;
    static const QString szHelpTopLogoSearch;
    static const QString szHelpPopupMenuOpen;
    static const QString szHelpEditTimers;
    static const QString szHelpSelStartEnd;
    static const QString szHelpIconMenu;
    static const QString szHelpPitchTempoControls;
    static const QString szHelpNavigateControls;
    static const QString szHelpPopupMenuExport;
    static const QString szHelpPopupMenuConvert;
    // The thanks shown after the user followed a link of the rating dialog.
    static const QString strFeedbackThanks;

    struct OxHelpMessage
    {
        QString id;
        QString title;
        QString text;
    };
    const QList<OxHelpMessage>& HelpMessages() const { return m_helpMessages; }
    void AddHelpMessages();
    void AppendHelpMessage(const QString& id, const QString& title, const QString& text);
    // Whether the step before the message was done, so that it may show.
    bool WasHelpActionDone(const QString& id) const;
    // Shows the first message not yet shown once it is ready; parks the
    // tour when none is left.
    void CheckHelpPopup();
    // The help tick count (reset by every change of the tour's state).
    qint64 HelpTicks() const { return m_nHelpTicks; }

    bool showHelp() const { return m_bShowHelp; }
    // Closing a message (false) marks it shown.
    void setShowHelp(bool show);
    QString activeHelpName() const { return m_activeHelpName; }
    void setActiveHelpName(const QString& name);
    QString navDrawerPaneName() const { return m_navDrawerPaneName; }
    void setNavDrawerPaneName(const QString& name);
    QString helpTitle() const { return m_helpTitle; }
    void setHelpTitle(const QString& title);
    QString helpText() const { return m_helpText; }
    void setHelpText(const QString& text);
    // Forgets every usage flag and shown mark: the tour starts again.
    Q_INVOKABLE void actionTakeTour();
    // Parks the tour for good.
    Q_INVOKABLE void actionCancelTour();
    Q_INVOKABLE void pitchTempoControlsUsed();
    Q_INVOKABLE void navigateControlsUsed();
    // The closing step of a successful export or conversion save: the
    // rating prompt when due, then "HelpUsage/ExportDone" with exportDone
    // and "HelpUsage/ConvertDone" with convertDone.
    void RaiseShowInterstitial(bool exportDone, bool convertDone);
    // The rating prompt, at least three counted days after the last one,
    // unless the user asked not to be asked.
    void showRateDlgHelper();
    // Counts the distinct days on which it runs ("Settings/TotalDaysUsed")
    // and returns the count.
    static int TotalDaysUsed();
    // The clock of TotalDaysUsed; unset, today's local date.
    static void SetDayClock(std::function<QDate()> clock);
    // The rating dialog on request.
    Q_INVOKABLE void actionRateApp();

    // ---- Touch interface ------------------------------------------------------
    // Members a declarative touch view binds to through the meta-object
    // system; the desktop window uses none of them but the toast message
    // (which the rating dialog sets) and the application state, which stays
    // active.

    QString toastMessage() const { return m_toastMessage; }
    void setToastMessage(const QString& message);
    QString delProjFileName() const { return m_delProjFileName; }
    void setDelProjFileName(const QString& name);
    QUrl appStorageRoot() const { return m_appStorageRoot; }
    void setAppStorageRoot(const QUrl& root);
    // The search items whose artist, album or title holds the search text,
    // in any case, as a list of object pointers; every item for no text.
    QVariant searchResults() const;
    // The items whose artist, album or title holds text, in any case.
    static QList<QObject*> SearchAudioItems(const QList<OxAudioItem*>& items, const QString& text);
    // Does nothing: the result is computed.
    void setSearchResults(const QVariant& results);
    bool shareStatistics() const { return m_bShareStatistics; }
    void setShareStatistics(bool share);
    bool isActionEditMode() const { return m_bIsActionEditMode; }
    // Also stored process-wide, changed or not, for the next controller.
    void setIsActionEditMode(bool mode);
    QString msgBoxFixTitle() const { return m_msgBoxFixTitle; }
    void setMsgBoxFixTitle(const QString& title);
    QString msgBoxFixText() const { return m_msgBoxFixText; }
    void setMsgBoxFixText(const QString& text);
    int msgBoxFixButtons() const { return m_msgBoxFixButtons; }
    void setMsgBoxFixButtons(int buttons);
    bool msgBoxFixVisible() const { return m_bMsgBoxFixVisible; }
    void setMsgBoxFixVisible(bool visible);
    // Stores the button the touch interface's own box reported (no signal).
    Q_INVOKABLE void msgBoxFixFinished(int value);
    Q_INVOKABLE int msgBoxFixFinishedValue() const { return m_msgBoxFixResult; }
    // A warning with OK and Cancel, or an information box with Yes and No;
    // true for OK or Yes.
    Q_INVOKABLE bool messageBoxWarningInfo(const QString& message, bool isWarningOkCancel);
    Q_INVOKABLE void actionSuspend();
    // The permission names of a mobile platform and why they are asked for;
    // nothing here reads them.
    const QMap<QString, QString>& PermissionsMessages() const { return m_permissionsMessages; }
    void LoadPermissionsMessages();
    // The glide a touch release leaves behind, in frames per millisecond.
    double flingVelocity() const { return m_flingVelocity; }
    void SetFlingVelocity(double velocity) { m_flingVelocity = velocity; }
    // The state last reported to appStateChanged.
    Qt::ApplicationState appState() const { return m_appState; }
    // The tour's and inertia's timer runs.
    bool isTimerActive() const { return m_timer.isActive(); }

public slots:
    // The application's state: active runs the 50 ms timer and redraws the
    // position; suspended or inactive, while nothing moves, saves what a
    // suspended process would lose.
    void appStateChanged(Qt::ApplicationState state);

    void canUndoSlot(bool canUndo);
    void canRedoSlot(bool canRedo);
    void cleanChanged(bool clean);
    void indexChanged(int idx);

    void CheckIsDarkMode(const QPalette& pal);
    void recalcScreenPixelDensity(double dpi = 0);
    void recalcScreenPixelDensity2(QScreen* pScreen);

    // Recomputes canPaste, canPasteTags and canPasteArtworkTag from the
    // system clipboard (other modes than the clipboard's are ignored).
    void ClipboardChanged(QClipboard::Mode mode);
    // The 50 ms tick: the tour's check every 41 ticks, the suspend
    // countdown, and the glide a touch release leaves behind.
    void checkTimerEvents();

    // The play thread ended (by itself, or stopped): a play that ends
    // stops, and with looping on a play that played starts again.
    void play_thread_finished();
    // The play thread's position report: moves the position while playing.
    void PlayPositionChanged_triggered(double frame, short volLeft, short volRight);
    // Stored for the next play and passed to a running one.
    void volumeChanged(double value);
    void pitchChanged(double value);
    void tempoChanged(double value);

signals:
    void modelChanged(OxQmlModel* model);
    void totalFramesChanged(double totalFrames);
    void hasFragmentsChanged(bool hasFragments);
    void canSaveDirtyProjectChanged(bool canSaveDirtyProject);
    void canUndoChanged(bool canUndo);
    void canRedoChanged(bool canRedo);
    void isWaitingChanged(bool isWaiting);
    void statusMessageChanged(QString statusMessage);
    void audioTypeChanged(QString audioType);
    void versionTextChanged(QString versionText);
    void calcViews();
    void updateWidget();

    void volumeIncDecChanged(int volumeIncDec);
    void volumeFadeChanged(int volumeFade);
    void useAutoTrackNumChanged(bool useAutoTrackNum);
    void trackNameFormatChanged(QString trackNameFormat);
    void lastOpenPathChanged(QString lastOpenPath);
    void lastSavePathChanged(QString lastSavePath);
    void lastOpenPathUrlChanged(QUrl lastOpenPathUrl);
    void lastSavePathUrlChanged(QUrl lastSavePathUrl);
    void lastOpenFilterChanged(QString lastOpenFilter);
    void uiWindowColorChanged(QColor uiWindowColor);
    void uiTextColorChanged(QColor uiTextColor);
    // True when the new value is not 0.
    void iconSizeAdjustChanged(bool iconSizeAdjust);
    void fontSizeAdjustChanged(bool fontSizeAdjust);
    void useExternalRecorderChanged(bool useExternalRecorder);
    void promptOnExitChanged(bool promptOnExit);
    void isDarkModeOptionChanged(bool isDarkModeOption);
    void recordingFormatChanged(int recordingFormat);
    void recordStereoChanged(bool recordStereo);
    void recordingQualityChanged(int recordingQuality);
    void recordingFrequencyChanged(int recordingFrequency);
    void convertingFormatChanged(int convertingFormat);
    void convertStereoChanged(bool convertStereo);
    void convertingQualityChanged(int convertingQuality);
    void convertingFrequencyChanged(int convertingFrequency);
    void alwaysImportChanged(bool alwaysImport);
    void optionDelImageAfterImportChanged(bool optionDelImageAfterImport);
    void showIconTextChanged(bool showIconText);
    void loopAudioChanged(bool loopAudio);
    void convertProgressChanged(int convertProgress);
    void convertProgressTextChanged(QString convertProgressText);
    void screenPixelDensityChanged(double screenPixelDensity);
    void screenDevicePixelRatioChanged(double screenDevicePixelRatio);
    void isDarkModeChanged(bool isDarkMode);
    void dmDirChanged(QString dmDir);

    void scrollFrameChanged(double scrollFrame);
    void hZoomChanged(int hZoom);
    // Never emitted: the largest zoom does not change.
    void maxHZoomChanged(int maxHZoom);
    void playPosWidthChanged(int playPosWidth);
    void ceilingChanged(double ceiling);
    void floorChanged(double floor);
    void hasDisplayGapChanged(bool hasDisplayGap);
    void displayOffsetChanged(int displayOffset);
    void playPositionTimeChanged(QString playPositionTime);
    void currentSelectionTimeChanged(QString currentSelectionTime);
    void currentPosFileNameChanged(QString currentPosFileName);

    void selectionStartChanged(double selectionStart);
    void selectionEndChanged(int selectionEnd);
    void selectionChanged();
    void hasSelectionChanged(bool hasSelection);
    void mouseDragSelectingChanged(MouseDragSelType mouseDragSelecting);
    void navigateBlockSecsChanged(double navigateBlockSecs);
    void navigatePageSecsChanged(double navigatePageSecs);
    void nextTrackPointChanged(double nextTrackPoint);
    void previousTrackPointChanged(double previousTrackPoint);
    void nextEditPointChanged(double nextEditPoint);
    void previousEditPointChanged(double previousEditPoint);

    void playStateChanged(int playState);
    void isPlayingChanged(bool isPlaying);
    void playPositionChangedViewUpdate(double nNewPosition, short volLeft, short volRight);

    void curTrackChanged(int curTrack);
    void curTrackTitleChanged(QString curTrackTitle);
    void curTrackArtistChanged(QString curTrackArtist);
    void curTrackAlbumArtistChanged(QString curTrackAlbumArtist);
    void curTrackComposerChanged(QString curTrackComposer);
    void curTrackAlbumChanged(QString curTrackAlbum);
    void curTrackCopyrightChanged(QString curTrackCopyright);
    void curTrackGenreChanged(QString curTrackGenre);
    void curTrackCommentChanged(QString curTrackComment);
    void curTrackTrackChanged(int curTrackTrack);
    void curTrackDiscChanged(int curTrackDisc);
    void curTrackYearChanged(int curTrackYear);
    void numTracksChanged(int numTracks);
    void hasTracksChanged(bool hasTracks);
    void canSetTrackStartChanged(bool canSetTrackStart);
    void canSetTrackEndChanged(bool canSetTrackEnd);
    void canSplitTrackChanged(bool canSplitTrack);
    void canDeleteTrackChanged(bool canDeleteTrack);
    void curTrackArtworkDataChanged(QString curTrackArtworkData);
    void TrackInfoUpdated();

    void recentFilesChanged(QStringList recentFiles);

    void canPasteChanged(bool canPaste);
    void canPasteTagsChanged(bool canPasteTags);
    void canPasteArtworkTagChanged(bool canPasteArtworkTag);

    void showHelpChanged(bool showHelp);
    void activeHelpNameChanged(QString activeHelpName);
    void navDrawerPaneNameChanged(QString navDrawerPaneName);
    void helpTitleChanged(QString helpTitle);
    void helpTextChanged(QString helpText);

    void toastMessageChanged(QString toastMessage);
    void delProjFileNameChanged(QString delProjFileName);
    void appStorageRootChanged(QUrl appStorageRoot);
    void searchResultsChanged(QVariant searchResults);
    void shareStatisticsChanged(bool shareStatistics);
    void isActionEditModeChanged(bool isActionEditMode);
    void msgBoxFixTitleChanged(QString msgBoxFixTitle);
    void msgBoxFixTextChanged(QString msgBoxFixText);
    void msgBoxFixButtonsChanged(int msgBoxFixButtons);
    void msgBoxFixVisibleChanged(bool msgBoxFixVisible);

private:
    using FolderSignal = void (OxQmlController::*)(QString);
    using UrlSignal = void (OxQmlController::*)(QUrl);

    // Stores value and emits signal with it when it differs from field.
    template <typename T, typename Signal> bool Store(T& field, const T& value, Signal signal);

    // The document's parts; null without a document.
    OxAudioFragmentListPtr FragmentList() const;
    OxRepackInfoPtrListPtr EditList() const;
    // The document's total frame count; 0 without a document.
    qint64 TotalFrames() const;
    // The checks after every position change.
    void RunPositionChecks();
    // Stores a selection end truncated and inside the document; false when
    // it did not change.
    bool StoreSelectionFrame(qint64& end, double frame);
    // Applies a change of the vertical range, clamped, and repaints.
    void ChangeLevelRange(void (*change)(bool, double&, double&), bool direction);
    // A copy of the undo stack's can-undo or can-redo state.
    void StoreStackFlag(bool& flag, bool value, void (OxQmlController::*changed)(bool));
    // A folder option, signalled as a path and as a URL.
    void SetFolder(QString& folder, const QString& path, FolderSignal pathChanged, UrlSignal urlChanged);
    // The same from a URL, whose signal comes once more with the URL given.
    void SetFolderUrl(QString& folder, const QUrl& url, FolderSignal pathChanged, UrlSignal urlChanged);
    static QUrl FolderUrl(const QString& folder);
    // Moves the position to frame, or the playback while playing.
    void MoveTo(qint64 frame);
    // A previous-track or previous-edit press: scrubs to what search finds
    // back from the position, or from the point the last press of this kind
    // found when it came within 499 ms; remembers the point found and
    // forgets the other kind's.
    void StepBack(const std::function<qint64(qint64)>& search, qint32& lastPoint, qint32& otherPoint);
    // A selection step through the controller's own gesture.
    template <typename Change> void KeyboardSelection(Change change);
    static qint64 MonotonicMs();
    // actionPlay without the lock.
    bool StartPlayThread(bool bPlaySelection);
    // The loop's restart after a play that played; retried while a locked
    // action holds the mutex, forgotten by any stop or new play.
    void RestartLoop();
    void PassPlayValue(double& value, double newValue, void (OxPlayThread::*pass)(double));
    // The document list when the selection lies in it; null otherwise.
    OxRepackInfoPtrListPtr SelectedDocument(qint64& start, qint64& end) const;
    // build(document list, start, end) over the selection; none without one.
    template <typename Build> auto OnSelection(Build build);
    // A locked edit with the wait cursor: pushes what build makes.
    void RunEdit(const std::function<QUndoCommand*()>& build, bool editDone);
    void StepHistory(bool undo);
    void PushCommand(QUndoCommand* command);
    // Pushes the command when there is one and records that an edit was done.
    void PushEditCommand(QUndoCommand* command);
    static void RecordEditDone();
    // The track list of the bound model; null without one.
    OxFileProperties* Tracks() const;
    // Playing, or gliding after a touch release.
    bool IsMoving() const;
    // Clears the suspended-project keys.
    static void clearSuspendedProject(QSettings& settings);
    // Frames, and the history off its clean state or the changed flag set.
    bool HasUnsavedChanges() const;
    // Installs what a project's apply pass read.
    void InstallProject(const OxProjectFile::Contents& contents, const QString& file, const QString& path,
                        bool asProjectFile);
    // The loaders' warning: text, with Help opening helpUrl when one is given.
    void ShowLoadWarning(const QString& text, const QString& helpUrl);
    // A fragment over all of a file: sharing the frame table of a source
    // already scanned (in list, else in the history; never HE-AAC then),
    // else scanned now. Null, with its line added to errors, when the file
    // cannot be opened (only regular files are); a file scanned only in part
    // gives its frames and the scan's notice.
    OxRepackInfoPtr FindOrOpenSource(OxRepackInfoPtrListPtr list, const QString& name, bool& heAac,
                                     QString& errors, QString& notice) const;

    // Core
    QPointer<OxQmlModel> m_model;
    QWidget* m_pParentWidget;
    bool m_bCanUndo = false;
    bool m_bCanRedo = false;
    bool m_bCanSaveDirtyProject = false;
    bool m_bIsWaiting = false;
    QString m_statusMessage;
    QString m_audioType;
    QString m_versionText;
    QTimer m_timer;
    qint64 m_nSuspendCountdown = 0;
    qint64 m_nHelpTicks = 0;

    // Options
    int m_volumeIncDec = 4;
    int m_volumeFade = 4;
    bool m_bUseAutoTrackNum = true;
    QString m_trackNameFormat = QStringLiteral("%0N %T");
    QString m_lastOpenPath;
    QString m_lastSavePath;
    QString m_lastOpenFilter;
    QString m_lastExportPath;
    QString m_lastConvertPath;
    bool m_bLoopAudio = false;
    bool m_bShowIconText = true;
    int m_iconSizeAdjust = 0;
    int m_fontSizeAdjust = 0;
    bool m_bUseExternalRecorder = false;
    bool m_bPromptOnExit = true;
    bool m_bIsDarkModeOption = false;
    int m_recordingFormat = 1;
    bool m_bRecordStereo = false;
    int m_recordingQuality = 1;
    int m_recordingFrequency = 1;
    int m_convertingFormat = 1;
    bool m_bConvertStereo = true;
    int m_convertingQuality = 3;
    int m_convertingFrequency = 1;
    bool m_bAlwaysImport = true;
    bool m_bAlwaysImportAssigned = false;
    bool m_bOptionDelImageAfterImport = true;
    int m_convertProgress = -1;
    QString m_convertProgressText;

    // Appearance and screen
    QColor m_uiWindowColor = Qt::white;
    QColor m_uiTextColor;
    bool m_bIsDarkMode = false;
    double m_screenPixelDensity = 0;
    double m_screenDevicePixelRatio = 0;
    int m_nKeptDevicePixelRatio = 1;

    // View
    double m_dblScrollFrame = 0;
    int m_hZoom = 0;
    int m_playPosWidth = 0;
    double m_ceiling = 200.0;
    double m_floor = 100.0;
    bool m_bHasDisplayGap = true;
    int m_displayOffset = 50;
    QString m_playPositionTime;
    QString m_currentSelectionTime;
    QString m_currentPosFileName;
    // The fragment last found under the position, the offset in it and its
    // 1-based number.
    OxRepackInfoPtr m_pPosFileFragment;
    qint64 m_nPosFileOffset = -1;
    qint64 m_nPosFileNumber = 0;
    // Frames per millisecond left by a touch release; always 0 on the desktop.
    double m_flingVelocity = 0;

    // Selection
    qint64 m_nSelectionStart = -1;
    qint64 m_nSelectionEnd = -1;
    MouseDragSelType m_mouseDragSelecting = selectionNone;
    // Differ from every real selection, so that the first check signals.
    qint64 m_nLastSelectionStart = -2;
    qint64 m_nLastSelectionEnd = -3;
    double m_totalFramesSeen = 0;
    bool m_bHasFragmentsSeen = false;
    double m_nextTrackPoint = -1;
    double m_previousTrackPoint = -1;
    double m_nextEditPoint = -1;
    double m_previousEditPoint = -1;
    double m_navigateBlockSecs = 0.5;
    double m_navigatePageSecs = 5.0;
    // The gesture under way: the selection and the position before it.
    bool m_bSelectionGesture = false;
    qint64 m_nGestureStart = -1;
    qint64 m_nGestureEnd = -1;
    qint64 m_nGesturePosition = 0;
    // The run of moves by time: where it began, the seconds since, and the
    // frame it should be at now.
    qint64 m_nMoveRunStart = -1;
    double m_moveRunSecs = 0.0;
    qint64 m_nMoveRunExpected = -1;
    // The points the last previous-track and previous-edit presses found,
    // and when that press came (-1: none yet).
    qint32 m_nLastPrevTrackPoint = -1;
    qint32 m_nLastPrevEditPoint = -1;
    qint64 m_nLastPrevPressMs = -1;
    NavigationClock m_navigationClock = &OxQmlController::MonotonicMs;

    // Playback
    OxPlayState m_playState = OxStopped;
    OxPlayThread* m_pPlayThread = nullptr;
    // Where playback started; -1 when none.
    qint64 m_nPlayStartFrame = -1;
    // The played selection: the start frame and the selection end; -1 otherwise.
    qint64 m_nPlayRangeStart = -1;
    qint64 m_nPlayRangeEnd = -1;
    double m_volume = 1.0;
    double m_pitch = 0.0;
    double m_tempo = 0.0;
    // Numbers the play threads; reports of an earlier thread that arrive
    // after a newer one started are dropped.
    quint64 m_nPlaySerial = 0;
    // The loop's restart waiting for the mutex: OxPlaying or OxPlayingSel,
    // OxStopped for none.
    OxPlayState m_loopRestart = OxStopped;

    // The save dialog of the two exports into one file, then the export.
    void ExportAs(bool selection);
    // Export: the file last written, and whether it was a selection.
    QString m_exportedFile;
    bool m_bExportSelection = false;

    // Tracks
    int m_curTrack = -1;
    QString m_curTrackTitle;
    QString m_curTrackArtist;
    QString m_curTrackAlbumArtist;
    QString m_curTrackComposer;
    QString m_curTrackAlbum;
    QString m_curTrackCopyright;
    QString m_curTrackGenre = QStringLiteral("-");
    QString m_curTrackComment;
    int m_curTrackTrack = 0;
    int m_curTrackDisc = 0;
    int m_curTrackYear = 0;
    QString m_curTrackArtworkData;
    bool m_bCanPasteArtworkTag = false;
    int m_numTracks = -1;
    bool m_bHasTracks = false;
    bool m_bCanSetTrackStart = false;
    bool m_bCanSetTrackEnd = false;
    bool m_bCanSplitTrack = false;
    bool m_bCanDeleteTrack = false;

    // Document files
    QStringList m_recentFiles;

    // Clipboard
    bool m_bCanPaste = false;
    bool m_bCanPasteTags = false;

    // Usage flags and the guided tour
    QList<OxHelpMessage> m_helpMessages;
    bool m_bShowHelp = false;
    QString m_activeHelpName;
    QString m_navDrawerPaneName = QStringLiteral("edit");
    QString m_helpTitle;
    QString m_helpText;

    // Touch interface
    QString m_toastMessage;
    QString m_delProjFileName;
    QUrl m_appStorageRoot;
    QList<OxAudioItem*> m_searchItems;
    QString m_searchText;
    bool m_bShareStatistics = true;
    bool m_bIsActionEditMode;
    QString m_msgBoxFixTitle;
    QString m_msgBoxFixText;
    int m_msgBoxFixButtons = 0;
    bool m_bMsgBoxFixVisible = false;
    int m_msgBoxFixResult = -1;
    Qt::ApplicationState m_appState = Qt::ApplicationActive;
    QMap<QString, QString> m_permissionsMessages;
};

// The touch interface's action-edit mode, kept across controllers.
extern bool g_isActionEditMode;

// The one controller; null before it is made and once it is gone.
extern OxQmlController* g_controller;

template <typename T, typename Signal> bool OxQmlController::Store(T& field, const T& value, Signal signal)
{
    if (field == value)
        return false;
    field = value;
    (this->*signal)(value);
    return true;
}
