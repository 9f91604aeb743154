// OxVuMeter: a segmented level meter, one row of cells per channel.
//
// Each row is split into three bands (green, yellow, red) and lit from the
// left in proportion to the peak level in dB above a floor of -60 dB: full
// scale lights every cell, a level just above -30 dB half of them. Only the
// span of cells whose state changed is repainted, and only the cells inside
// the dirty rectangle are painted, so a steady level costs nothing. The
// colours follow the controller's dark mode when there is a controller.
#pragma once

#include <QBrush>
#include <QFrame>
#include <QRect>

#include <memory>
#include <utility>

class OxVuMeter : public QFrame
{
    Q_OBJECT
public:
    explicit OxVuMeter(QWidget* parent);
    ~OxVuMeter() override;

    // Peaks 0..32767 of the two channels; 0 (or less) lights nothing.
    void setVolume(short left, short right);
    // The cells of the three bands; their rectangles follow at the next
    // resize.
    void setCellNumbers(int band1, int band2, int band3);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The size of total cells of the given size, with spacing and frame.
    QSize SizeFor(int cellWidth, int cellHeight) const;
    // Off and on brush of the band that cell j belongs to.
    const QBrush& CellBrush(int cell, bool lit) const;
    void SetColours();

    short m_volume[2] = {0, 0};
    int m_litShown[2] = {0, 0};
    int m_lit[2] = {0, 0};
    double m_floorDb = -60.0;
    QBrush m_band1Off, m_band1On, m_band2Off, m_band2On, m_band3Off, m_band3On;
    int m_cellSpacing = 2;
    int m_minCellWidth = 4;
    int m_minCellHeight = 8;
    int m_hintCellWidth = 8;
    int m_hintCellHeight = 16;
    int m_band1Cells = 0;
    int m_band2Cells = 0;
    int m_band3Cells = 0;
    int m_totalCells = 0;
    int m_channels = 2;
    // Per cell, its rectangle in row 0 and in row 1.
    std::unique_ptr<std::pair<QRect, QRect>[]> m_cellRects;
};
