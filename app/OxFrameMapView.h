// OxFrameMapView: the overview map widget under the frame view (see
// OxFrameMapPainter). Clicking or dragging on it moves the position to the
// point under the pointer, scrubbing while playing. UI thread only.
#pragma once

#include "OxDocumentView.h"
#include "OxFrameMapPainter.h"

class OxFrameEditForm;
class OxFrameWidget;
class OxFrameMapView : public OxDocumentView
{
    Q_OBJECT

public:
    explicit OxFrameMapView(QWidget* parent = nullptr);
    ~OxFrameMapView() override;

    // The frame view, whose painter draws the bars and tracks and which
    // chooses this widget's cursor.
    void SetFrameWidget(OxFrameWidget* frameWidget);
    void SetFrameForm(OxFrameEditForm* form) { m_frameForm = form; }
    // The cursor for the play state, through the frame view.
    void SetAudioScrubCursor();
    // Moves the position to the frame under a logical x.
    void MapScrollPoint(int x);

    OxFrameMapPainter& mapPainter() { return m_mapPainter; }

public slots:
    // Repaints.
    void ScrollValueChanged(qlonglong value);
    // Rebuilds the level picture at the next paint.
    void CalcViews();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    OxFrameWidget* m_frameWidget = nullptr;
    OxFrameEditForm* m_frameForm = nullptr;
    bool m_mouseDown = false;
    OxFrameMapPainter m_mapPainter;
};
