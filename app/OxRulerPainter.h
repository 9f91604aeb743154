// OxRulerPainter: draws a time ruler: a gradient background, labels in
// hours, minutes, seconds and hundredths, and ticks between them.
//
// The caret ruler sits above the frame view at its zoom, with the tick of
// the position's time under the middle of the caret; the map ruler
// ("zoomed out") spans the whole document under the overview map, with its
// ticks hanging from the top. The step is chosen from a fixed table so that
// labels never crowd, and kept until something that changes it (zoom,
// recalculation, the ruler's own settings, for the map ruler its width)
// asks for a new choice. All drawing is in device pixels. UI thread only.
#pragma once

#include "OxViewGeometry.h"

#include <QRect>

class OxFramePainter;
class OxQmlController;
class OxQmlModel;
class QFont;
class QPainter;

class OxRulerPainter
{
public:
    OxRulerPainter(OxQmlModel*& model, OxQmlController*& controller);
    virtual ~OxRulerPainter();
    OxRulerPainter(const OxRulerPainter&) = delete;
    OxRulerPainter& operator=(const OxRulerPainter&) = delete;

    // The frame view's painter, for the caret column.
    void setFramePainter(OxFramePainter* painter) { m_framePainter = painter; }
    void setGridAtTop(bool atTop);
    void setZoomedOut(bool zoomedOut);
    // Label pixel size before the pixel ratios; 0 or less: a default from
    // the screen density.
    void setFontSize(double size) { m_fontSize = size; }
    // The next paint chooses the step again.
    void setRecalc() { m_recalc = true; }

    // Chooses the step for the painter's widget; nothing to draw without a
    // document, zoom or sample rate.
    void CalcRulerTimeRects(QPainter* painter, bool);
    virtual void paintFrames(QPainter& painter);

    // The chosen step (subdivisions 0: none).
    const OxViewGeometry::RulerStep& step() const { return m_step; }

private:
    QFont LabelFont(int ratio, double screenRatio) const;
    // The label of a tick: "0" at the document's start, else the time cut
    // to the step's form.
    QString Label(qint64 ms, bool start) const;

    OxQmlModel*& m_model;
    OxQmlController*& m_controller;
    OxFramePainter* m_framePainter = nullptr;
    bool m_recalc = true;
    OxViewGeometry::RulerStep m_step;
    bool m_zoomedOut = false;
    double m_pxPerFrame = 0;
    int m_labelGap = 0;
    int m_labelHeight = 0;
    bool m_gridAtTop = false;
    double m_fontSize = 0;
    QRect m_labelRect;
};
