// OxFrameMapView: the overview map widget under the frame view (see
// OxFrameMapPainter). Clicking or dragging on it moves the position to the
// point under the pointer, scrubbing while playing. UI thread only.
#pragma once

#include "OxFrameMapPainter.h"

#include <QWidget>

class OxFrameEditForm;
class OxFrameWidget;
class OxQmlController;
class OxQmlModel;

class OxFrameMapView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(OxQmlModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(OxQmlController* controller READ controller WRITE setController NOTIFY controllerChanged)

public:
    explicit OxFrameMapView(QWidget* parent = nullptr);
    ~OxFrameMapView() override;

    OxQmlModel* model() const { return m_model; }
    void setModel(OxQmlModel* model);
    OxQmlController* controller() const { return m_controller; }
    void setController(OxQmlController* controller);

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

signals:
    void modelChanged(OxQmlModel* model);
    void controllerChanged(OxQmlController* controller);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    OxQmlModel* m_model = nullptr;
    OxQmlController* m_controller = nullptr;
    OxFrameWidget* m_frameWidget = nullptr;
    OxFrameEditForm* m_frameForm = nullptr;
    bool m_mouseDown = false;
    OxFrameMapPainter m_mapPainter;
};
