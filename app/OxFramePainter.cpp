/*
 * Paints the level bars, caret, selection and track band of the frame view, and lends its bars and
 * tracks to the overview map. paintFrames keeps the bars in a pixmap that it scrolls by whole
 * frames, so that a small move costs only the newly exposed columns; caret, selection and tracks
 * go straight onto the widget over it. m_lastFirstFrame links one paint to the next, as the scroll
 * distance is measured from it. InitColors and setTrackFontSize supply the colours and the band
 * height that painting reads. A zoom of 0, or a positive framesPerColumn, selects the overview
 * mode.
 */
#include "OxFramePainter.h"

#include "OxAudioFragmentList.h"
#include "OxFileProperties.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxTagProperty.h"
#include "OxViewGeometry.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace {

// Level markers of the fragment list: a frame made silent, a frame the
// frame table marks unusable, a fragment without frame table (generated
// silence). All draw as level 0.
constexpr quint16 kSilencedFrame = 0xFFFF;
constexpr quint16 kUnusableFrame = 0xFFFE;
constexpr quint16 kNoFrameTable = 0xFFFD;

const QString kTrackFont = QStringLiteral("Helvetica");

QColor WithAlpha(QColor color, double alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// A bar's height in pixels of a bar area area high.
int BarHeight(double value, double floor, double ceiling, int area)
{
    // Maps floor to 0 and ceiling to the full area, and cuts off levels outside that range. With
    // floor 50, ceiling 250 and an area of 400, level 100 gives 50 * 400 / 200 = 100 pixels. The
    // ceiling must lie above the floor.
    const int h = int(std::trunc((std::trunc(value) - floor) * area / (ceiling - floor)));
    return std::max(0, std::min(area, h));
}

} // namespace

// Keeps references to the owner's pointers, so they may be null now and set later, but must
// outlive the painter.
OxFramePainter::OxFramePainter(OxQmlModel*& model, OxQmlController*& controller)
    : m_model(model)
    , m_controller(controller)
{
}

OxFramePainter::~OxFramePainter() = default;

// Gives the opaque colour that painting over on top of under would show; the alpha of under is
// ignored. White at 0.5 over black gives 127 in each channel.
QColor OxFramePainter::AlphaBlend(const QColor& over, const QColor& under)
{
    const double a = over.alphaF();
    return QColor(int(under.red() * (1 - a) + over.red() * a), int(under.green() * (1 - a) + over.green() * a),
                  int(under.blue() * (1 - a) + over.blue() * a));
}

void OxFramePainter::InitColors()
{
    // The order matters, since later colours are derived from members set above them, such as
    // m_editFrameColor from m_frameColor. Colours with an alpha below 1 are for painting over the
    // finished bars and need SourceOver.
    const QColor green("#90b924");
    m_outsideColor = green.darker(225);
    m_caretColor = WithAlpha(Qt::red, 0.7);
    m_caretPenColor = WithAlpha(Qt::darkRed, 0.7);
    m_bandColor = AlphaBlend(WithAlpha(Qt::white, 0.5), green.darker(250));
    m_frameColor = QColor("#4D82B8").darker(125);
    m_editFrameColor = m_frameColor.lighter(150);
    m_backColor = QColor("#F0F0F0");
    m_editBackColor = m_backColor.darker(120);
    m_silencedBackColor = AlphaBlend(WithAlpha(Qt::white, 0.8), m_frameColor);
    m_badFrameBackColor = AlphaBlend(WithAlpha(QColor(255, 165, 0), 0.7), m_frameColor);
    m_pointColor = QColor(Qt::green);
    m_trackTextColor = green.lighter(200);
    m_trackColor = green.darker(130);
    m_selectionColor = WithAlpha(AlphaBlend(WithAlpha(green, 0.5), Qt::yellow), 0.5);
    m_mapShadeColor = WithAlpha(QColor(Qt::white).darker(200), 0.25);
    m_mapFrameColor = QColor(Qt::white).darker(200);
}

