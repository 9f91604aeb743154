// OxFrameRulerView: a time ruler widget, the caret ruler above the frame
// view or the map ruler under the overview map (see OxRulerPainter).
//
// The mouse moves the position: dragging the caret ruler grabs the
// document and pulls it along, so that the frame grabbed stays under the
// pointer (scrubbing while playing); pressing or dragging the map ruler
// jumps to the point under the pointer, as the overview map does. The
// frame view uses the same drag for its caret band. The ruler reads the
// document through the model; UI thread only.
#pragma once

#include "OxDocumentView.h"
#include "OxEngineTypes.h"
#include "OxRulerPainter.h"

class OxFrameEditForm;
class OxFrameWidget;
class OxFrameRulerView : public OxDocumentView
{
    Q_OBJECT

public:
    explicit OxFrameRulerView(QWidget* parent = nullptr);
    ~OxFrameRulerView() override;

    // The frame view, whose painter gives the caret column and which
    // chooses this widget's cursors.
    void SetFrameWidget(OxFrameWidget* frameWidget);
    // The editing form, through whose overview map the map ruler jumps.
    void SetFrameForm(OxFrameEditForm* form) { m_frameForm = form; }
    // Nothing: the ruler reads the document through the model.
    void SetAudioFragmentList(OxAudioFragmentListPtr list);
    void SetGridAtTop(bool atTop);
    void SetZoomedOut(bool zoomedOut);
    // Drag scrolling (the caret ruler) or jumps (the map ruler).
    void SetAllowDragScroll(bool allow);
    // Labels factor times as high as the default font's; the widget's
    // minimum height follows.
    void SetFontSize(double factor);
    // The cursor for the play state, through the frame view.
    void SetAudioScrubCursor();

    // The drag, for this ruler's own events and for the frame view's caret
    // band (w is the widget that received the event).
    void framesScrollPressEvent(QWidget* w, QMouseEvent* e);
    void framesScrollMoveEvent(QWidget* w, QMouseEvent* e);
    void framesScrollReleaseEvent(QWidget* w, QMouseEvent* e);

    OxRulerPainter& rulerPainter() { return m_rulerPainter; }

public slots:
    void SetHZoom(int zoom);
    void CalcViews();

protected:
    // Follows the new controller's zoom and recalculation signals only.
    void ControllerSet(OxQmlController* previous) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum DragState { DragNone = 0, DragScroll = 1, DragMapJump = 2 };

    OxRulerPainter m_rulerPainter;
    bool m_zoomedOut = false;
    bool m_allowDragScroll = false;
    int m_dragState = DragNone;
    qint64 m_dragStartFrame = 0;
    OxFrameWidget* m_frameWidget = nullptr;
    OxFrameEditForm* m_frameForm = nullptr;
};
