// OxGuideLabel: the rich-text label of a guide window. A left press on one of
// its links stays with the label (which then reports the link); any other
// press, and the moves and release that follow it, fall through to the guide
// window so that the text area drags the window too.
#pragma once

#include <QLabel>

class OxGuideLabel : public QLabel
{
    Q_OBJECT
public:
    explicit OxGuideLabel(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    bool m_bLinkPressed = false; // the left press in progress began on a link
};
