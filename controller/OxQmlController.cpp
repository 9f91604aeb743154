// The controller's core: construction and destruction, the binding to the
// model, the undo-stack hub and the recalculation after document changes.
#include "OxQmlController.h"


#include "OxAudioFragmentList.h"
#include "OxAudioItem.h"
#include "OxFileTypeFactory.h"
#include "OxGlobals.h"
#include "OxLibavLoad.h"
#include "OxPlayThread.h"
#include "OxQmlModel.h"
#include "OxRateAppDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QScreen>
#include <QUndoStack>
#include <QWidget>
#include <QWindow>

OxQmlController* g_controller = nullptr;

OxQmlController::OxQmlController(QObject* parent)
    : QObject(parent)
    , m_pParentWidget(qobject_cast<QWidget*>(parent))
    , m_convertProgressText(QStringLiteral("<br/><h1>Converting All to...</h1><br/><h1>MP3</h1><br/><h3>Stereo</h3>"
                                           "<br/><h3>192 kbps</h3><br/><h3>44100 Hz</h3><br/>"))
{
    setHZoom(1);
    readSettings();
    AddHelpMessages();
    LoadPermissionsMessages();
    // The member has no initial value of its own; it takes over the mode kept process-wide.
    m_bIsActionEditMode = g_isActionEditMode;
    // The rating dialog counts the days and thanks through the controller.
    OxRateAppDlg::SetDaysUsedCounter(&OxQmlController::TotalDaysUsed);
    // Captures nothing and looks the controller up when called, so thanks that arrive after its
    // destruction do nothing.
    OxRateAppDlg::SetFeedbackThanks([] {
        if (g_controller)
            g_controller->setToastMessage(strFeedbackThanks);
    });

    if (QScreen* screen = QGuiApplication::primaryScreen())
        connect(screen, &QScreen::physicalDotsPerInchChanged, this, &OxQmlController::recalcScreenPixelDensity);
    // The connection above reports only later changes, so the first density is fetched here.
    Store(m_screenPixelDensity, GetScreenPixelDensity(), &OxQmlController::screenPixelDensityChanged);
    emit calcViews();
    const QWindowList windows = QGuiApplication::topLevelWindows();
    if (!windows.isEmpty())
        connect(windows.first(), &QWindow::screenChanged, this, &OxQmlController::recalcScreenPixelDensity2);

    connect(QGuiApplication::clipboard(), &QClipboard::changed, this, &OxQmlController::ClipboardChanged);
    // Only connected here, not started; appStateChanged runs the timer.
    connect(&m_timer, &QTimer::timeout, this, &OxQmlController::checkTimerEvents);

    setVersionText(QStringLiteral("%1 (Qt: %2) [x86_64]").arg(g_thisVersion, QString::fromLatin1(qVersion())));
    g_controller = this;
    // Fills both colour members directly, so no colour signal comes from this call.
    getPaletteColors(m_uiWindowColor, m_uiTextColor);
    connect(qApp, &QGuiApplication::paletteChanged, this, &OxQmlController::CheckIsDarkMode);
}

OxQmlController::~OxQmlController()
{
    // The thread must have ended before it is deleted: Qt aborts the program when a running
    // thread's object is destroyed. Hence stop, wait, delete, in this order.
    if (m_pPlayThread) {
        m_pPlayThread->StopPlay();
        m_pPlayThread->wait();
        delete m_pPlayThread;
        m_pPlayThread = nullptr;
    }
    writeSettings();
    // The list holds plain pointers, so clearing it alone would not delete the items.
    qDeleteAll(m_searchItems);
    m_searchItems.clear();
    // A newer controller may have taken over the global, and must then keep it.
    if (g_controller == this)
        g_controller = nullptr;
}

OxQmlModel* OxQmlController::model() const
{
    return m_model.data();
}

void OxQmlController::setModel(OxQmlModel* model)
{
    if (model == m_model)
        return;
    // The old model can live on with its stack, which would otherwise keep driving this
    // controller.
    if (m_model)
        disconnect(m_model->m_pUndoStack, nullptr, this, nullptr);
    // Both pointers are set before closeProject, so that it empties the new document. The stack is
    // connected only afterwards, so clearing its history reaches none of the slots below.
    m_model = model;
    g_pMainModel = model;
    closeProject(true, false);
    if (model) {
        QUndoStack* stack = model->m_pUndoStack;
        connect(stack, &QUndoStack::canUndoChanged, this, &OxQmlController::canUndoSlot);
        connect(stack, &QUndoStack::canRedoChanged, this, &OxQmlController::canRedoSlot);
        connect(stack, &QUndoStack::cleanChanged, this, &OxQmlController::cleanChanged);
        connect(stack, &QUndoStack::indexChanged, this, &OxQmlController::indexChanged);
        // The clipboard may hold frames from before this program started
        // (another copy of it); no change signal would tell.
        ClipboardChanged(QClipboard::Clipboard);
    }
    emit modelChanged(model);
}