void OxFramePainter::setTrackFontSize(double size)
{
    if (size == m_trackFontSize)
        return;
    m_trackFontSize = size;
    QFont font(kTrackFont);
    // Size 0 stands for the default of Code_Fp(5), the same rule PaintTrackInfo applies when it
    // draws the titles.
    font.setPixelSize(std::max(1, size == 0 ? OxQmlController::Code_Fp(5) : int(size)));
    const int h = QFontMetrics(font).boundingRect(QStringLiteral("Track 01")).height();
    // The band is one and a half text heights: a measured 12 gives 18 before the screen ratio is
    // applied.
    m_trackInfoHeight = int(OxQmlController::OxScreenDevicePixelRatio(m_controller) * (h + h / 2));
}

qint64 OxFramePainter::TotalFrames() const
{
    // No model and no list both count as 0 frames, so callers need to test only the number.
    OxAudioFragmentListPtr list = m_model ? m_model->GetAudioFragmentList() : OxAudioFragmentListPtr();
    return list ? list->GetTotalNumFrames() : 0;
}

QColor OxFramePainter::DarkModeColor(const QColor& color) const
{
    return m_controller ? m_controller->darkModeColor(color) : color;
}

void OxFramePainter::FillEmpty(QPainter& painter, const QRect& rect) const
{
    painter.fillRect(rect, DarkModeColor(QColor(Qt::white).darker(150)));
}

QSize OxFramePainter::ViewSize(QPainter& painter) const
{
    const int r = m_controller->OxDevicePixelRatio(&painter);
    return QSize(painter.device()->width() * r, painter.device()->height() * r);
}

qint64 OxFramePainter::GetMaxDisplayFrames(int width) const
{
    return OxViewGeometry::MaxDisplayFrames(width, m_controller->hZoom());
}

qint64 OxFramePainter::GetPlayStartFrame(int width, qint64 pos) const
{
    // -1 stands for the controller's current frame. The result counts columns from the left edge,
    // so callers multiply it by the zoom to get pixels.
    if (pos == -1)
        pos = qint64(m_controller->scrollFrame());
    return OxViewGeometry::CaretColumn(width, m_controller->hZoom(), pos, TotalFrames(),
                                       m_controller->hasDisplayGap(), m_controller->displayOffset());
}

void OxFramePainter::paintFrames(QPainter& painter)
{
    if (!m_model || !m_controller)
        return;
    // The dark mode state is renewed first, because the colours fetched below depend on it.
    m_controller->CheckIsDarkMode(QGuiApplication::palette());
    const QSize view = ViewSize(painter);
    const int W = view.width();
    const int H = view.height();
    // One unit of the window is one device pixel of the widget.
    painter.resetTransform();
    painter.setViewport(0, 0, painter.device()->width(), painter.device()->height());
    painter.setWindow(0, 0, W, H);
    if (TotalFrames() <= 0) {
        FillEmpty(painter, QRect(0, 0, W, H));
        return;
    }
    const int z = m_controller->hZoom();
    // The frame at the left edge, negative near the document's start: position 20 with the caret
    // in column 50 gives -30, that is, 30 empty columns before frame 0.
    const qint64 first = qint64(std::trunc(m_controller->scrollFrame() - GetPlayStartFrame(W)));
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Without an earlier picture there is no distance to scroll by, so everything is drawn.
    const bool redrawAll = m_lastFirstFrame == kNoPicture;
    DrawFramesPixmap(painter, redrawAll, redrawAll ? 0 : int(first - m_lastFirstFrame));
    const double pos = m_controller->dblScrollFrame();
    // The fraction of a frame shifts the picture left by less than one column, which keeps
    // movement smooth: zoom 8 at position 100.25 gives 2 pixels.
    const int p = int(z * (pos - std::trunc(pos)));
    painter.drawPixmap(QRect(0, 0, W, H), m_framesPixmap, QRect(p, 0, W, m_framesPixmap.height()));
    // Drawn on the widget and not into the pixmap, as scrolling the pixmap would otherwise carry
    // old carets and highlights along.
    paintPlayPosCaretAndHighlight(painter);
    const int r = m_controller->OxDevicePixelRatio(&painter);
    PaintTrackInfo(painter, 0, first, r * m_trackInfoHeight, W, z);
    m_lastFirstFrame = first;
}

