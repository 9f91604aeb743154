/*
 * Turns mouse drags on a ruler into changes of the document position and hands all drawing to a
 * ruler painter. A press picks one of two drags by m_allowDragScroll and keeps it in m_dragState;
 * moves act only while that state still fits, and a release clears it. Grab drags get their frames
 * from the frame view, jumps go to the overview map. Zoom and recalculation signals mark the
 * painter's layout stale before the repaint.
 */
#include "OxFrameRulerView.h"

#include "OxFrameEditForm.h"
#include "OxFrameMapView.h"
#include "OxFrameWidget.h"
#include "OxQmlController.h"
#include "ui_OxFrameEditForm.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

OxFrameRulerView::OxFrameRulerView(QWidget* parent)
    : OxDocumentView(parent)
    , m_rulerPainter(m_model, m_controller)
{
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_MouseTracking);
    setFocusPolicy(Qt::ClickFocus);
}

OxFrameRulerView::~OxFrameRulerView() = default;

void OxFrameRulerView::ControllerSet(OxQmlController* previous)
{
    // Without this the old controller's signals would go on triggering recalculations here.
    if (previous)
        disconnect(previous, nullptr, this, nullptr);
    if (m_controller) {
        connect(m_controller, &OxQmlController::hZoomChanged, this, &OxFrameRulerView::SetHZoom);
        connect(m_controller, &OxQmlController::calcViews, this, &OxFrameRulerView::CalcViews);
    }
}

void OxFrameRulerView::SetFrameWidget(OxFrameWidget* frameWidget)
{
    m_frameWidget = frameWidget;
    m_rulerPainter.setFramePainter(frameWidget ? &frameWidget->framePainter() : nullptr);
}

void OxFrameRulerView::SetAudioFragmentList(OxAudioFragmentListPtr)
{
}

void OxFrameRulerView::SetGridAtTop(bool atTop)
{
    m_rulerPainter.setGridAtTop(atTop);
}

void OxFrameRulerView::SetZoomedOut(bool zoomedOut)
{
    m_zoomedOut = zoomedOut;
    m_rulerPainter.setZoomedOut(zoomedOut);
}

void OxFrameRulerView::SetAllowDragScroll(bool allow)
{
    m_allowDragScroll = allow;
    SetAudioScrubCursor();
}

void OxFrameRulerView::SetFontSize(double factor)
{
    // Sized from the measured height of a sample time label. With a height of 8 and factor 1.5, h
    // is 12, the font size 12 and the minimum height 6 + 12 = 18.
    const double h = QFontMetrics(QFont(QStringLiteral("Helvetica"))).tightBoundingRect("01:02:03.04").height() * factor;
    const int size = int(h);
    m_rulerPainter.setFontSize(size);
    setMinimumHeight(int(size * 0.5) + int(h));
}

void OxFrameRulerView::SetAudioScrubCursor()
{
    if (m_frameWidget)
        m_frameWidget->SetAudioScrubCursor(this, m_allowDragScroll, m_dragState == DragScroll);
}

void OxFrameRulerView::SetHZoom(int)
{
    // A zoomed-out ruler ignores the frame view's zoom; its layout is recalculated on a resize
    // instead.
    if (m_zoomedOut)
        return;
    m_rulerPainter.setRecalc();
    update();
}

void OxFrameRulerView::CalcViews()
{
    m_rulerPainter.setRecalc();
    update();
}

void OxFrameRulerView::framesScrollPressEvent(QWidget*, QMouseEvent* e)
{
    if (!e)
        return;
    if (m_allowDragScroll) {
        if (!m_frameWidget)
            return;
        m_dragState = DragScroll;
        m_dragStartFrame = m_frameWidget->selectDragScrollFrame(e->pos().x());
        return;
    }
    m_dragState = DragMapJump;
    if (m_frameForm)
        m_frameForm->ui->widgetFrameMap->MapScrollPoint(e->pos().x());
}

void OxFrameRulerView::framesScrollMoveEvent(QWidget*, QMouseEvent* e)
{
    if (!e || !m_controller)
        return;
    if (m_allowDragScroll && m_dragState == DragScroll && m_frameWidget) {
        const qint64 under = m_frameWidget->selectDragScrollFrame(e->pos().x());
        // Moves the position against the pointer. At 2 pixels per frame and position 1000, a press
        // at x 100 grabs 1050; at x 120 the value under the pointer is 1060, so the position
        // becomes 1050 + 1000 - 1060 = 990, which puts 1050 under the pointer again.
        const qint64 pos = qint64(std::trunc(m_dragStartFrame + m_controller->scrollFrame() - under));
        // The position is set directly only if the scrub call did not take it.
        if (!m_controller->ScrubPlayAudioPos(pos))
            m_controller->SetFramesScrollPosition(pos);
    } else if (!m_allowDragScroll && m_dragState == DragMapJump && m_frameForm) {
        m_frameForm->ui->widgetFrameMap->MapScrollPoint(e->pos().x());
    }
}

void OxFrameRulerView::framesScrollReleaseEvent(QWidget*, QMouseEvent*)
{
    m_dragState = DragNone;
}

void OxFrameRulerView::mousePressEvent(QMouseEvent* event)
{
    framesScrollPressEvent(this, event);
    SetAudioScrubCursor();
    QWidget::mousePressEvent(event);
}

void OxFrameRulerView::mouseMoveEvent(QMouseEvent* event)
{
    framesScrollMoveEvent(this, event);
    SetAudioScrubCursor();
    QWidget::mouseMoveEvent(event);
}

void OxFrameRulerView::mouseReleaseEvent(QMouseEvent* event)
{
    // Cleared before the cursor is chosen, since SetAudioScrubCursor reads the drag state to
    // decide on the closed hand.
    m_dragState = DragNone;
    SetAudioScrubCursor();
    QWidget::mouseReleaseEvent(event);
}

void OxFrameRulerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_rulerPainter.paintFrames(painter);
}

void OxFrameRulerView::resizeEvent(QResizeEvent* event)
{
    if (m_zoomedOut)
        m_rulerPainter.setRecalc();
    QWidget::resizeEvent(event);
}
