/*
 * Handles the mouse, keyboard and cursors of the frame view, while its painter does the drawing.
 * An event is first offered to selectTrackPressEvent, which takes the caret band and the track
 * band; what it declines goes to the selection code. The controller holds the position, the
 * selection and the current drag mode, and the handlers steer by that mode. The last mouse
 * position is kept, so that timer ticks and playback can carry on a drag while the mouse is still.
 * Mouse coordinates are logical pixels, whereas the zoom counts device pixels per frame.
 */
#include "OxFrameWidget.h"

#include "OxAudioFragmentList.h"
#include "OxFileProperties.h"
#include "OxFileTypeFactory.h"
#include "OxFrameRulerView.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxTagProperty.h"
#include "OxTrackInfoUndo.h"
#include "OxTrackProperties.h"
#include "OxViewGeometry.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QUndoStack>

#include <algorithm>
#include <cmath>

namespace {

// Cursor artwork is 22 x 22 logical pixels.
constexpr int kCursorSize = 22;

// One row of the cursor table: the artwork and the point in it that marks the mouse position.
struct CursorImage
{
    const char* resource;
    QPoint hotSpot;
};

// By WidgetCursorType; hot spots in logical pixels.
const CursorImage kCursorImages[] = {
    {":/Resources/sel_adjust_both@2x.png", {11, 11}},
    {":/Resources/sel_adjust_left@2x.png", {11, 11}},
    {":/Resources/sel_adjust_right@2x.png", {11, 11}},
    {":/Resources/arrow_scrub@2x.png", {1, 2}},
    {":/Resources/hand_scrub@2x.png", {11, 11}},
    {":/Resources/closedhand_scrub@2x.png", {11, 11}},
};

} // namespace

QCursor OxFrameWidget::MakeCursor(const QString& resource, QPoint hotSpot, qreal ratio)
{
    // The artwork is scaled to device pixels and then tagged with the ratio, so it keeps its
    // logical size: at ratio 1.5 the pixmap is 33 pixels wide and still shows as 22.
    const int side = qRound(kCursorSize * ratio);
    QPixmap pixmap = QPixmap(resource).scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    pixmap.setDevicePixelRatio(ratio);
    return QCursor(pixmap, qRound(hotSpot.x() * ratio), qRound(hotSpot.y() * ratio));
}

OxFrameWidget::OxFrameWidget(QWidget* parent)
    : OxDocumentView(parent)
    , m_painter(m_model, m_controller)
{
    m_painter.setCaretBandHeight(OxQmlController::Code_Dp(14));
    const qreal ratio = devicePixelRatioF();
    // The array index is the cursor type, so the table's rows must stay in the order of the
    // enumeration and the count must match it.
    for (int i = 0; i < 6; ++i)
        m_cursors[i] = MakeCursor(QLatin1String(kCursorImages[i].resource), kCursorImages[i].hotSpot, ratio);
    m_scrollTimer.setInterval(100);
    connect(&m_scrollTimer, &QTimer::timeout, this, &OxFrameWidget::scrollUpdate);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_MouseTracking);
    setFocusPolicy(Qt::ClickFocus);
    m_painter.InitColors();
    m_painter.setTrackFontSize(0.0);
}

OxFrameWidget::~OxFrameWidget() = default;

void OxFrameWidget::ControllerSet(OxQmlController*)
{
    m_painter.InitColors();
    m_painter.setTrackFontSize(OxQmlController::Code_Fp(10));
}

const QCursor* OxFrameWidget::GetWidgetCursor(int type) const
{
    // An unknown type gives null. Callers that dereference the result at once must pass one of the
    // enumerated types.
    return type >= cursorSelAdjustBoth && type <= cursorClosedHandScrub ? &m_cursors[type] : nullptr;
}

void OxFrameWidget::SetAudioFragmentList(OxAudioFragmentListPtr)
{
    // The kept bar picture belongs to the old document. The new one could start at the same first
    // frame, and the painter would then reuse the old bars.
    m_painter.ForceRedraw();
    if (m_controller) {
        m_controller->setScrollFrame(0);
        m_controller->setSelectionStart(-1);
        m_controller->setSelectionEnd(-1);
        m_controller->setMouseDragSelecting(OxQmlController::selectionNone);
    }
    update();
    // Runs after start, end and drag mode have all been reset, so that the check sees the final
    // state.
    if (m_controller)
        m_controller->CheckSelectionChanged();
}

