#include "MainWindow.h"

#include "OxFrameEditForm.h"
#include "OxFrameWidget.h"
#include "OxGlobals.h"
#include "OxGuideDialog.h"
#include "OxMessageBox.h"
#include "OxNormalizeDlg.h"
#include "OxOptions.h"
#include "OxPlaybackControls.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxRecord.h"
#include "ui_MainWindow.h"
#include "ui_OxFrameEditForm.h"

#include <QGestureEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QNetworkReply>
#include <QPinchGesture>
#include <QUndoStack>
#include <QUrl>

#include <cmath>

MainWindow* g_pMyMainWin = nullptr;

// Qt's switch for mnemonics where the platform has none by default.
extern void qt_set_sequence_auto_mnemonic(bool b);

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , m_ui(new Ui::MainWindow)
{
    m_model = new OxQmlModel(this);
    m_controller = new OxQmlController(this);
    m_controller->setModel(m_model);
    OxQmlController::SetNormalizeDialogFactory(OxNormalizeDlg::Create);
    OxMessageBox::SetMainWindow(this);
    // Preferences' Browse asks through the program's file dialogs.
    OxOptions::SetOpenFileName([](QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                                  QFileDialog::Options options) {
        return OxQmlController::getOpenFileName(parent, caption, dir, filter, {}, options);
    });
    // The recording dialog remembers its folder through the window.
    OxRecord::SetMainWindow(this, [this](const QString& path) { SetLastOpenPath(path); });
    // The guides draw their colours through the controller's dark mode while
    // there is one.
    OxGuideDialog::SetDarkModeColor(
        [](const QColor& color) { return g_controller ? g_controller->darkModeColor(color) : color; });
    setWindowIcon(QIcon(QStringLiteral(":/Resources/Framelace_512.png")));

    qt_set_sequence_auto_mnemonic(true);
    m_ui->setupUi(this);
    m_ui->widgetFrameView->setModel(m_model);
    m_ui->widgetFrameView->setController(m_controller);
    m_ui->actionOptions->setText(g_optionsDialogName);
    m_ui->actionOptions->setToolTip(tr("Change the application's preferences"));
    grabGesture(Qt::PinchGesture);
    adjustSize();

    createActions();
    createUndoActions();
    m_recentFilesSeparator = m_ui->menuFile->addSeparator();
    for (QAction* action : m_recentFileActs)
        m_ui->menuFile->addAction(action);
    // Drops the entries whose files are gone; the window hears of the list
    // only once its slot is connected below.
    m_controller->addRecentFile(QString());
    connect(m_ui->menuFile, &QMenu::aboutToShow, this, &MainWindow::FileMenuAboutToShow);
    readSettings(true);

    OxFrameEditForm* form = m_ui->widgetFrameView;
    connect(m_controller, &OxQmlController::hasSelectionChanged, this, &MainWindow::HasSelectionChanged);
    connect(m_controller, &OxQmlController::hasFragmentsChanged, this, &MainWindow::HasFragmentsChanged);
    connect(m_controller, &OxQmlController::TrackInfoUpdated, form, &OxFrameEditForm::TrackInfoUpdated);
    connect(m_controller, &OxQmlController::calcViews, form, &OxFrameEditForm::CalcViews);
    connect(m_controller, &OxQmlController::updateWidget, form->ui->widgetMP3Frames, &OxFrameWidget::CalcViews);
    connect(m_controller, &OxQmlController::updateWidget, form->ui->widgetFrameMap,
            QOverload<>::of(&QWidget::update));
    connect(m_controller, &OxQmlController::playPositionChangedViewUpdate, form,
            &OxFrameEditForm::PlayPositionChanged_triggered);
    connect(m_controller, &OxQmlController::playStateChanged, this, &MainWindow::playStateChanged);
    connect(m_controller, &OxQmlController::hZoomChanged, this, &MainWindow::HorizontalZoomChanged);
    connect(m_controller, &OxQmlController::selectionChanged, this, &MainWindow::SelectionChanged);
    connect(m_controller, &OxQmlController::recentFilesChanged, this, &MainWindow::recentFilesChanged);
    connect(m_controller, &OxQmlController::canSaveDirtyProjectChanged, this, &MainWindow::CalcEnabledActions);

    // No document until a file is opened.
    m_model->SetAudioFragmentList(OxAudioFragmentListPtr());
    form->SetAudioFragmentList(m_model->GetAudioFragmentList());
    connect(m_controller, &OxQmlController::canPasteChanged, this, &MainWindow::CanPasteChanged);
    connect(m_controller, &OxQmlController::scrollFrameChanged, this,
            &MainWindow::PlayScrollbarPositionChanged_triggered);
    connect(form, &OxFrameEditForm::RaiseCalcEnabledActions, this, &MainWindow::CalcEnabledActions);
    setAcceptDrops(true);

    m_playbackControls = new OxPlaybackControls(this);
    statusBar()->addPermanentWidget(m_playbackControls, 1);
    connect(m_playbackControls, &OxPlaybackControls::VolumeChanged, form, &OxFrameEditForm::VolumeChanged);
    connect(m_playbackControls, &OxPlaybackControls::PitchChanged, form, &OxFrameEditForm::PitchChanged);
    connect(m_playbackControls, &OxPlaybackControls::TempoChanged, form, &OxFrameEditForm::TempoChanged);
    m_playbackControls->EmitValues();
    m_statusLabel = new QLabel(this);
    statusBar()->addPermanentWidget(m_statusLabel, 0);

    TrackInfoUpdated();
    cleanChanged(true);
    m_bCanPaste = false;
    m_bHasTracks = false;

    m_ui->action_About->setText(m_ui->action_About->text().replace(QStringLiteral("Framelace"), g_applicationName));

    m_guideTimer.setInterval(500);
    connect(&m_guideTimer, &QTimer::timeout, this, &MainWindow::ShowNextGuideDialog);
    connect(m_model, &OxQmlModel::projectFileChanged, this, &MainWindow::setNewWindowTitle);
    m_guideTimer.start();
    setProjectTitle();
    connect(m_controller, &OxQmlController::isPlayingChanged, this, &MainWindow::isPlayingChanged);
    InitNewVersionCheck();
}

