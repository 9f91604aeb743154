/*
 * Turns zoom, document length and scroll position into a labelled tick scale. paintFrames lets
 * CalcRulerTimeRects choose a step if m_recalc is set, paints the background, then walks from the
 * first tick to the right edge or just past the document's end. The step and label sizes are kept
 * between paints, while the caret ruler's origin is worked out on each paint, so scrolling needs
 * no new step. After a change of zoom, document or font size setRecalc has to be called, or the
 * old step stays in use.
 */
#include "OxRulerPainter.h"

#include "OxAudioFragmentList.h"
#include "OxFramePainter.h"
#include "OxFrameSizeInfo.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The widest label of each form: minutes, seconds, hundredths.
const char* const kLabelTemplates[] = {"01:02", "01:02:03", "01:02:03.04"};

} // namespace

// Both pointers are held by reference, so a model or controller set later is seen here; the
// caller's pointer variables must outlive the painter.
OxRulerPainter::OxRulerPainter(OxQmlModel*& model, OxQmlController*& controller)
    : m_model(model)
    , m_controller(controller)
{
}

OxRulerPainter::~OxRulerPainter() = default;

void OxRulerPainter::setGridAtTop(bool atTop)
{
    if (atTop != m_gridAtTop)
        m_recalc = true;
    m_gridAtTop = atTop;
}

void OxRulerPainter::setZoomedOut(bool zoomedOut)
{
    if (zoomedOut != m_zoomedOut)
        m_recalc = true;
    m_zoomedOut = zoomedOut;
}

QFont OxRulerPainter::LabelFont(int ratio, double screenRatio) const
{
    QFont font(QStringLiteral("Helvetica"));
    const double size = m_fontSize > 0 ? m_fontSize : OxQmlController::Code_Fp(12);
    // Size 12 at ratio 2 and screen ratio 1 gives 24 pixels; the lower bound of 1 is there because
    // Qt rejects a pixel size of 0.
    font.setPixelSize(std::max(1, int(screenRatio * size * ratio)));
    return font;
}

void OxRulerPainter::CalcRulerTimeRects(QPainter* painter, bool)
{
    // Cleared before the early returns, so a ruler left without a step stays empty until the next
    // setRecalc.
    m_recalc = false;
    m_step = OxViewGeometry::RulerStep();
    if (!m_controller || m_controller->hZoom() == 0 || !m_model)
        return;
    OxAudioFragmentListPtr list = m_model->GetAudioFragmentList();
    OxFrameSizeInfoPtr format = list ? list->GetFirstFramesSizeInfo() : OxFrameSizeInfoPtr();
    if (!format || format->GetSampleRate() == 0)
        return;
    const int r = m_controller->OxDevicePixelRatio(painter);
    const double s = OxQmlController::OxScreenDevicePixelRatio(m_controller);
    if (m_zoomedOut) {
        const qint64 total = list->GetTotalNumFrames();
        const int width = painter->device()->width() * m_controller->OxDevicePixelRatio(nullptr);
        // A short document is not stretched: 500 frames in 1000 pixels keep one pixel each, while
        // 4000 frames get 0.25.
        m_pxPerFrame = total < width ? 1.0 : double(width) / total;
    } else {
        m_pxPerFrame = m_controller->hZoom();
    }
    const QFontMetrics metrics(LabelFont(r, s));
    std::array<QRect, 3> boxes;
    std::array<int, 3> widths;
    for (int i = 0; i < 3; ++i) {
        boxes[i] = metrics.tightBoundingRect(QLatin1String(kLabelTemplates[i]));
        widths[i] = boxes[i].width();
    }
    m_labelHeight = boxes[OxViewGeometry::LabelHundredths].height();
    m_labelGap = m_labelHeight / 4;
    m_step = OxViewGeometry::ChooseRulerStep(format->GetSampleRate(), format->GetSamplesPerFrame(), m_pxPerFrame,
                                             widths, 4 * m_labelGap);
    // Without a step the old box stays, which does no harm since paintFrames returns before using
    // it.
    if (m_step.subdivisions > 0)
        m_labelRect = boxes[m_step.label];
}

QString OxRulerPainter::Label(qint64 ms, bool start) const
{
    if (start)
        return QStringLiteral("0");
    QString text = OxQmlController::GetTimeString(ms, false, false);
    // From a time such as 01:02:03.04, dropping six characters leaves 01:02 and dropping three
    // leaves 01:02:03, the forms whose widths were measured.
    if (m_step.label == OxViewGeometry::LabelMinutes)
        text.chop(6);
    else if (m_step.label == OxViewGeometry::LabelSeconds)
        text.chop(3);
    return text;
}

