// The frame view under the mouse, through QTest at scale 1 and 2: selection
// drags and their undo step, grabbing a selection end, the extend modifier,
// automatic scrolling, the caret band's grab scroll, the track band, the
// cursors shown, and the wheel through the editing form.
#include "ViewTestTools.h"

#include "OxFileProperties.h"
#include "OxFrameEditForm.h"
#include "OxFrameWidget.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxTagProperty.h"
#include "ui_OxFrameEditForm.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <QUndoStack>
#include <QWheelEvent>
#include <QWindow>

#include <cmath>

namespace {

// Which of the view's own cursors a widget shows, by image and hot spot;
// -1 for a standard cursor, -2 for another image.
int ShownCursor(OxFrameWidget* view, QWidget* widget)
{
    const QCursor shown = widget->cursor();
    if (shown.shape() != Qt::BitmapCursor)
        return -1;
    for (int type = 0; type < 6; ++type) {
        const QCursor* cursor = view->GetWidgetCursor(type);
        if (cursor->pixmap().cacheKey() == shown.pixmap().cacheKey() && cursor->hotSpot() == shown.hotSpot())
            return type;
    }
    return -2;
}

} // namespace

class FrameViewMouseTest : public FormTest
{
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        controller->setHZoom(4);
        InstallLevels(2000);
        // Frame 0 at the view's left edge: frames 0 to 250 are in view.
        m_position = frameView()->GetPlayStartFrame(0);
        controller->setScrollFrame(double(m_position));
        ASSERT_EQ(First(), 0);
    }

    qint64 m_position = 0;

    qint64 First() const
    {
        return qint64(std::trunc(controller->scrollFrame() - frameView()->GetPlayStartFrame(0)));
    }
    // A logical x inside frame f's column.
    int X(qint64 f) const { return int(std::floor((f - First()) * controller->effectiveHZoom())); }
    // A row of the bar area, of the caret band, of the track band.
    int BarY() const { return frameView()->framePainter().caretBandHeight() + 10; }
    int CaretBandY() const { return frameView()->framePainter().caretBandHeight() / 2; }
    int TrackBandY() const { return frameView()->height() - 3; }
    QPoint Bar(qint64 f) const { return QPoint(X(f), BarY()); }

    // The mouse and the keyboard as the window system delivers them: through
    // the form's window, which keeps the pointer's grab while a button is
    // held; positions in the widget's own coordinates.
    static QWindow* WindowOf(QWidget* widget) { return widget->window()->windowHandle(); }
    static QPoint InWindow(QWidget* widget, QPoint p) { return widget->mapTo(widget->window(), p); }
    static void Press(QWidget* w, QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mousePress(WindowOf(w), Qt::LeftButton, mods, InWindow(w, p));
    }
    static void Move(QWidget* w, QPoint p) { QTest::mouseMove(WindowOf(w), InWindow(w, p)); }
    static void Release(QWidget* w, QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mouseRelease(WindowOf(w), Qt::LeftButton, mods, InWindow(w, p));
    }
    static void Click(QWidget* w, QPoint p)
    {
        Press(w, p);
        Release(w, p);
    }
    // A key event as X11 makes it, with the modifiers held before it (Qt
    // reports a modifier key's press with its modifier, its release without).
    void Key(QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers before)
    {
        QKeyEvent event(type, key, before);
        QApplication::sendEvent(form, &event);
    }

    qint64 Start() const { return qint64(controller->selectionStart()); }
    qint64 End() const { return qint64(controller->selectionEnd()); }
    QUndoStack* Stack() const { return model->m_pUndoStack; }

    void Select(qint64 start, qint64 end)
    {
        controller->setSelectionStart(double(start));
        controller->setSelectionEnd(double(end));
    }
    void AddTrack(qint64 start, qint64 end)
    {
        OxTagPropertyPtr track(new OxTagProperty);
        track->setStartFrame(start);
        track->setEndFrame(end);
        model->GetFileProperties()->AppendTrack(track);
    }
};

