/*
 * Draws the overview in two stages: a level picture kept as a pixmap, then the parts that can
 * change with each paint on top of it. paintFrames has DrawFramesPixmap renew the picture if
 * needed, scales it, and then adds the track band, selection, shading and position mark in that
 * order. The frame painter supplies bars and tracks, so nothing is drawn until one is set.
 * MapScrollPoint works the other way, from a point to a frame, with the width stored by the last
 * paint.
 */
#include "OxFrameMapPainter.h"

#include "OxAudioFragmentList.h"
#include "OxFramePainter.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxViewGeometry.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

// Levels run from 0 to 254: one pixel row each.
constexpr int kPictureHeight = 255;

// The larger side of the widest screen (the first of equal ones).
int LargestScreenSide()
{
    QScreen* widest = nullptr;
    for (QScreen* screen : QGuiApplication::screens())
        if (!widest || screen->geometry().width() > widest->geometry().width())
            widest = screen;
    return widest ? std::max(widest->geometry().width(), widest->geometry().height()) : 0;
}

} // namespace

// Holds references to the owner's pointers, not copies, so a model or controller set later is seen
// here; both pointers must outlive this object.
OxFrameMapPainter::OxFrameMapPainter(OxQmlModel*& model, OxQmlController*& controller)
    : m_model(model)
    , m_controller(controller)
{
}

OxFrameMapPainter::~OxFrameMapPainter() = default;

void OxFrameMapPainter::CalcViews()
{
    m_recalc = true;
    m_trackBandHeight = OxQmlController::Code_Dp(15);
}

void OxFrameMapPainter::DrawFramesPixmap(QPainter& painter, bool force)
{
    if (!force && !m_recalc && !m_mapPixmap.isNull())
        return;
    OxAudioFragmentListPtr list = m_model->GetAudioFragmentList();
    const qint64 total = list ? list->GetTotalNumFrames() : 0;
    const int r = m_controller->OxDevicePixelRatio(&painter);
    const double s = OxQmlController::OxScreenDevicePixelRatio(m_controller);
    m_framesPerColumn = OxViewGeometry::FramesPerColumn(total, LargestScreenSide(), s, r);
    m_pixmapWidth = int(total / m_framesPerColumn);
    // Too few frames for one column: m_recalc keeps its value, so a pending rebuild is tried again
    // at the next paint.
    if (m_pixmapWidth == 0)
        return;
    m_pixmapHeight = kPictureHeight;
    if (m_mapPixmap.width() != m_pixmapWidth || m_mapPixmap.height() != m_pixmapHeight)
        m_mapPixmap = QPixmap(m_pixmapWidth, m_pixmapHeight);
    QPainter picture(&m_mapPixmap);
    picture.setCompositionMode(QPainter::CompositionMode_Source);
    m_framePainter->paintBaseFrames(picture, painter.window().width(), m_framesPerColumn);
    m_recalc = false;
}