void OxFrameWidget::CalcViews()
{
    m_painter.ForceRedraw();
    update();
}

void OxFrameWidget::SetBegin()
{
    m_controller->actionSetBegin();
}

void OxFrameWidget::SetEnd()
{
    m_controller->actionSetEnd();
}

void OxFrameWidget::ScrollValueChanged(qlonglong frame)
{
    // While playing the position runs within frames; its whole frame is
    // "already there".
    if (m_controller && frame != qlonglong(m_controller->scrollFrame()))
        m_controller->setScrollFrame(frame);
    update();
}

qint64 OxFrameWidget::TotalFrames() const
{
    OxAudioFragmentListPtr list = m_model ? m_model->GetAudioFragmentList() : OxAudioFragmentListPtr();
    // Without a document the total is 0, so frames clamped to 0..total all become 0.
    return list ? list->GetTotalNumFrames() : 0;
}

qint64 OxFrameWidget::GetPlayStartFrame(int width, qint64 pos) const
{
    // Width 0 stands for this widget's own width, converted to the device pixels the painter
    // expects.
    if (width == 0)
        width = this->width() * m_controller->OxDevicePixelRatio(nullptr);
    return m_painter.GetPlayStartFrame(width, pos);
}

qint64 OxFrameWidget::FirstFrame() const
{
    // The frame at the left edge. It is negative near the start of the audio: position 10 with the
    // caret at column 40 gives -30.
    return qint64(std::trunc(m_controller->scrollFrame() - GetPlayStartFrame(0)));
}

qint64 OxFrameWidget::FrameAt(int x) const
{
    return OxViewGeometry::FrameAtX(x, m_controller->effectiveHZoom(), FirstFrame());
}

qint64 OxFrameWidget::selectDragScrollFrame(int x) const
{
    // Counts from the position, not from the first visible frame, so the result is not the frame
    // under the pointer. The ruler's drag uses only the difference between two such values, in
    // which the constant caret column cancels out.
    return OxViewGeometry::FrameAtX(x, m_controller->effectiveHZoom(), qint64(m_controller->scrollFrame()));
}

int OxFrameWidget::InSelectAdjustArea(const QPoint& p, QMouseEvent* e) const
{
    OxViewGeometry::SelectionHitInput in;
    in.x = p.x();
    in.width = width();
    // A missing event, as from the scroll timer, counts as a move. Qt reports no button for real
    // moves, which tells them from presses and releases.
    in.move = !e || e->button() == Qt::NoButton;
    in.extendHeld = e && (e->modifiers() & m_extendModifiers);
    in.start = qint64(m_controller->selectionStart());
    in.end = qint64(m_controller->selectionEnd());
    in.hZoom = m_controller->hZoom();
    in.ratio = m_controller->OxDevicePixelRatio(nullptr);
    in.first = FirstFrame();
    in.adjustWidth = m_adjustWidth;
    return OxViewGeometry::SelectionHit(in);
}

void OxFrameWidget::extendSelection(qint64 frame)
{
    // The old edges are read before the controller changes them; comparing them with the new ones
    // shows which strips need repainting.
    const qint64 oldStart = qint64(m_controller->selectionStart());
    const qint64 oldEnd = qint64(m_controller->selectionEnd());
    m_controller->extendSelection(double(frame));
    const qint64 newStart = qint64(m_controller->selectionStart());
    const qint64 newEnd = qint64(m_controller->selectionEnd());
    // With no selection before or after, an edge is -1 and gives no usable strip, so the whole
    // view is repainted.
    if (oldStart == -1 || newStart == -1) {
        update();
        return;
    }
    const double zoom = m_controller->effectiveHZoom();
    const qint64 first = FirstFrame();
    const int extra = oldStart == oldEnd ? m_controller->playPosWidth() + 1 : 1;
    auto strip = [&](qint64 from, qint64 to) {
        const qint64 lo = std::min(from, to);
        const qint64 hi = std::max(from, to);
        const qint64 x = qint64(zoom * (lo - first));
        // Covers both end frames. For an edge moved from 100 to 110 at zoom 2 with first frame 50,
        // x is 100 and the width 2 * 11 + 1 = 23.
        const qint64 w = qint64(zoom * (hi - lo + 1)) + extra;
        // Strips beyond the view are cut to it.
        const qint64 left = std::max<qint64>(-1, x);
        // The limits are applied in 64 bits, because a strip far outside a long document's view
        // might not fit the int that QRect takes.
        const qint64 right = std::min<qint64>(width() + 1, x + w);
        if (right > left)
            update(QRect(int(left), 0, int(right - left), height()));
    };
    if (newStart != oldStart)
        strip(oldStart, newStart);
    if (newEnd != oldEnd)
        strip(oldEnd, newEnd);
}

