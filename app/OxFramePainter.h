// OxFramePainter: draws the frame view: one bar per frame, its height the
// frame's level between the floor and the ceiling of the vertical range,
// with the caret band and caret, the selection, and the band of track shapes
// at the bottom.
//
// The bars are kept in an off-screen picture: a move by whole frames
// scrolls it and draws only the uncovered columns, a sub-frame move only
// shifts the copy, and an unchanged position only copies. Whatever else
// changes the bars' look (an edit, the vertical range, display options)
// must call ForceRedraw. The same bar routine draws the overview map's
// picture (paintBaseFrames with framesPerColumn > 0) and the track routine
// its track band (PaintTrackInfo with zoom 0); the frame-to-column mapping
// (GetPlayStartFrame) is shared with the rulers and the mouse handling.
//
// All drawing is in device pixels. The painter is no widget: the frame view
// owns it and hands it the model and controller by reference, so later
// changes of the view's pointers are seen. UI thread only.
#pragma once

#include <QColor>
#include <QPixmap>

#include <limits>

class OxQmlController;
class OxQmlModel;
class QPainter;
class QRect;
class QSize;

class OxFramePainter
{
public:
    OxFramePainter(OxQmlModel*& model, OxQmlController*& controller);
    virtual ~OxFramePainter();
    OxFramePainter(const OxFramePainter&) = delete;
    OxFramePainter& operator=(const OxFramePainter&) = delete;

    // Columns a width of device pixels shows at the current zoom, rounded up.
    qint64 GetMaxDisplayFrames(int width) const;
    // The caret column: where frame pos (-1: the position) is drawn in a
    // view width device pixels wide. The frame at column 0 is pos minus it.
    qint64 GetPlayStartFrame(int width, qint64 pos = -1) const;

    // Paints the whole frame view onto a widget's painter.
    virtual void paintFrames(QPainter& painter);
    // Brings the bar picture up to date for the widget painted by painter.
    void DrawFramesPixmap(QPainter& painter, bool redrawAll, int scrollBy);
    // Draws bars into the painter's device, within its clip: the frame view
    // (framesPerColumn 0, width the view's device width) or the overview
    // (framesPerColumn frames averaged per one-pixel column, full scale 255).
    void paintBaseFrames(QPainter& painter, int width, int framesPerColumn);
    // Selection, caret band and caret, over the bars.
    void paintPlayPosCaretAndHighlight(QPainter& painter);
    // The track band, bandHeight device pixels at the bottom: tracks from
    // firstFrame on, shifted by offset frames, zoom device pixels per frame;
    // zoom 0 draws the overview's band, whose painter window counts frames.
    void PaintTrackInfo(QPainter& painter, qint64 offset, qint64 firstFrame, int bandHeight, int width, int zoom);

    // The light palette; dark mode is applied when drawing.
    void InitColors();
    // The track label's pixel size (0: a default from the screen density)
    // and the band height that follows from it.
    void setTrackFontSize(double size);

    // The next paint redraws every bar.
    void ForceRedraw() { m_lastFirstFrame = kNoPicture; }
    int caretBandHeight() const { return m_caretBandHeight; }
    void setCaretBandHeight(int height) { m_caretBandHeight = height; }
    // Logical pixels.
    int trackInfoHeight() const { return m_trackInfoHeight; }
    QColor selectionColor() const { return m_selectionColor; }
    QColor mapShadeColor() const { return m_mapShadeColor; }
    QColor mapFrameColor() const { return m_mapFrameColor; }

    // Each of red, green and blue of over at its alpha on top of under; opaque.
    static QColor AlphaBlend(const QColor& over, const QColor& under);

private:
    // No first frame: the picture must be drawn anew. Any frame index,
    // negative ones included, is a valid first frame.
    static constexpr qint64 kNoPicture = std::numeric_limits<qint64>::min();

    // The size in device pixels of the widget painter paints on.
    QSize ViewSize(QPainter& painter) const;
    qint64 TotalFrames() const;
    QColor DarkModeColor(const QColor& color) const;
    // The empty view: no document or no frames.
    void FillEmpty(QPainter& painter, const QRect& rect) const;

    OxQmlModel*& m_model;
    OxQmlController*& m_controller;
    int m_trackInfoHeight = 24;
    int m_caretBandHeight = 0;
    QPixmap m_framesPixmap;
    int m_pixmapHZoom = -1;
    qint64 m_lastFirstFrame = kNoPicture;
    double m_trackFontSize = -1.0;

    QColor m_outsideColor;
    QColor m_caretColor;
    QColor m_caretPenColor;
    QColor m_bandColor;
    QColor m_frameColor;
    QColor m_editFrameColor;
    QColor m_backColor;
    QColor m_editBackColor;
    QColor m_silencedBackColor;
    QColor m_badFrameBackColor;
    QColor m_pointColor;
    QColor m_trackTextColor;
    QColor m_trackColor;
    QColor m_selectionColor;
    QColor m_mapShadeColor;
    QColor m_mapFrameColor;
};
