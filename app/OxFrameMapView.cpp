/*
 * Turns mouse input into position changes and paints through the map painter. A press starts a
 * drag, moves follow it until the release, and each of these events also refreshes the cursor
 * through the frame view.
 */
#include "OxFrameMapView.h"

#include "OxFrameWidget.h"

#include <QMouseEvent>
#include <QPainter>

// The map painter refers to the view's own model and controller pointers, so whatever is set later
// reaches it.
OxFrameMapView::OxFrameMapView(QWidget* parent)
    : OxDocumentView(parent)
    , m_mapPainter(m_model, m_controller)
{
    // Moves must arrive with no button down too, so that the cursor is kept right while hovering.
    setAttribute(Qt::WA_MouseTracking);
}

OxFrameMapView::~OxFrameMapView() = default;

void OxFrameMapView::SetFrameWidget(OxFrameWidget* frameWidget)
{
    m_frameWidget = frameWidget;
    m_mapPainter.setFramePainter(frameWidget ? &frameWidget->framePainter() : nullptr);
}

void OxFrameMapView::SetAudioScrubCursor()
{
    if (m_frameWidget)
        m_frameWidget->SetAudioScrubCursor(this, false, false);
}

void OxFrameMapView::MapScrollPoint(int x)
{
    m_mapPainter.MapScrollPoint(x);
}

void OxFrameMapView::ScrollValueChanged(qlonglong)
{
    update();
}

void OxFrameMapView::CalcViews()
{
    m_mapPainter.CalcViews();
    update();
}

void OxFrameMapView::mousePressEvent(QMouseEvent* event)
{
    m_mouseDown = true;
    MapScrollPoint(event->pos().x());
    SetAudioScrubCursor();
    QWidget::mousePressEvent(event);
}

void OxFrameMapView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_mouseDown)
        MapScrollPoint(event->pos().x());
    SetAudioScrubCursor();
    QWidget::mouseMoveEvent(event);
}

void OxFrameMapView::mouseReleaseEvent(QMouseEvent* event)
{
    SetAudioScrubCursor();
    m_mouseDown = false;
    QWidget::mouseReleaseEvent(event);
}

void OxFrameMapView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_mapPainter.paintFrames(painter);
}