void OxFramePainter::DrawFramesPixmap(QPainter& painter, bool redrawAll, int scrollBy)
{
    const QSize view = ViewSize(painter);
    const int W = view.width();
    const int z = m_controller->hZoom();
    // Rounds the width up to whole columns and adds one, which fills the right edge when
    // paintFrames shifts the picture. Width 1000 at zoom 8 gives 126 columns, or 1008 pixels.
    const QSize wanted(((W + z - 1) / z + 1) * z, view.height());
    if (!redrawAll && !m_framesPixmap.isNull() && m_framesPixmap.size() == wanted && m_pixmapHZoom == z) {
        // The same first frame means the picture still fits. Changed levels are not noticed here;
        // they show only after a full redraw.
        if (scrollBy == 0)
            return;
        QRegion exposed;
        // A positive scrollBy moves the picture left: 3 frames at zoom 8 free 24 pixels at the
        // right. The freed region becomes the clip, which limits paintBaseFrames to those columns.
        m_framesPixmap.scroll(-qint64(scrollBy) * z, 0, m_framesPixmap.rect(), &exposed);
        QPainter picture(&m_framesPixmap);
        picture.setClipRegion(exposed);
        picture.setCompositionMode(QPainter::CompositionMode_Source);
        paintBaseFrames(picture, W, 0);
        return;
    }
    if (m_framesPixmap.size() != wanted)
        m_framesPixmap = QPixmap(wanted);
    m_pixmapHZoom = z;
    QPainter picture(&m_framesPixmap);
    picture.setCompositionMode(QPainter::CompositionMode_Source);
    picture.setClipRect(m_framesPixmap.rect());
    paintBaseFrames(picture, W, 0);
}

