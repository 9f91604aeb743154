// OxFrameWidget: the editor's main view of the document, one bar per frame
// (drawn by its OxFramePainter), and the mouse on it.
//
// Three zones from top to bottom: the caret band, where a drag grabs the
// document and scrolls it like the caret ruler above; the bar area, where
// a press and drag select frames (grabbing a selection end within 4 logical
// pixels, growing the selection with the extend modifier, scrolling by
// itself while the pointer is left or right of the view); and the track
// band, where a click selects a track and a double click edits its tags. A
// whole drag is one undoable selection change, bracketed by the
// controller's startNewSelection and endNewSelection.
//
// The view also owns the six cursors that the overview map and the rulers
// show, and chooses them for each (SetAudioScrubCursor). Positions are
// mapped through the controller's effectiveHZoom (logical pixels per frame),
// so a column is hZoom device pixels at any scale. UI thread only.
#pragma once

#include "OxDocumentView.h"
#include "OxEngineTypes.h"
#include "OxFramePainter.h"

#include <QCursor>
#include <QPoint>
#include <QTimer>

class OxFileProperties;
class OxFrameEditForm;
class OxFrameRulerView;
class OxTagProperty;

class OxFrameWidget : public OxDocumentView
{
    Q_OBJECT

public:
    enum WidgetCursorType {
        cursorSelAdjustBoth = 0,
        cursorSelAdjustLeft = 1,
        cursorSelAdjustRight = 2,
        cursorArrowScrub = 3,
        cursorHandScrub = 4,
        cursorClosedHandScrub = 5
    };

    explicit OxFrameWidget(QWidget* parent = nullptr);
    ~OxFrameWidget() override;

    // The caret ruler, whose drag the caret band shares.
    void SetRulerWidget(OxFrameRulerView* ruler) { m_rulerWidget = ruler; }
    void SetFrameForm(OxFrameEditForm* form) { m_frameForm = form; }
    // Starts the view over for a new document (the list itself is read
    // through the model): position 0, no selection, no drag, bars redrawn.
    void SetAudioFragmentList(OxAudioFragmentListPtr list);

    // The caret column in a view width device pixels wide (0: this view's
    // width), as the painter computes it.
    qint64 GetPlayStartFrame(int width, qint64 pos = -1) const;
    // The frame under a logical x counted from the position rather than
    // from the view's left edge; the caret ruler's drag uses it.
    qint64 selectDragScrollFrame(int x) const;
    // Lets a selection drag follow a position that moves under a still
    // pointer (playback, wheel).
    void PlayPositionChangedSelect();

    // The cursor of one of the six kinds; null for another value.
    const QCursor* GetWidgetCursor(int type) const;
    // Chooses w's cursor (null: this view): the hand or closed hand over a
    // scrub area, their scrub variants while playing, the arrow or the
    // arrow-scrub variant elsewhere. For this view the flags are taken from
    // the pointer and the drag.
    virtual void SetAudioScrubCursor(QWidget* w, bool scrubArea, bool dragging);

    // The bar-area gestures; w is the widget that received the event, e may
    // be null for a move under a still pointer.
    virtual void selectPressEvent(QWidget* w, QMouseEvent* e);
    virtual void selectMoveEvent(QWidget* w, QMouseEvent* e);
    virtual void selectReleaseEvent(QWidget* w, QMouseEvent* e);

    OxFramePainter& framePainter() { return m_painter; }

    // The editing form passes its key events on, since this view takes no
    // focus there: pressing or releasing the extend modifier changes the
    // cursor at once. The event is left ignored for the form and window.
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

    // A cursor image of 22 x 22 logical pixels (a @2x resource) with its hot
    // spot in logical pixels. X11 shows a cursor's pixels and hot spot as
    // they are, whatever the pixmap's device pixel ratio, so the image is
    // scaled to ratio device pixels per logical pixel first.
    static QCursor MakeCursor(const QString& resource, QPoint hotSpot, qreal ratio);

public slots:
    // The position to frame (unless it is there already, also within a
    // frame while playing) and a repaint.
    void ScrollValueChanged(qlonglong frame);
    void SetBegin();
    void SetEnd();
    // The bars are redrawn at the next paint.
    void CalcViews();
    // One tick of the automatic scrolling while a drag is left or right of
    // the view.
    void scrollUpdate();

signals:
    void RaiseCalcViews();

protected:
    // A new controller also sets the track label's size from its density.
    void ControllerSet(OxQmlController* previous) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The drag mode the pointer at p would start or shows (see
    // OxViewGeometry::SelectionHit); e null or without button: a move.
    int InSelectAdjustArea(const QPoint& p, QMouseEvent* e) const;
    // The frame at column 0 of the view.
    qint64 FirstFrame() const;
    // The frame under a logical x.
    qint64 FrameAt(int x) const;
    qint64 TotalFrames() const;
    // The controller's extendSelection, repainting only the strips between
    // the old and the new ends.
    void extendSelection(qint64 frame);
    // The caret band, the track band or neither (false: the selection
    // handlers go on).
    bool selectTrackPressEvent(QMouseEvent* e, bool press, bool doubleClick);
    // The track dialog over track (a double click in the track band); an
    // accepted change of the track shown last is one undo step.
    void EditTrack(OxTagProperty* track, OxFileProperties* tracks);
    // The key's modifiers as a move at the pointer, so that the cursor
    // follows the extend modifier at once.
    void RefreshCursorForKey(QKeyEvent* event);

    OxFramePainter m_painter;
    Qt::MouseButtons m_selectButtons = Qt::LeftButton;
    Qt::KeyboardModifiers m_extendModifiers = Qt::ControlModifier;
    int m_caretBandY = 0;
    OxFrameRulerView* m_rulerWidget = nullptr;
    int m_adjustWidth = 4;
    QCursor m_cursors[6];
    QTimer m_scrollTimer;
    QPoint m_lastMousePos;
    OxFrameEditForm* m_frameForm = nullptr;
};
