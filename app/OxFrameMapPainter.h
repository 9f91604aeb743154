// OxFrameMapPainter: draws the overview map: the whole document's levels
// averaged into columns and cropped to the frame view's vertical range, the
// tracks along the bottom, the selection, the part the frame view shows
// (framed, the rest shaded) and a red mark at the position.
//
// The level picture costs one pass over all frames; it is rebuilt only
// after CalcViews (a document change) and otherwise only scaled to the map,
// since its width follows the largest screen, not the map. The bars and the
// track band come from the frame view's OxFramePainter in overview mode.
// All drawing is in device pixels. UI thread only.
#pragma once

#include <QPixmap>

class OxFramePainter;
class OxQmlController;
class OxQmlModel;
class QPainter;

class OxFrameMapPainter
{
public:
    OxFrameMapPainter(OxQmlModel*& model, OxQmlController*& controller);
    virtual ~OxFrameMapPainter();
    OxFrameMapPainter(const OxFrameMapPainter&) = delete;
    OxFrameMapPainter& operator=(const OxFrameMapPainter&) = delete;

    void setFramePainter(OxFramePainter* painter) { m_framePainter = painter; }
    // The picture is rebuilt at the next paint; the track band's height is
    // taken anew from the screen density.
    void CalcViews();
    // Rebuilds the level picture when asked to (force), after CalcViews or
    // when there is none.
    void DrawFramesPixmap(QPainter& painter, bool force);
    virtual void paintFrames(QPainter& painter);
    // Moves the position (scrubbing while playing) to the frame under a
    // logical x of the map.
    void MapScrollPoint(int x);

    int framesPerColumn() const { return m_framesPerColumn; }
    int pixmapWidth() const { return m_pixmapWidth; }

private:
    OxQmlModel*& m_model;
    OxQmlController*& m_controller;
    OxFramePainter* m_framePainter = nullptr;
    int m_mapHeight = 0;
    int m_mapWidth = 0;
    double m_trackBandHeight = 0;
    bool m_recalc = false;
    int m_pixmapHeight = 0;
    int m_framesPerColumn = 1;
    int m_pixmapWidth = 0;
    QPixmap m_mapPixmap;
};