// Paints one column per frame for the frame view, or one per framesPerColumn averaged frames for
// the overview. From top to bottom the frame view has the caret band down to T, the bars from T to
// B, and room for the tracks below B; in the overview the bars take the full height.
void OxFramePainter::paintBaseFrames(QPainter& painter, int width, int framesPerColumn)
{
    const bool overview = framesPerColumn > 0;
    const int r = m_controller->OxDevicePixelRatio(&painter);
    const double s = OxQmlController::OxScreenDevicePixelRatio(m_controller);
    const int T = overview ? 0 : int(r * m_caretBandHeight * s);
    const int trackBand = overview ? 0 : m_trackInfoHeight * r;
    const int columnWidth = overview ? 1 : m_controller->hZoom();
    const qint64 pos = overview ? 0 : qint64(m_controller->scrollFrame());
    const qint64 caret = overview ? 0 : GetPlayStartFrame(width);
    // In the overview, levels and ceiling are both multiplied by s, so the ratio cancels out and
    // the full range of 255 is shown.
    const double ceiling = overview ? 255 * s : m_controller->ceiling();
    const double floor = overview ? 0 : m_controller->floor();

    const int Wd = painter.device()->width();
    const int Hd = painter.device()->height();
    const int B = Hd - trackBand;
    const int A = B - T;
    QRectF clip = painter.clipBoundingRect();
    // The overview ignores any clip, since its averages have to run from the first frame.
    if (overview || clip.isEmpty())
        clip = QRectF(0, 0, Wd, Hd);

    OxAudioFragmentListPtr list = m_model->GetAudioFragmentList();
    const qint64 total = list ? list->GetTotalNumFrames() : 0;
    if (total <= 0) {
        FillEmpty(painter, QRect(0, 0, Wd, Hd));
        return;
    }
    painter.setPen(Qt::NoPen);
    const QColor frameColor = DarkModeColor(m_frameColor);
    const QColor editFrameColor = DarkModeColor(m_editFrameColor);
    const QColor backColor = DarkModeColor(m_backColor);
    const QColor editBackColor = DarkModeColor(m_editBackColor);
    const QColor silencedBackColor = DarkModeColor(m_silencedBackColor);
    const QColor badFrameBackColor = DarkModeColor(m_badFrameBackColor);

    const qint64 firstCol = qint64(std::trunc(clip.x() / columnWidth));
    // One past the last column touched, rounded up: a clip from x 24, 16 wide, at zoom 8 gives
    // columns 3 and 4, with lastCol 5.
    const qint64 lastCol = qint64(std::trunc((clip.x() + clip.width() + columnWidth - 1) / columnWidth));
    const qint64 lead = caret - pos;
    qint64 frame = 0;
    qint64 column = lead;
    // Starts at the frame under the first clipped column, or at frame 0 in column lead if that
    // column lies before the document. With pos 20 and caret 50, firstCol 40 starts at frame 10,
    // while firstCol 10 starts at frame 0 in column 30.
    if (pos - caret + firstCol >= 0) {
        frame = pos - caret + firstCol;
        column = firstCol;
    }
    frame = std::min(frame, total);
    if (firstCol < lead && T > 0)
        painter.fillRect(QRect(QPoint(int(firstCol * columnWidth), T), QPoint(int(lead * columnWidth) - 1, B - 1)),
                         m_outsideColor);

    bool isEdit = false;
    qint16 level = 0;
    QRegion clipRegion;
    if (frame < total) {
        // Sets the list's reading point; each GetNextPowerLevel below then moves on by one frame.
        // The loop must therefore fetch every frame in turn, even one whose column is not painted.
        level = list->GetFirstPowerLevel(frame, &isEdit);
        clipRegion = painter.clipRegion();
        if (clipRegion.isEmpty())
            clipRegion = QRegion(clip.toAlignedRect());
        // The plain background of every column at once: one wide fill costs
        // far less than the many one-column fills above the bars would.
        const qint64 columns = overview ? lastCol - column : std::min(lastCol - column, total - frame);
        painter.fillRect(QRect(int(column * columnWidth), T, int(columns * columnWidth), A), backColor);
    }
    // The overview's running average: bar heights, and the raw level of each
    // frame after the first as it is fetched.
    qint64 sum = 0;
    qint64 count = 0;
    const qint64 firstFrame = frame;
    for (; frame < total && column < lastCol; ++frame) {
        if (frame > firstFrame) {
            level = list->GetNextPowerLevel(&isEdit);
            if (overview) {
                // The level is added here and its bar height again below, with count raised both
                // times. At ratio 1, levels 100 and 50 give a sum of 300 over 4, an average of 75.
                sum += level;
                ++count;
            }
        }
        // The markers are negative as signed levels, so they are compared unsigned and then drawn
        // as level 0.
        const quint16 marker = quint16(level);
        const bool isMarker = marker == kSilencedFrame || marker == kUnusableFrame || marker == kNoFrameTable;
        double value = isMarker ? 0 : level;
        if (overview)
            value *= s;
        int h = BarHeight(value, floor, ceiling, A);
        bool draw = true;
        if (overview) {
            sum += h;
            ++count;
            const qint64 k = frame - firstFrame;
            // The first frame gets a column of its own and later groups end on a multiple: at 4
            // frames per column, column 1 holds frames 1 to 4. The last frame closes a group that
            // is not full.
            draw = k % framesPerColumn == 0 || frame == total - 1;
            if (draw) {
                // Generated silence's marker would average below zero.
                h = std::max(0, std::min(A, int(sum / count)));
                sum = 0;
                count = 0;
            }
        }
        if (draw) {
            const int x = int(column * columnWidth);
            // Columns outside the clip are skipped but still counted, which keeps x in step with
            // the frame.
            if (overview || clipRegion.intersects(QRect(x, T, columnWidth, A))) {
                painter.fillRect(x, B - h, columnWidth, h, isEdit ? editFrameColor : frameColor);
                // A marker's background takes precedence over that of an edited frame. Only a
                // colour other than the plain one needs a fill, as the plain background is already
                // there.
                const QColor& back = marker == kSilencedFrame ? silencedBackColor
                                     : marker == kUnusableFrame ? badFrameBackColor
                                     : isEdit ? editBackColor
                                              : backColor;
                if (back != backColor)
                    painter.fillRect(x, T, columnWidth, B - h - T, back);
            }
            ++column;
        }
    }
    // Columns beyond the last frame, up to the right edge, get the outside colour.
    if (column < lastCol && T > 0) {
        const int x = int(std::max(column, firstCol) * columnWidth);
        painter.fillRect(QRect(QPoint(x, T), QPoint(Wd - 1, B - 1)), m_outsideColor);
    }
}

