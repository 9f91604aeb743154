/*
 * Draws a two-row level meter from peaks handed to setVolume(). That method turns peaks into
 * counts of lit cells, compares them with the counts on show and schedules a repaint of the
 * changed span. paintEvent() then reads the shown counts and the cell rectangles, which
 * resizeEvent() lays out. setCellNumbers() replaces the rectangle array, so a resize has to follow
 * before the cells have a place again.
 */
#include "OxVuMeter.h"

#include "OxQmlController.h"
#include "OxViewGeometry.h"

#include <QPainter>
#include <QPaintEvent>

#include <algorithm>

namespace {

QColor OffColour()
{
    return QColor(Qt::white).darker(150).lighter(110);
}

} // namespace

OxVuMeter::OxVuMeter(QWidget* parent)
    : QFrame(parent)
    , m_band1Off(OffColour(), Qt::SolidPattern)
    , m_band1On(Qt::SolidPattern)
    , m_band2Off(OffColour(), Qt::SolidPattern)
    , m_band2On(Qt::SolidPattern)
    , m_band3Off(OffColour(), Qt::SolidPattern)
    , m_band3On(Qt::SolidPattern)
{
    setCellNumbers(5, 3, 2);
}

OxVuMeter::~OxVuMeter() = default;

QSize OxVuMeter::SizeFor(int cellWidth, int cellHeight) const
{
    const int frame = 8 * frameWidth();
    // Four frame widths on each side, the same inset resizeEvent() uses. Ten cells of 8 by 16 need
    // 98 by 34 pixels plus the frame.
    return QSize((m_totalCells - 1) * m_cellSpacing + cellWidth * m_totalCells + frame,
                 (m_channels - 1) * m_cellSpacing + cellHeight * m_channels + frame);
}

void OxVuMeter::setCellNumbers(int band1, int band2, int band3)
{
    m_band1Cells = band1;
    m_band2Cells = band2;
    m_band3Cells = band3;
    m_totalCells = band1 + band2 + band3;
    // The array length must match m_totalCells, which bounds the loops over it. The total must be
    // above zero, since resizeEvent() divides by it.
    m_cellRects.reset(new std::pair<QRect, QRect>[size_t(m_totalCells)]);
    setMinimumSize(SizeFor(m_minCellWidth, m_minCellHeight));
}

QSize OxVuMeter::sizeHint() const
{
    return SizeFor(m_hintCellWidth, m_hintCellHeight);
}

void OxVuMeter::setVolume(short left, short right)
{
    m_volume[0] = left;
    m_volume[1] = right;
    // An empty span: last stays -1 when no row changed. Going from 3 lit cells to 6 gives first 3
    // and last 5.
    int first = m_totalCells;
    int last = -1;
    for (int c = 0; c < m_channels && c < 2; ++c) {
        m_lit[c] = OxViewGeometry::LitCells(m_volume[c], m_totalCells, m_floorDb);
        if (m_lit[c] != m_litShown[c]) {
            first = std::min(first, std::min(m_lit[c], m_litShown[c]));
            last = std::max(last, std::max(m_lit[c], m_litShown[c]) - 1);
        }
    }
    if (last < 0)
        return;
    // From the cell before the first changed one, to the last changed one.
    const int from = first == 0 ? 0 : m_cellRects[size_t(first - 1)].first.left();
    const QRect changed(QPoint(from, 0), QPoint(m_cellRects[size_t(last)].first.right(), height() - 1));
    // Stored before the repaint is scheduled, because paintEvent() draws from m_litShown, not
    // m_lit.
    m_litShown[0] = m_lit[0];
    m_litShown[1] = m_lit[1];
    update(changed);
}

void OxVuMeter::resizeEvent(QResizeEvent* event)
{
    const int fw = frameWidth();
    const int innerHeight = height() - 8 * fw;
    const int innerWidth = width() - 8 * fw;
    const int origin = 4 * fw;
    // Pixels left over by the division stay empty at the right: 177 pixels for 10 cells make each
    // 17 wide and leave 7.
    const int cellWidth = (innerWidth - (m_totalCells - 1) * m_cellSpacing) / m_totalCells;
    for (int j = 0; j < m_totalCells; ++j) {
        const int x = origin + j * (cellWidth + m_cellSpacing);
        if (m_channels == 1) {
            m_cellRects[size_t(j)].first = QRect(QPoint(x, origin), QPoint(x + cellWidth - 1, origin + innerHeight - 1));
        } else {
            // Each row gives up one spacing at the middle. An inner height of 34 makes two rows of
            // 15 with 4 pixels between them.
            m_cellRects[size_t(j)].first =
                QRect(QPoint(x, origin), QPoint(x + cellWidth - 1, origin + innerHeight / 2 - 1 - m_cellSpacing));
            m_cellRects[size_t(j)].second =
                QRect(QPoint(x, origin + innerHeight - innerHeight / 2 + m_cellSpacing),
                      QPoint(x + cellWidth - 1, origin + innerHeight - 1));
        }
    }
    QFrame::resizeEvent(event);
}

void OxVuMeter::SetColours()
{
    // Asked again at each paint, so a change of dark mode shows with the next repaint.
    const bool dark = g_controller && g_controller->isDarkMode();
    const QColor off = g_controller ? g_controller->darkModeColor(OffColour()) : OffColour();
    m_band1Off.setColor(off);
    m_band2Off.setColor(off);
    m_band3Off.setColor(off);
    m_band1On.setColor(dark ? QColor(0, 210, 0) : QColor(0, 250, 0));
    m_band2On.setColor(dark ? QColor(210, 205, 0) : QColor(250, 235, 0));
    m_band3On.setColor(dark ? QColor(210, 0, 0) : QColor(250, 0, 0));
}

const QBrush& OxVuMeter::CellBrush(int cell, bool lit) const
{
    // With bands of 5, 3 and 2, cells 0 to 4, 5 to 7 and 8 to 9 take the three colours.
    if (cell < m_band1Cells)
        return lit ? m_band1On : m_band1Off;
    if (cell < m_band1Cells + m_band2Cells)
        return lit ? m_band2On : m_band2Off;
    return lit ? m_band3On : m_band3Off;
}

void OxVuMeter::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    SetColours();
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    const QRect dirty = event->rect();
    for (int j = 0; j < m_totalCells; ++j) {
        const QRect& cell = m_cellRects[size_t(j)].first;
        // Testing row 0 is enough, as both rows share their horizontal edges.
        if (cell.right() < dirty.left() || cell.left() > dirty.right())
            continue;
        for (int c = 0; c < m_channels && c < 2; ++c)
            painter.fillRect(c == 0 ? cell : m_cellRects[size_t(j)].second, CellBrush(j, j < m_litShown[c]));
    }
}
