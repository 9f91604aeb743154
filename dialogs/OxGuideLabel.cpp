/*
 * Each handler lets QLabel act first and calls ignore() only afterwards, because the final accept
 * state decides whether Qt passes the event on to the parent; the left press sets m_bLinkPressed,
 * moves read it and the left release clears it.
 */
#include "OxGuideLabel.h"

#include <QMouseEvent>

OxGuideLabel::OxGuideLabel(QWidget* parent)
    : QLabel(parent)
{
}

void OxGuideLabel::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // The label shows the pointing hand exactly while the pointer is over a link.
    m_bLinkPressed = cursor().shape() == Qt::PointingHandCursor;
    if (!m_bLinkPressed)
        event->ignore();
}

void OxGuideLabel::mouseMoveEvent(QMouseEvent* event)
{
    QLabel::mouseMoveEvent(event);
    if (!m_bLinkPressed)
        event->ignore();
}

void OxGuideLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    if (!m_bLinkPressed)
        event->ignore();
    m_bLinkPressed = false;
}