void OxFramePainter::paintPlayPosCaretAndHighlight(QPainter& painter)
{
    const int r = m_controller->OxDevicePixelRatio(&painter);
    const double s = OxQmlController::OxScreenDevicePixelRatio(m_controller);
    const QSize view = ViewSize(painter);
    const int W = view.width();
    const int z = m_controller->hZoom();
    const int T = int(r * m_caretBandHeight * s);
    const int B = view.height() - m_trackInfoHeight * r;
    const int A = B - T;
    const qint64 total = TotalFrames();
    const qint64 pos = qint64(m_controller->scrollFrame());
    const qint64 caret = GetPlayStartFrame(W, pos);
    const int q = int(m_controller->playPosWidth() * s);
    // At the start the view has empty columns instead of frames, so first stops at 0 and lead
    // takes up the rest. With pos 20 and caret 50, lead is 30 and frame 5 falls in column 35.
    const qint64 first = std::max<qint64>(0, std::min(pos - caret, total));
    const qint64 lead = std::max<qint64>(caret - pos, 0);
    const double dbl = m_controller->dblScrollFrame();
    // The same shift as for the bar picture, so that the selection stays on its bars.
    const int p = int(z * (dbl - std::trunc(dbl)));
    const qint64 start = qint64(m_controller->selectionStart());
    const qint64 end = qint64(m_controller->selectionEnd());
    // Kept well inside int, far beyond the view on either side.
    auto columnX = [&](qint64 f) {
        return int(std::max<qint64>(-W - 1, std::min<qint64>(2 * qint64(W) + 1, (f - first + lead) * z - p)));
    };
    auto dashes = [&](int x, int from, const QColor& color) {
        // Dashes of 8 pixels with gaps of 8, the last one cut at the bottom. Starting at 0 or 8
        // makes two sets that fill each other's gaps.
        for (int i = from; i < A; i += 16)
            painter.fillRect(x, T + i, q, std::min(i + 8, A) - i, color);
    };

    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(Qt::NoPen);
    // Equal ends mean a single point, and -1 means no selection.
    const bool point = start != -1 && start == end;
    const qint64 j = start - first + lead;
    if (point && j >= 0 && j * z < W) {
        dashes(int(j * z) - p, 0, WithAlpha(m_pointColor, 0.7));
    } else if (start != -1 && end != -1) {
        const int x1 = columnX(start);
        const int x2 = columnX(end);
        if (x1 <= W && x2 > 0) {
            const int left = std::max(0, std::min(x1, W));
            const QRect highlight = start == end ? QRect(left, T, q, A)
                                                 : QRect(QPoint(left, T), QPoint(std::min(x2, W), B - 1));
            painter.fillRect(highlight, m_selectionColor);
        }
    }
    // Without a caret band there is no room for the caret's head, and neither band nor caret is
    // drawn.
    if (T < 1)
        return;
    const int x = int(caret * z);
    // With the selected point under the caret, red dashes fill the gaps between the green ones, so
    // both stay visible; a solid caret line would cover the point.
    const bool pointAtCaret = point && start == pos;
    if (pointAtCaret)
        dashes(x, 8, m_caretColor);
    painter.fillRect(QRect(0, 0, W, T), m_bandColor);
    if (!pointAtCaret)
        painter.fillRect(QRect(QPoint(x, T - 1), QPoint(x + q - 1, B - 1)), m_caretColor);
    painter.setBrush(m_caretColor);
    painter.setPen(QPen(m_caretPenColor, int(s * r)));
    // The head widens downwards, from the line's width q at the top to T / 2 more on either side
    // at the band's bottom.
    const QPolygon head({QPoint(x, 0), QPoint(x + q, 0), QPoint(x + q + T / 2, T - 1), QPoint(x - T / 2, T - 1)});
    painter.drawConvexPolygon(head);
}