TEST_F(FrameViewMouseTest, DragSelectsAndNeverShrinksWhatItCovered)
{
    Press(frameView(), Bar(100));
    EXPECT_EQ(controller->mouseDragSelecting(), OxQmlController::selectionMiddle);
    EXPECT_EQ(ShownCursor(frameView(), frameView()), OxFrameWidget::cursorSelAdjustBoth);
    Move(frameView(), Bar(150));
    EXPECT_EQ(Start(), 100);
    EXPECT_EQ(End(), 150);
    Move(frameView(), Bar(120));
    Release(frameView(), Bar(120));
    EXPECT_EQ(Start(), 100);
    EXPECT_EQ(End(), 150);
    EXPECT_EQ(controller->mouseDragSelecting(), OxQmlController::selectionNone);
    ASSERT_EQ(Stack()->count(), 1);
    EXPECT_EQ(Stack()->text(0), "Mouse selection");
    Stack()->undo();
    EXPECT_EQ(Start(), -1);
    Stack()->redo();
    EXPECT_EQ(End(), 150);
}

TEST_F(FrameViewMouseTest, ReleaseWithoutMovesRecordsTheReleasePoint)
{
    Press(frameView(), Bar(100));
    Release(frameView(), Bar(130));
    EXPECT_EQ(Start(), 100);
    EXPECT_EQ(End(), 130);
    ASSERT_EQ(Stack()->count(), 1);
    Stack()->undo();
    Stack()->redo();
    EXPECT_EQ(Start(), 100);
    EXPECT_EQ(End(), 130);
}

TEST_F(FrameViewMouseTest, AnEndWithinFourPixelsIsGrabbed)
{
    Select(100, 150);
    // Near the end: the right-adjust cursor; farther: the arrow.
    Move(frameView(), QPoint(X(150) + 3, BarY()));
    EXPECT_EQ(ShownCursor(frameView(), frameView()), OxFrameWidget::cursorSelAdjustRight);
    Move(frameView(), QPoint(X(150) + 6, BarY()));
    EXPECT_EQ(frameView()->cursor().shape(), Qt::ArrowCursor);
    Move(frameView(), QPoint(X(100) - 2, BarY()));
    EXPECT_EQ(ShownCursor(frameView(), frameView()), OxFrameWidget::cursorSelAdjustLeft);

    // A drag of the end moves only the end, past the start to an empty
    // selection that follows the pointer.
    Press(frameView(), QPoint(X(150) - 2, BarY()));
    EXPECT_EQ(controller->mouseDragSelecting(), OxQmlController::selectionRightEdge);
    Move(frameView(), Bar(170));
    EXPECT_EQ(Start(), 100);
    EXPECT_EQ(End(), 170);
    Move(frameView(), Bar(90));
    EXPECT_EQ(Start(), 90);
    EXPECT_EQ(End(), 90);
    Move(frameView(), Bar(80));
    EXPECT_EQ(Start(), 80);
    EXPECT_EQ(End(), 80);
    Release(frameView(), Bar(80));
    EXPECT_EQ(Stack()->count(), 1);
}

TEST_F(FrameViewMouseTest, ExtendModifierSwitchesTheCursorAtOnceAndGrowsTheSelection)
{
    Select(100, 150);
    QCursor::setPos(frameView()->mapToGlobal(Bar(250)));
    Move(frameView(), Bar(250));
    EXPECT_EQ(frameView()->cursor().shape(), Qt::ArrowCursor);
    Key(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
    EXPECT_EQ(ShownCursor(frameView(), frameView()), OxFrameWidget::cursorSelAdjustBoth);
    Key(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(frameView()->cursor().shape(), Qt::ArrowCursor);

    Press(frameView(), Bar(200), Qt::ControlModifier);
    Release(frameView(), Bar(200), Qt::ControlModifier);
    EXPECT_EQ(Start(), 100);
    EXPECT_EQ(End(), 200);
    Press(frameView(), Bar(40), Qt::ControlModifier);
    Release(frameView(), Bar(40), Qt::ControlModifier);
    EXPECT_EQ(Start(), 40);
    EXPECT_EQ(End(), 200);
    EXPECT_EQ(Stack()->count(), 2);
}

TEST_F(FrameViewMouseTest, DraggingPastAnEdgeScrollsToTheEndInOneTick)
{
    controller->setScrollFrame(1997);
    Press(frameView(), QPoint(frameView()->width() - 20, BarY()));
    Move(frameView(), QPoint(frameView()->width() + 30, BarY()));
    // The timer's first tick (100 ms; later on a busy machine).
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller->scrollFrame() != 1997; }, 5000));
    EXPECT_EQ(controller->scrollFrame(), 2000);
    EXPECT_EQ(End(), 2000);
    QTest::qWait(150);
    EXPECT_EQ(controller->scrollFrame(), 2000);
    Release(frameView(), QPoint(frameView()->width() + 30, BarY()));

    // And to the start past the left edge.
    controller->setScrollFrame(3);
    Press(frameView(), QPoint(frameView()->width() / 2 + 20, BarY()));
    Move(frameView(), QPoint(-30, BarY()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller->scrollFrame() != 3; }, 5000));
    EXPECT_EQ(controller->scrollFrame(), 0);
    Release(frameView(), QPoint(-30, BarY()));
    EXPECT_EQ(Start(), 0);
}