void OxRulerPainter::paintFrames(QPainter& painter)
{
    if (!m_model || !m_controller)
        return;
    const int r = m_controller->OxDevicePixelRatio(&painter);
    const double s = OxQmlController::OxScreenDevicePixelRatio(m_controller);
    const int W = painter.device()->width() * r;
    const int H = painter.device()->height() * r;
    painter.setViewport(0, 0, painter.device()->width(), painter.device()->height());
    // Maps device pixel coordinates onto the widget's logical area: at ratio 2 and screen ratio 1,
    // a 500 wide widget is drawn in 1000 units.
    painter.setWindow(0, 0, int(s * W), int(s * H));
    if (W < 0 || H < 0)
        return;
    if (m_recalc)
        CalcRulerTimeRects(&painter, false);
    painter.setFont(LabelFont(r, s));

    QLinearGradient gradient(0, 0, 0, H);
    const QColor window = m_controller->uiWindowColor();
    gradient.setColorAt(0.0, window);
    gradient.setColorAt(1.0, m_controller->isDarkMode() ? m_controller->uiTextColor().darker(375) : window.darker(120));
    painter.setPen(Qt::NoPen);
    painter.fillRect(QRect(QPoint(0, 0), QPoint(W - 1, H - 1)), gradient);
    // The background is already painted; the loop below needs a chosen step to advance.
    if (m_step.subdivisions == 0)
        return;

    OxAudioFragmentListPtr list = m_model->GetAudioFragmentList();
    const qint64 total = list ? list->GetTotalNumFrames() : 0;
    double origin = 0;
    int caretWidth = 0;
    if (!m_zoomedOut) {
        m_pxPerFrame = m_controller->hZoom();
        const double x0 = (m_framePainter ? m_framePainter->GetPlayStartFrame(W) : 0) - m_controller->dblScrollFrame();
        // The x of frame 0 follows from the caret column less the fractional position: column 300,
        // position 100 and zoom 2 give 400. It turns negative once the start has scrolled out on
        // the left.
        origin = x0 * m_pxPerFrame;
        caretWidth = int(s * m_controller->playPosWidth());
    }
    const double endX = (total + origin / m_pxPerFrame) * m_pxPerFrame;
    // Labels in the text colour; ticks and base line as a pen of that colour
    // int(r * s) pixels wide draws them (square caps), filled as rectangles:
    // a wide pen strokes each long tick as a polygon, many times slower.
    const QColor ink = m_controller->uiTextColor();
    painter.setPen(ink);
    // Half the pen width is added on all sides, as square caps would: at width 2 a vertical line
    // at x 10 covers 9 to 11.
    const double half = int(r * s) / 2.0;
    auto line = [&](QPointF a, QPointF b) {
        painter.fillRect(QRectF(QPointF(std::min(a.x(), b.x()) - half, std::min(a.y(), b.y()) - half),
                                QPointF(std::max(a.x(), b.x()) + half, std::max(a.y(), b.y()) + half)),
                         ink);
    };

    const OxViewGeometry::RulerTick firstTick = OxViewGeometry::FirstRulerTick(origin, caretWidth, m_step);
    double x = firstTick.x;
    qint64 time = firstTick.timeMs;
    const int labelWidth = m_labelRect.width();
    // Full tick length, leaving room for the label and a gap on either side of it: height 60,
    // label 18 and gap 4 leave 34.
    const int t = H - m_labelHeight - 2 * m_labelGap;
    const int baseline = m_gridAtTop ? H - m_labelGap : m_labelHeight + m_labelGap;
    auto tick = [&](double at, int length) {
        if (m_gridAtTop)
            line(QPointF(at, 0), QPointF(at, length));
        else
            line(QPointF(at, H), QPointF(at, H - length));
    };
    bool passedEnd = false;
    // Tests the label's left edge, so a label centred just beyond the view still shows its visible
    // part.
    while (x - labelWidth / 2 < W) {
        if (x > endX) {
            if (passedEnd)
                break;
            // One labelled tick beyond the end is still drawn, and the next one stops the loop:
            // with the end at 2400 and a step of 500, 2500 appears and 3000 does not.
            passedEnd = true;
        }
        // The document's start: "0" beside its tick, which runs the full height.
        const bool start = time == 0;
        const QString label = Label(time, start);
        if (start)
            painter.drawText(QPointF(x + m_labelGap, baseline), label);
        else
            painter.drawText(QPointF(int(x - labelWidth / 2.0), baseline), label);
        tick(x, start ? H : t);
        for (int i = 1; i < m_step.subdivisions; ++i) {
            const double at = x + i * m_step.pixelsPerStep / m_step.subdivisions;
            // Once x is past the end this stops at the first subdivision, so the last labelled
            // tick has no small ticks after it.
            if (passedEnd && at > endX)
                break;
            // With an even number of subdivisions every second tick is longer: for t 34 the
            // lengths alternate between 17 and 25. With an odd number all are 17.
            tick(at, i % 2 == 0 && m_step.subdivisions % 2 == 0 ? 3 * t / 4 : t / 2);
        }
        if (!passedEnd) {
            const double y = m_gridAtTop ? 0 : H - 1;
            line(QPointF(x, y), QPointF(x + m_step.pixelsPerStep, y));
        }
        x += m_step.pixelsPerStep;
        // Whole milliseconds keep the comparison with 0 that finds the document's start exact.
        time += m_step.intervalMs;
    }
}