void OxFramePainter::PaintTrackInfo(QPainter& painter, qint64 offset, qint64 firstFrame, int bandHeight, int width,
                                    int zoom)
{
    OxFilePropertiesPtr tracks = m_model->GetFileProperties();
    if (!tracks)
        return;
    const bool overview = zoom == 0;
    const int r = m_controller->OxDevicePixelRatio(&painter);
    const double s = OxQmlController::OxScreenDevicePixelRatio(m_controller);
    const qint64 total = TotalFrames();
    const int bottom = painter.device()->height() * r - (overview ? 0 : 1);
    const int top = bottom - bandHeight + 1;
    const QRect window = painter.window();
    painter.setPen(Qt::NoPen);
    painter.fillRect(QRect(QPoint(window.left(), top), QPoint(window.right(), bottom)), DarkModeColor(m_bandColor));

    const qint64 k = overview ? 1 : zoom;
    const int half = bandHeight / 2;
    // In the overview x counts frames, so the bevel is converted to look about as wide as the band
    // is high. 100000 frames on a width of 1000 with a band of 10 give 1000 frames, or 10 pixels.
    const qint64 bevel = overview ? qint64(total * bandHeight / std::max(1, width)) : half;
    const int inset = overview ? bandHeight : half;
    const QPen shapePen = overview ? QPen(Qt::NoPen) : QPen(m_frameColor, int(s * r));
    QFont font(kTrackFont);
    const double fontSize = m_trackFontSize > 0 ? m_trackFontSize : OxQmlController::Code_Fp(5);
    font.setPixelSize(std::max(1, int(fontSize * r * s)));
    painter.setFont(font);

    // Shapes far outside the window are cut short; what shows stays the same.
    const qint64 reach = window.width() + 2 * bevel + 2;
    auto clamp = [&](qint64 x) { return int(std::max(-reach, std::min(reach, x))); };
    int number = 0;
    for (const OxTagPropertyPtr& track : tracks->GetTrackList()) {
        if (!track)
            continue;
        // Counted before the visibility tests, so a track keeps its number when earlier ones are
        // scrolled out of view.
        ++number;
        const qint64 start = track->startFrame();
        // A track with an open end runs to the end of the document. The end frame itself is not
        // part of the track.
        const qint64 end = track->endFrame() == OxTrackEndOfAudio ? total : track->endFrame();
        if (end <= firstFrame)
            continue;
        const qint64 x1 = (start + offset - firstFrame) * k;
        const qint64 x2 = (end + offset - firstFrame) * k;
        // Stopping here relies on the tracks being in order of their start frames.
        if (x1 > window.width())
            break;
        const int a = clamp(x1);
        const int b = clamp(x2);
        // Set anew for each track, because drawing a title leaves the text colour in pen and
        // brush.
        painter.setPen(shapePen);
        painter.setBrush(m_trackColor);
        // Too narrow for two bevels: the lower corners meet in one point in the middle, and no
        // title is drawn. At a bevel of 9 this applies below 18 pixels.
        if (x2 - x1 < 2 * bevel) {
            painter.drawPolygon(QPolygon({QPoint(a, top), QPoint(a, bottom - inset), QPoint(a + (b - a) / 2, bottom),
                                          QPoint(b, bottom - inset), QPoint(b, top)}));
            continue;
        }
        const int v = int(bevel);
        painter.drawPolygon(QPolygon({QPoint(a, top), QPoint(a, bottom - inset), QPoint(a + v, bottom),
                                      QPoint(b - v, bottom), QPoint(b, bottom - inset), QPoint(b, top)}));
        if (overview)
            continue;
        painter.setPen(QPen(m_trackTextColor, int(s * r)));
        painter.setBrush(m_trackTextColor);
        // The title lies between the bevels in about two thirds of the band: a height of 18 gives
        // a label 13 high.
        const QRect label(a + half + 1, bottom + 1 - 5 * bandHeight / 6, b - a - 2 * half - 1, 2 * bandHeight / 3 + 1);
        painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft,
                         track->trackTitle(number, m_controller->useAutoTrackNum(), m_controller->trackNameFormat()));
    }
}