// Like Store, but with the save check run between storing the flag and signalling it.
void OxQmlController::StoreStackFlag(bool& flag, bool value, void (OxQmlController::*changed)(bool))
{
    if (value == flag)
        return;
    flag = value;
    // Before the signal, so that its receivers find the save state updated.
    CheckCanSaveDirtyProject();
    (this->*changed)(value);
}

void OxQmlController::canUndoSlot(bool canUndo)
{
    StoreStackFlag(m_bCanUndo, canUndo, &OxQmlController::canUndoChanged);
}

void OxQmlController::canRedoSlot(bool canRedo)
{
    StoreStackFlag(m_bCanRedo, canRedo, &OxQmlController::canRedoChanged);
}

// The argument is ignored, because a clean history does not settle the matter: the changed flag or
// a missing project file can still make the document worth saving.
void OxQmlController::cleanChanged(bool)
{
    CheckCanSaveDirtyProject();
}

// Pushing, undoing and redoing all move the stack's index, so this one slot refreshes what depends
// on tracks and edit points.
void OxQmlController::indexChanged(int)
{
    OxQmlModel* m = model();
    if (m && m->m_pUndoStack && m->m_pUndoStack->count() > 0) {
        // Each step sets the countdown back to its start, so a run of edits keeps putting off its
        // end. An emptied history leaves both counters alone.
        m_nSuspendCountdown = 20;
        m_nHelpTicks = 0;
    }
    CheckTrackCommandsEnabled();
    CheckTrackNavigatePointsChanged();
    CheckEditPointsChanged();
    CheckQmlFileInfoChanged();
}

void OxQmlController::setIsWaiting(bool waiting)
{
    Store(m_bIsWaiting, waiting, &OxQmlController::isWaitingChanged);
}

bool OxQmlController::hasFragments() const
{
    return TotalFrames() > 0;
}

double OxQmlController::totalFrames() const
{
    // A double holds whole numbers exactly up to 2^53, so no frame is lost in the conversion.
    return double(TotalFrames());
}

void OxQmlController::setAudioType(const QString& type)
{
    Store(m_audioType, type, &OxQmlController::audioTypeChanged);
}

void OxQmlController::setStatusMessage(const QString& message)
{
    Store(m_statusMessage, message, &OxQmlController::statusMessageChanged);
}

void OxQmlController::setVersionText(const QString& text)
{
    Store(m_versionText, text, &OxQmlController::versionTextChanged);
}

void OxQmlController::CheckCanSaveDirtyProject()
{
    bool value = false;
    OxQmlModel* m = model();
    // A newly opened audio file gives true although its history is clean, because it has no
    // project file yet.
    if (m && m->m_pUndoStack && !isPlaying() && TotalFrames() >= 1)
        value = !m->m_pUndoStack->isClean() || m->m_bChanged || m->projectFile().isEmpty();
    Store(m_bCanSaveDirtyProject, value, &OxQmlController::canSaveDirtyProjectChanged);
}

void OxQmlController::CheckStatusMessageChanged()
{
    setStatusMessage(OxGetFileStatusMessage_Factory(FragmentList()));
}

QString OxQmlController::UpdateMP3FileStatusMessage()
{
    CheckStatusMessageChanged();
    return m_statusMessage;
}

void OxQmlController::RaiseCalcViews()
{
    // The fragment list is told before the checks run, since they read the document through it.
    if (OxAudioFragmentListPtr list = FragmentList())
        list->AudioFragmentListUpdated();
    // Also when the selection pair is unchanged: the total, whether there
    // are frames and the audio type follow the document from here.
    CheckSelectionChanged();
    CheckTrackCommandsEnabled();
    CheckTimerDisplaysChanged();
    CheckCanSaveDirtyProject();
    CheckStatusMessageChanged();
    CheckNumTracksChanged();
    // An edit can move or remove the fragment remembered under the position, so it is forgotten
    // before the file information is checked again.
    DisplayFragmentInfoUpdated();
    CheckQmlFileInfoChanged();
    // Comes last, so that the views redraw from values already brought up to date.
    emit calcViews();
}

void OxQmlController::RaiseUpdateWidget()
{
    emit updateWidget();
}

void OxQmlController::DisplayFragmentInfoUpdated()
{
    // Numbers start at 1 and offsets at 0, so 0 and -1 mean that nothing is remembered. The reset
    // also gives up this controller's hold on a fragment that may have left the document.
    m_pPosFileFragment.reset();
    m_nPosFileOffset = -1;
    m_nPosFileNumber = 0;
}

// Null passes down from here: no model gives no fragment list, hence no edit list and a total of
// 0, so callers can do without testing the model themselves.
OxAudioFragmentListPtr OxQmlController::FragmentList() const
{
    OxQmlModel* m = model();
    return m ? m->GetAudioFragmentList() : OxAudioFragmentListPtr();
}

OxRepackInfoPtrListPtr OxQmlController::EditList() const
{
    OxAudioFragmentListPtr list = FragmentList();
    return list ? list->GetRepackInfoPtrList() : OxRepackInfoPtrListPtr();
}

qint64 OxQmlController::TotalFrames() const
{
    OxAudioFragmentListPtr list = FragmentList();
    return list ? list->GetTotalNumFrames() : 0;
}