void OxFrameWidget::selectPressEvent(QWidget* w, QMouseEvent* e)
{
    // Hit-tested before anything changes, since the code below alters the selection this test
    // depends on.
    const int a = InSelectAdjustArea(e->pos(), e);
    if (e->button() & m_selectButtons) {
        m_controller->startNewSelection();
        const qint64 total = TotalFrames();
        const qint64 f = FrameAt(e->pos().x());
        // A press away from the selection starts a new one: -1, the value for no selection, goes
        // in first, then the pressed frame as the anchor. A frame outside 0..total adds no anchor.
        if (a == OxQmlController::selectionNone) {
            m_controller->setMouseDragSelecting(OxQmlController::selectionMiddle);
            extendSelection(-1);
            if (f >= 0 && f <= total) {
                extendSelection(f);
                selectMoveEvent(w, e);
            }
        } else if (a == OxQmlController::selectionMiddle || a == OxQmlController::selectionLeftEdge ||
                   a == OxQmlController::selectionRightEdge) {
            m_controller->setMouseDragSelecting(OxQmlController::MouseDragSelType(a));
            // A grabbed selection is pulled to the nearest valid frame instead of refusing one out
            // of range. The total itself is allowed, as it is the end of the last frame.
            extendSelection(std::max<qint64>(0, std::min(f, total)));
            selectMoveEvent(w, e);
        }
    }
    m_controller->CheckSelectionChanged();
}

void OxFrameWidget::selectMoveEvent(QWidget* w, QMouseEvent* e)
{
    // Without an event the last known position is used again, for when the view moves under a
    // still mouse.
    if (e)
        m_lastMousePos = e->pos();
    const int a = InSelectAdjustArea(m_lastMousePos, e);
    const int mode = m_controller->mouseDragSelecting();
    if (mode != OxQmlController::selectionNone) {
        // Past the left or right edge the timer takes over and keeps scrolling; coming back inside
        // stops it.
        if (a == OxQmlController::selectionOutsideLeft || a == OxQmlController::selectionOutsideRight) {
            if (!m_scrollTimer.isActive())
                m_scrollTimer.start();
        } else if (m_scrollTimer.isActive()) {
            m_scrollTimer.stop();
        }
        extendSelection(std::max<qint64>(0, std::min(FrameAt(m_lastMousePos.x()), TotalFrames())));
    }
    const QCursor* cursor = nullptr;
    // The drag mode is tested before the area under the pointer, so the cursor does not flicker
    // when the pointer runs over another edge during a drag.
    if (mode == OxQmlController::selectionMiddle)
        cursor = GetWidgetCursor(cursorSelAdjustBoth);
    else if (mode == OxQmlController::selectionLeftEdge)
        cursor = GetWidgetCursor(cursorSelAdjustLeft);
    else if (mode == OxQmlController::selectionRightEdge || a == OxQmlController::selectionRightEdge)
        cursor = GetWidgetCursor(cursorSelAdjustRight);
    else if (a == OxQmlController::selectionLeftEdge)
        cursor = GetWidgetCursor(cursorSelAdjustLeft);
    else if (a == OxQmlController::selectionMiddle)
        cursor = GetWidgetCursor(cursorSelAdjustBoth);
    if (cursor)
        w->setCursor(*cursor);
    else
        SetAudioScrubCursor(w, false, false);
}

void OxFrameWidget::selectReleaseEvent(QWidget* w, QMouseEvent* e)
{
    const int mode = m_controller->mouseDragSelecting();
    if (mode != OxQmlController::selectionNone && mode != OxQmlController::selectionDragScrollFrames &&
        (e->button() & m_selectButtons)) {
        // The release point first, so that the recorded step holds it.
        const qint64 f = FrameAt(e->pos().x());
        if (f >= 0 && f <= TotalFrames())
            extendSelection(f);
        m_controller->endNewSelection(tr("Mouse selection"));
    }
    // Cleared before the move call below, which then only updates the cursor and no longer extends
    // the selection the step has recorded.
    m_controller->setMouseDragSelecting(OxQmlController::selectionNone);
    selectMoveEvent(w, e);
    // Needed here because selectMoveEvent leaves the timer alone once the drag mode is none.
    m_scrollTimer.stop();
}