MainWindow::~MainWindow()
{
    // Deleting the model clears its undo stack, whose signals would reach
    // the controller and the window while the document is half gone, and
    // a play thread's last reports would follow: stop playing, then cut the
    // document off from everything before deleting it.
    m_guideTimer.stop();
    OxRecord::SetMainWindow(nullptr, {});
    // A running version request is dropped unheard.
    if (m_reply) {
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
    }
    m_controller->stopPlayback(true, false);
    disconnect(m_model->m_pUndoStack, nullptr, nullptr, nullptr);
    disconnect(m_model, nullptr, nullptr, nullptr);
    disconnect(m_controller, nullptr, nullptr, nullptr);
    delete m_model;
    m_model = nullptr;
    delete m_controller;
    m_controller = nullptr;
    delete m_ui;
}

void MainWindow::loadProject(const QString& path)
{
    if (!m_controller->CheckAndPromptForUnsavedChanges(false, false, false))
        return;
    m_controller->loadProjectUrl(QUrl::fromLocalFile(path));
    updateDesktopViews(true);
}

void MainWindow::ClearLoadedProjectInformation()
{
    m_controller->closeProject(true, false);
    updateDesktopViews(true);
    m_ui->widgetFrameView->DisplayFragmentInfo(OxRepackInfoPtr(), 0, 0);
    m_ui->widgetFrameView->DisplayTrackInfo(nullptr, 0);
    CalcEnabledActions();
}

void MainWindow::showWindowProcessed()
{
    // A restored geometry is fitted once shown: Qt may still change it for
    // the screen it lands on, and the frame's size is known only then.
    if (m_fitToScreenWhenShown)
        FitToScreen();
    m_fitToScreenWhenShown = false;
    // The version check starts later, once the agreement has been given.
    ReEvaluateEnabledActions();
}

bool MainWindow::event(QEvent* e)
{
    if (e->type() != QEvent::Gesture)
        return QMainWindow::event(e);
    // Only the pinch acts; swipes and pans are taken and left alone.
    auto* gestures = static_cast<QGestureEvent*>(e);
    if (QGesture* pinch = gestures->gesture(Qt::PinchGesture))
        pinchTriggered(static_cast<QPinchGesture*>(pinch));
    return true;
}

bool MainWindow::PinchZoomStep(float baseZoom, float scale, double factor, PinchStep& step)
{
    // A step of no size or of no number would reach the zoom's integer
    // conversion as infinity or NaN.
    if (!std::isfinite(factor) || factor <= 0)
        return false;
    step.scale = scale * float(factor);
    step.hZoom = int(step.scale * baseZoom - 3.5f);
    step.baseZoom = qBound(4.5f / step.scale, baseZoom, 19.5f / step.scale);
    return true;
}

void MainWindow::pinchTriggered(QPinchGesture* gesture)
{
    if (gesture->state() == Qt::GestureStarted) {
        m_bPinchVertical = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
        m_pinchBaseZoom = float(m_controller->effectiveHZoom()) + 3.5f;
        m_pinchScale = 1.0f;
    }
    if (gesture->changeFlags() & QPinchGesture::ScaleFactorChanged) {
        const double factor = gesture->property("scaleFactor").toDouble();
        PinchStep step;
        if (PinchZoomStep(m_pinchBaseZoom, m_pinchScale, factor, step)) {
            m_pinchScale = step.scale;
            if (m_bPinchVertical) {
                m_controller->verticalZoomInOut(factor > 1.0);
            } else {
                m_controller->setHZoom(step.hZoom);
                m_pinchBaseZoom = step.baseZoom;
            }
        }
    }
    if (gesture->state() == Qt::GestureFinished) {
        m_pinchBaseZoom = float(m_controller->effectiveHZoom()) + 3.5f;
        m_pinchScale = 1.0f;
    }
    m_controller->RaiseUpdateWidget();
}

void MainWindow::paintEvent(QPaintEvent* e)
{
    Q_UNUSED(e);
    if (m_controller)
        m_controller->CheckIsDarkMode(palette());
}

void MainWindow::ShowNextGuideDialog()
{
    // A file the desktop handed over comes first, and that tick shows no
    // guide; while a command's dialog holds the document it waits for a
    // later tick.
    if (!m_pendingOpenPath.isEmpty()) {
        OpenPendingPath();
        return;
    }
    ShowNextGuide();
}