TEST_F(FrameViewMouseTest, CaretBandDragScrollsAndRecordsNothing)
{
    Select(100, 150);
    Press(frameView(), QPoint(240, CaretBandY()));
    EXPECT_EQ(controller->mouseDragSelecting(), OxQmlController::selectionDragScrollFrames);
    EXPECT_EQ(frameView()->cursor().shape(), Qt::ClosedHandCursor);
    Move(frameView(), QPoint(200, CaretBandY()));
    // 40 logical pixels to the left pull the document 40 pixels' frames on.
    EXPECT_EQ(controller->scrollFrame(), m_position + 40 / controller->effectiveHZoom());
    Move(frameView(), QPoint(200, CaretBandY()));
    EXPECT_EQ(controller->scrollFrame(), m_position + 40 / controller->effectiveHZoom());
    Release(frameView(), QPoint(200, CaretBandY()));
    EXPECT_EQ(controller->mouseDragSelecting(), OxQmlController::selectionNone);
    EXPECT_EQ(frameView()->cursor().shape(), Qt::OpenHandCursor);
    EXPECT_EQ(Start(), 100);
    EXPECT_EQ(End(), 150);
    EXPECT_EQ(Stack()->count(), 0);
}

TEST_F(FrameViewMouseTest, TrackBandClickSelectsTheTrack)
{
    AddTrack(80, 110);
    AddTrack(150, OxTrackEndOfAudio);
    Click(frameView(), QPoint(X(100), TrackBandY()));
    EXPECT_EQ(Start(), 80);
    EXPECT_EQ(End(), 110);
    ASSERT_EQ(Stack()->count(), 1);
    EXPECT_EQ(Stack()->text(0), "Select track");
    // Between tracks: nothing.
    Click(frameView(), QPoint(X(130), TrackBandY()));
    EXPECT_EQ(Start(), 80);
    EXPECT_EQ(Stack()->count(), 1);
    // A track open to the end of the audio ends at the last frame.
    Click(frameView(), QPoint(X(160), TrackBandY()));
    EXPECT_EQ(Start(), 150);
    EXPECT_EQ(End(), 2000);
    // A move over the band shows the arrow.
    Move(frameView(), QPoint(X(160), TrackBandY()));
    EXPECT_EQ(frameView()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(FrameViewMouseTest, DoubleClickEditsTheTrackAsOneUndoStep)
{
    AddTrack(80, 110);
    AddTrack(150, OxTrackEndOfAudio);
    Click(frameView(), QPoint(X(100), TrackBandY()));
    const int steps = Stack()->count();

    // The dialog, answered from the event loop it runs.
    QString title;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        answer.stop();
        title = dialog->windowTitle();
        dialog->findChild<QLineEdit*>("lineEditTitle")->setText("Renamed");
        dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    });
    answer.start();
    QTest::mouseDClick(WindowOf(frameView()), Qt::LeftButton, Qt::NoModifier,
                       InWindow(frameView(), QPoint(X(100), TrackBandY())));
    EXPECT_EQ(title, "Edit Track Information");
    ASSERT_EQ(Stack()->count(), steps + 1);
    const OxTagPropertyPtr first = model->GetFileProperties()->GetTrackList().front();
    EXPECT_EQ(first->trackInfo()->title, "Renamed");
    Stack()->undo();
    EXPECT_EQ(first->trackInfo()->title, "");

    // Cancelled, or between tracks: nothing.
    answer.start();
    QObject::disconnect(&answer, nullptr, nullptr, nullptr);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            answer.stop();
            dialog->reject();
        }
    });
    QTest::mouseDClick(WindowOf(frameView()), Qt::LeftButton, Qt::NoModifier,
                       InWindow(frameView(), QPoint(X(100), TrackBandY())));
    QTest::mouseDClick(WindowOf(frameView()), Qt::LeftButton, Qt::NoModifier,
                       InWindow(frameView(), QPoint(X(130), TrackBandY())));
    answer.stop();
    EXPECT_EQ(Stack()->index(), steps);
    EXPECT_EQ(first->trackInfo()->title, "");
}