// One timer tick, every 100 ms, moves the position by 5 frames, about 50 a second, and stops at
// the ends: from 4998 of 5000 it goes to 5000, from 3 to 0.
void OxFrameWidget::scrollUpdate()
{
    if (!m_controller || m_controller->mouseDragSelecting() == OxQmlController::selectionNone)
        return;
    const int a = InSelectAdjustArea(m_lastMousePos, nullptr);
    const qint64 pos = qint64(m_controller->scrollFrame());
    const qint64 total = TotalFrames();
    qint64 target;
    if (a == OxQmlController::selectionOutsideRight) {
        if (pos >= total)
            return;
        target = std::min(pos + 5, total);
    } else if (a == OxQmlController::selectionOutsideLeft) {
        if (pos < 1)
            return;
        target = std::max<qint64>(pos - 5, 0);
    } else {
        return;
    }
    m_controller->setScrollFrame(double(target));
    // The scroll has put another frame under the still pointer, so the selection is extended to
    // it.
    extendSelection(std::max<qint64>(0, std::min(FrameAt(m_lastMousePos.x()), total)));
}

void OxFrameWidget::PlayPositionChangedSelect()
{
    // Playback scrolls the view, so a selection drag must follow even if the mouse does not move.
    const int mode = m_controller->mouseDragSelecting();
    if (mode != OxQmlController::selectionNone && mode != OxQmlController::selectionDragScrollFrames)
        selectMoveEvent(this, nullptr);
}

// Returns true if the event is dealt with here and false if the caller should treat it as
// selecting. Press, double click and plain move share this path, told apart by the two flags.
bool OxFrameWidget::selectTrackPressEvent(QMouseEvent* e, bool press, bool doubleClick)
{
    if (e)
        m_lastMousePos = e->pos();
    const QPoint p = m_lastMousePos;
    const int mode = m_controller->mouseDragSelecting();
    // A running selection drag is declined, so that crossing the caret or track band does not
    // interrupt it.
    if (mode != OxQmlController::selectionNone) {
        if (mode != OxQmlController::selectionDragScrollFrames || !e)
            return mode == OxQmlController::selectionDragScrollFrames;
    } else if (!e) {
        return true;
    }
    // A scroll drag begun in the caret band goes on when the pointer leaves the band, hence the
    // test of the mode besides the height.
    if (p.y() < m_caretBandY || mode == OxQmlController::selectionDragScrollFrames) {
        if (press) {
            m_controller->setMouseDragSelecting(OxQmlController::selectionDragScrollFrames);
            if (m_rulerWidget)
                m_rulerWidget->framesScrollPressEvent(this, e);
        } else if (m_rulerWidget) {
            // Plain hovering comes here too. The ruler ignores it, as its own drag state is set
            // only by a press.
            m_rulerWidget->framesScrollMoveEvent(this, e);
        }
        SetAudioScrubCursor(nullptr, false, false);
        return true;
    }
    if (p.y() < height() - m_painter.trackInfoHeight())
        return false;
    if (!press && !doubleClick) {
        setCursor(Qt::ArrowCursor);
        return true;
    }
    OxFilePropertiesPtr tracks = m_model ? m_model->GetFileProperties() : OxFilePropertiesPtr();
    if (!tracks)
        return true;
    const int r = m_controller->OxDevicePixelRatio(nullptr);
    const qint64 first = qint64(std::trunc(m_controller->scrollFrame() - GetPlayStartFrame(width() * r)));
    const qint64 total = TotalFrames();
    const int zoom = m_controller->hZoom();
    for (const OxTagPropertyPtr& track : tracks->GetTrackList()) {
        if (!track)
            continue;
        const qint64 start = track->startFrame();
        // A track open to the end of the audio ends at the last frame.
        const qint64 end = track->endFrame() == OxTrackEndOfAudio ? total : track->endFrame();
        if (end <= first)
            continue;
        // The zoom is in device pixels, so dividing by the ratio gives the mouse's logical ones: a
        // track starting 100 frames into the view at zoom 4 and ratio 2 begins at x 200.
        const qint64 xs = (start - first) * zoom / r;
        const qint64 xe = (end - first) * zoom / r;
        // Ending the search here relies on the tracks being listed in order of their start.
        if (xs > width())
            break;
        if (p.x() < xs || p.x() > xe)
            continue;
        // A press selects the track's whole range as one recorded step; a double click opens its
        // dialog. Qt sends a press before the double click, so the track is already selected by
        // then.
        if (press) {
            m_controller->startNewSelection();
            m_controller->setSelectionStart(double(start));
            m_controller->setSelectionEnd(double(end));
            m_controller->endNewSelection(tr("Select track"));
        } else {
            EditTrack(track.get(), tracks.get());
        }
        break;
    }
    return true;
}