void OxFrameMapPainter::paintFrames(QPainter& p)
{
    if (!m_model || !m_controller || !m_framePainter)
        return;
    const int r = m_controller->OxDevicePixelRatio(&p);
    const double s = OxQmlController::OxScreenDevicePixelRatio(m_controller);
    const int H = p.device()->height() * r;
    const int W = p.device()->width() * r;
    m_mapHeight = H;
    m_mapWidth = W;
    p.setViewport(0, 0, p.device()->width(), p.device()->height());
    p.setWindow(0, 0, int(W * s), int(H * s));
    OxAudioFragmentListPtr list = m_model->GetAudioFragmentList();
    const qint64 total = list ? list->GetTotalNumFrames() : 0;
    p.setPen(Qt::NoPen);
    if (total <= 0) {
        p.fillRect(QRect(0, 0, W, H), m_controller->darkModeColor(QColor(Qt::white).darker(150)));
        return;
    }

    DrawFramesPixmap(p, false);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const QColor background = QColor(Qt::white).darker(200);
    p.fillRect(QRect(QPoint(0, 0), QPoint(W - 2, H - 1)),
               m_controller->isDarkMode() ? background.darker(200) : background);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The track band takes at most a quarter of the height: at H = 50 the cap is 13 pixels.
    const double band = std::min(std::ceil(0.25 * H), m_trackBandHeight * s);
    const int L = int(H - band);
    // The picture is shrunk to fit but not stretched: a narrower one keeps its own width.
    const int tw = m_pixmapWidth < W ? m_pixmapWidth : W - 1;
    const int ceiling = int(m_controller->ceiling());
    const int floor = int(m_controller->floor());
    // Level 0 lies at the picture's bottom, so the crop counts from there: ceiling 200 and floor
    // 50 take 150 rows starting at row 55.
    if (m_pixmapWidth > 0)
        p.drawPixmap(QRect(0, 0, tw, L), m_mapPixmap,
                     QRect(0, kPictureHeight - ceiling, m_pixmapWidth, ceiling - floor));

    // The track band counts frames across the map.
    p.setWindow(0, 0, int(std::max<qint64>(W + 1, total) * s), int(H * s));
    // Zoom 0 selects overview mode, where x is a frame number; the window goes back to pixels
    // afterwards.
    m_framePainter->PaintTrackInfo(p, 0, 0, H - L, tw, 0);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setWindow(0, 0, int(W * s), int(H * s));

    // The window the frame view shows, estimated with the map's width.
    const qint64 pos = qint64(m_controller->scrollFrame());
    const qint64 caret = m_framePainter->GetPlayStartFrame(W);
    const qint64 n = m_framePainter->GetMaxDisplayFrames(W);
    // Empty columns before the first frame and after the last are taken off the visible width.
    // With total 1000, n 100 and caret 50, pos 980 gives first 930 and trail 30, so the view ends
    // at frame 1000.
    const qint64 lead = std::max<qint64>(0, caret - pos);
    const qint64 trail = std::max<qint64>(0, pos - (total + caret) + n);
    const qint64 first = std::max<qint64>(0, pos - caret);
    const double k = double(tw) / total;

    p.setPen(Qt::NoPen);
    p.setBrush(m_framePainter->selectionColor());
    const double start = m_controller->selectionStart();
    const double end = m_controller->selectionEnd();
    const int x = int(start * k);
    // Both ends of the selection count: frames 10 to 19 at k = 0.5 cover pixels 5 to 9.
    p.drawRect(QRect(QPoint(x, 0), QPoint(x + int((end - start + 1) * k) - 1, L - 1)));

    p.setBrush(m_framePainter->mapShadeColor());
    p.setPen(QPen(m_framePainter->mapFrameColor(), int(s * r)));
    const int a = int(first * k - 1.0);
    if (a >= 0)
        p.drawRect(QRect(QPoint(0, r / 2), QPoint(a - 1, L - r + r / 2 - 1)));
    const int b = int((n + first - (lead + trail)) * k + 1.0);
    if (b <= tw)
        p.drawRect(QRect(QPoint(b, r / 2), QPoint(tw - 1, L - r + r / 2 - 1)));

    p.setPen(Qt::NoPen);
    p.fillRect(int(k * pos), 0, 2 * r, L, Qt::red);
}

void OxFrameMapPainter::MapScrollPoint(int x)
{
    // Before the first paint there is no map width to convert with, so the call does nothing.
    if (!m_model || !m_controller || m_mapWidth == 0)
        return;
    OxAudioFragmentListPtr list = m_model->GetAudioFragmentList();
    const qint64 total = list ? list->GetTotalNumFrames() : 0;
    if (total <= 0)
        return;
    const qint64 frame = OxViewGeometry::MapPointToFrame(x, total, m_mapWidth, m_controller->OxDevicePixelRatio(nullptr),
                                                         OxQmlController::OxScreenDevicePixelRatio(m_controller));
    m_controller->scrubSetFramesScrollPosition(double(frame), false, false);
}