TEST_F(FrameViewMouseTest, CursorsHaveOneLogicalSizeAndTheirHotSpots)
{
    const int ratio = Ratio();
    const QPoint hotSpots[] = {{11, 11}, {11, 11}, {11, 11}, {1, 2}, {11, 11}, {11, 11}};
    for (int type = 0; type < 6; ++type) {
        const QCursor* cursor = frameView()->GetWidgetCursor(type);
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(cursor->pixmap().size(), QSize(22 * ratio, 22 * ratio)) << type;
        EXPECT_EQ(cursor->hotSpot(), hotSpots[type] * ratio) << type;
        EXPECT_EQ(cursor->pixmap().devicePixelRatio(), ratio);
    }
    EXPECT_EQ(frameView()->GetWidgetCursor(6), nullptr);
    EXPECT_EQ(frameView()->GetWidgetCursor(-1), nullptr);

    // While playing the scrub variants show over the caret band, the map and
    // the rulers.
    Ui_FrameEditForm* ui = form->ui;
    Move(frameView(), QPoint(200, CaretBandY()));
    EXPECT_EQ(frameView()->cursor().shape(), Qt::OpenHandCursor);
    controller->setPlayState(OxQmlController::OxPlaying);
    EXPECT_EQ(ShownCursor(frameView(), frameView()), OxFrameWidget::cursorHandScrub);
    EXPECT_EQ(ShownCursor(frameView(), ui->widgetFrameMap), OxFrameWidget::cursorArrowScrub);
    EXPECT_EQ(ShownCursor(frameView(), ui->widgetMP3CaretRuler), OxFrameWidget::cursorHandScrub);
    EXPECT_EQ(ShownCursor(frameView(), ui->widgetMP3MapRuler), OxFrameWidget::cursorArrowScrub);
    Press(ui->widgetMP3CaretRuler, QPoint(200, 5));
    EXPECT_EQ(ShownCursor(frameView(), ui->widgetMP3CaretRuler), OxFrameWidget::cursorClosedHandScrub);
    Release(ui->widgetMP3CaretRuler, QPoint(200, 5));
    controller->setPlayState(OxQmlController::OxStopped);
    EXPECT_EQ(ui->widgetFrameMap->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(ui->widgetMP3CaretRuler->cursor().shape(), Qt::OpenHandCursor);
}

TEST_F(FrameViewMouseTest, WheelScrollsAndZoomsThroughTheForm)
{
    QApplication::setWheelScrollLines(3);
    auto wheel = [&](QPoint delta, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(QPointF(100, 50), QPointF(frameView()->mapToGlobal(QPoint(100, 50))), QPoint(), delta, Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        form->processWheelEvent(&event);
    };
    // One notch forward: 48 logical pixels toward the start.
    wheel({0, 120}, Qt::NoModifier);
    EXPECT_EQ(controller->scrollFrame(), m_position - 48 / controller->effectiveHZoom());
    // Alt: X11 reports the wheel on the horizontal axis; either zooms in.
    wheel({120, 0}, Qt::AltModifier);
    EXPECT_EQ(controller->hZoom(), 5);
    wheel({0, 120}, Qt::AltModifier);
    EXPECT_EQ(controller->hZoom(), 6);
    wheel({0, -120}, Qt::AltModifier);
    EXPECT_EQ(controller->hZoom(), 5);
    for (int i = 0; i < 8; ++i)
        wheel({15, 0}, Qt::AltModifier);
    EXPECT_EQ(controller->hZoom(), 6);
    wheel({0, 0}, Qt::AltModifier);
    EXPECT_EQ(controller->hZoom(), 6);
    // Shift shifts the level range, Shift with Alt zooms it.
    const double ceiling = controller->ceiling();
    const double floor = controller->floor();
    wheel({0, 120}, Qt::ShiftModifier);
    EXPECT_GT(controller->ceiling(), ceiling);
    wheel({120, 0}, Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_LT(controller->ceiling() - controller->floor(), ceiling - floor);
}