void OxFrameWidget::EditTrack(OxTagProperty* track, OxFileProperties* tracks)
{
    OxAudioFragmentListPtr list = m_model->GetAudioFragmentList();
    QUndoStack* stack = m_model->m_pUndoStack;
    OxTrackProperties dialog(m_controller, track, tracks, stack, m_controller->useAutoTrackNum(),
                             OxAudioType_Factory(list->GetRepackInfoPtrList()), this);
    dialog.setWindowTitle(tr("Edit Track Information"));
    if (dialog.exec() != QDialog::Accepted || dialog.trackInfoFrame() == -1)
        return;
    // No command means there is nothing to record. Otherwise the stack takes ownership, and push
    // itself runs the command's redo.
    if (OxTrackInfoUndo* command = tracks->ModifyTrack(dialog.trackInfoFrame(), dialog.m_trackInfo))
        stack->push(command);
}

void OxFrameWidget::SetAudioScrubCursor(QWidget* w, bool scrubArea, bool dragging)
{
    if (!w)
        w = this;
    // For the frame view itself the two flags passed in are replaced by values worked out from the
    // drag mode and the last mouse position, which callers must therefore have stored first.
    if (w == this) {
        dragging = m_controller && m_controller->mouseDragSelecting() == OxQmlController::selectionDragScrollFrames;
        if (m_lastMousePos.y() >= m_caretBandY && !dragging) {
            setCursor(Qt::ArrowCursor);
            return;
        }
        scrubArea = true;
    }
    if (m_controller && m_controller->isPlaying()) {
        w->setCursor(*GetWidgetCursor(!scrubArea ? cursorArrowScrub : dragging ? cursorClosedHandScrub
                                                                               : cursorHandScrub));
        return;
    }
    w->setCursor(!scrubArea ? Qt::ArrowCursor : dragging ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
}

void OxFrameWidget::mousePressEvent(QMouseEvent* event)
{
    if (m_controller && !selectTrackPressEvent(event, true, false))
        selectPressEvent(this, event);
    QWidget::mousePressEvent(event);
}

void OxFrameWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (m_controller && !selectTrackPressEvent(event, false, false))
        selectMoveEvent(this, event);
    QWidget::mouseMoveEvent(event);
}

void OxFrameWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_controller) {
        selectReleaseEvent(this, event);
        m_controller->setMouseDragSelecting(OxQmlController::selectionNone);
        // The ruler keeps a drag state of its own, which must end together with the one in the
        // controller.
        if (m_rulerWidget)
            m_rulerWidget->framesScrollReleaseEvent(this, event);
    }
    QWidget::mouseReleaseEvent(event);
}

void OxFrameWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base class is left out on purpose of behaviour: its default handler calls
    // mousePressEvent, which would handle the double click as another press.
    if (m_controller)
        selectTrackPressEvent(event, false, true);
}

void OxFrameWidget::RefreshCursorForKey(QKeyEvent* event)
{
    if (m_controller) {
        // Stands in for a mouse move at the current pointer with the key event's modifiers, so
        // that pressing or releasing the extend key changes the cursor without moving the mouse.
        QMouseEvent move(QEvent::MouseMove, mapFromGlobal(QCursor::pos()), Qt::NoButton, Qt::NoButton,
                         event->modifiers());
        if (!selectTrackPressEvent(&move, false, false))
            selectMoveEvent(this, &move);
    }
    // Leaves the key unhandled, so that it still reaches the parent widget.
    event->ignore();
}

void OxFrameWidget::keyPressEvent(QKeyEvent* event)
{
    RefreshCursorForKey(event);
}

void OxFrameWidget::keyReleaseEvent(QKeyEvent* event)
{
    RefreshCursorForKey(event);
}

void OxFrameWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_painter.paintFrames(painter);
}

void OxFrameWidget::resizeEvent(QResizeEvent* event)
{
    // The mouse code tests against this copy of the band height, taken over from the painter on
    // each resize.
    m_caretBandY = m_painter.caretBandHeight();
    QWidget::resizeEvent(event);
}
