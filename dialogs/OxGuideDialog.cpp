/*
 * Shows one guide in a bubble-shaped window and signals how the user closed it. The constructor
 * looks up the message and passes it to Initialise(); PointToAction() then sizes and places the
 * window and sets m_pointTo, from which UpdateShape() cuts the mask. Painting, tool tips and mouse
 * handling take the button rectangles from the current size, so they agree after a resize. The
 * pressed and pointerOver flags carry a click from press to release, where guideClosing() is
 * emitted before the window closes.
 */
#include "OxGuideDialog.h"
#include "ui_OxGuideDialog.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

std::function<QColor(const QColor&)> OxGuideDialog::s_darkModeColor;

namespace {

// Both labels carry their text in an HTML body in Verdana (fontconfig picks
// the nearest font where Verdana is missing).
const char kBodyStyle[] = " font-family:'Verdana'; font-style:normal; ";

QString HtmlBody(const QString& style, const QString& content)
{
    // One arg() call fills both places, so a "%1" or "%2" inside either text stays as it is.
    return QStringLiteral("<html><head/><body style=\"%1\">%2</body></html>").arg(style, content);
}

} // namespace

OxGuideDialog::OxGuideDialog(QString id, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
    , m_ui(new Ui::OxGuideDialog)
{
    m_ui->setupUi(this);
    const QList<OxGuideMessage> messages = m_guideMessages;
    for (const OxGuideMessage& message : messages) {
        if (message.id == id) {
            Initialise(message.type, message.title, message.text, message.more);
            m_bValid = true;
            m_guideId = id;
            return;
        }
    }
    // The welcome type gives this window the single close button; m_guideId stays empty.
    Initialise(OxGuideMessages::OxGuideWelcome, tr("Unknown id"), tr("<p>Unknown message</p>"), QString());
    m_bValid = false;
}

OxGuideDialog::~OxGuideDialog()
{
    delete m_ui;
}

void OxGuideDialog::SetDarkModeColor(std::function<QColor(const QColor&)> darkModeColor)
{
    s_darkModeColor = std::move(darkModeColor);
}

void OxGuideDialog::Initialise(OxGuideMessages::OxGuideType type, QString title, QString text, QString more)
{
    m_guideType = type;
    m_title = title;
    m_text = text;
    m_moreText = more;

    m_ui->labelGuideTitle->setText(
        HtmlBody(QString::fromLatin1(kBodyStyle) + QStringLiteral("font-size:large; "),
                 QStringLiteral("<p><span style=\" font-weight:600; color:#ffffff;\">%1</span></p>").arg(title)));
    SetGuideText(text);

    m_bDragging = false;
    m_bMoreShown = false;
    m_first.pressed = m_first.pointerOver = false;
    m_second.pressed = m_second.pointerOver = false;
    m_pointTo = QPoint(0, 0);

    m_shadow.setBlurRadius(1.0);
    m_shadow.setOffset(2.0, 2.0);
    m_ui->labelGuideTitle->setGraphicsEffect(&m_shadow);

    if (IsNormal()) {
        m_first.normal.load(QStringLiteral(":/Resources/stop_guide.png"));
        m_first.down.load(QStringLiteral(":/Resources/stop_guide_down.png"));
        m_second.normal.load(QStringLiteral(":/Resources/play_guide.png"));
        m_second.down.load(QStringLiteral(":/Resources/play_guide_down.png"));
    } else {
        m_first.normal.load(QStringLiteral(":/Resources/close_guide_upgrade.png"));
        m_first.down.load(QStringLiteral(":/Resources/close_guide_upgrade_down.png"));
        m_second.normal = m_first.normal;
        m_second.down = m_first.down;
    }

    setAttribute(Qt::WA_MouseTracking);
}

void OxGuideDialog::SetGuideText(const QString& text)
{
    m_ui->labelGuideText->setText(HtmlBody(QString::fromLatin1(kBodyStyle), text));
}

// The buttons lie inside the body, which ends about 40 pixels above the window's bottom. In a
// window 300 wide the pair covers x 138 to 153 and 162 to 177, while the lone close button starts
// at 230.
QRect OxGuideDialog::FirstButtonRect() const
{
    if (IsNormal())
        return QRect(width() / 2 - 12, height() - 70, 16, 16);
    return QRect(width() - 70, height() - 70, 16, 16);
}

QRect OxGuideDialog::SecondButtonRect() const
{
    return QRect(width() / 2 + 12, height() - 70, 16, 16);
}

OxGuideDialog::ImageButton* OxGuideDialog::ButtonAt(const QPoint& pos)
{
    if (FirstButtonRect().contains(pos))
        return &m_first;
    if (IsNormal() && SecondButtonRect().contains(pos))
        return &m_second;
    return nullptr;
}

void OxGuideDialog::PointToAction(QRect target, QRect bounds)
{
    const int inset = target.width() > 0 ? 5 : 0;
    // The size must be settled first, since a window above or to the left of the target is placed
    // by its far edges.
    adjustSize();
    const int w = width();
    const int h = height();

    const int roomAbove = target.top() - bounds.top();
    const int roomBelow = bounds.bottom() - target.bottom();
    const int roomLeft = target.left() - bounds.left();
    const int roomRight = bounds.right() - target.right();
    const bool above = roomAbove > roomBelow;
    const bool left = roomLeft > roomRight;

    // Take a window of 300 by 200, bounds of 1000 by 800 at (0, 0) and a target of 50 by 20 at
    // (100, 100), whose right() is 149 and bottom() 119. The room is 100 above against 680 below
    // and 100 left against 850 right, so the window goes below and to the right, at (144, 114),
    // with its tip at its own (0, 0).
    const QPoint topLeft(left ? target.left() + inset - w : target.right() - inset,
                         above ? target.top() + inset - h : target.bottom() - inset);
    m_pointTo = QPoint(left ? w : 0, above ? h : 0);
    move(topLeft);
    // Needed even if adjustSize() has just resized the window, because that resize drew the shape
    // with the former tip.
    UpdateShape();
}

bool OxGuideDialog::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);

    auto* help = static_cast<QHelpEvent*>(event);
    QString tip;
    if (FirstButtonRect().contains(help->pos()))
        tip = IsNormal() ? tr("Stop displaying popups") : tr("Dismiss popup");
    else if (IsNormal() && SecondButtonRect().contains(help->pos()))
        tip = tr("Show next popup guide");

    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), tip);
    }
    return true;
}

void OxGuideDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        if (ImageButton* button = ButtonAt(event->pos())) {
            button->pressed = true;
            button->pointerOver = true;
            update(button == &m_first ? FirstButtonRect() : SecondButtonRect());
        } else {
            // Keeps the grabbed spot under the pointer: a press at (500, 400) on a window at (450,
            // 380) stores (50, 20), and moving the pointer to (520, 410) puts the window at (470,
            // 390).
            m_dragOffset = event->globalPos() - frameGeometry().topLeft();
            m_bDragging = true;
        }
    }
    event->accept();
}

void OxGuideDialog::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) {
        const std::pair<ImageButton*, QRect> buttons[] = {{&m_first, FirstButtonRect()},
                                                          {&m_second, SecondButtonRect()}};
        bool buttonHeld = false;
        for (const auto& [button, rect] : buttons) {
            if (!button->pressed)
                continue;
            buttonHeld = true;
            // The image changes only when the pointer crosses the button's edge, so only then is a
            // repaint asked for.
            if (rect.contains(event->pos()) != button->pointerOver) {
                button->pointerOver = !button->pointerOver;
                update(rect);
                break;
            }
        }
        // A held button never drags the window.
        if (!buttonHeld && m_bDragging)
            move(event->globalPos() - m_dragOffset);
    }
    event->accept();
}

void OxGuideDialog::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // A click counts only when press and release fall on the same button. Sliding off before
        // the release cancels it, and a window drag that ends over a button finds no pressed flag.
        if (m_first.pressed && FirstButtonRect().contains(event->pos())) {
            emit guideClosing(m_guideId, IsNormal());
            close();
        } else if (IsNormal() && m_second.pressed && SecondButtonRect().contains(event->pos())) {
            emit guideClosing(m_guideId, false);
            close();
        }
        m_first.pressed = false;
        m_second.pressed = false;
        m_bDragging = false;
    }
    event->accept();
}

// Qt does not pass an unhandled key on from a window to its parent, and this is a window in spite
// of having one, so the event is sent on by hand. A parent with another object name gets nothing.
void OxGuideDialog::ForwardKey(QKeyEvent* event)
{
    // The editor's keys keep working while a guide has the focus.
    QWidget* owner = parentWidget();
    if (owner && owner->objectName() == QLatin1String("MainWindow"))
        QCoreApplication::sendEvent(owner, event);
}

void OxGuideDialog::keyPressEvent(QKeyEvent* event)
{
    ForwardKey(event);
}

void OxGuideDialog::keyReleaseEvent(QKeyEvent* event)
{
    ForwardKey(event);
}

void OxGuideDialog::paintEvent(QPaintEvent*)
{
    QColor base = IsNormal() ? QColor(170, 220, 130) : QColor(129, 247, 243);
    if (s_darkModeColor)
        base = s_darkModeColor(base);

    const int w = width();
    const int h = height();
    QLinearGradient gradient(w / 2, 0, w / 2, h);
    gradient.setColorAt(0.0, base.darker(120));
    gradient.setColorAt(0.6, base);
    gradient.setColorAt(1.0, base.darker(140));

    QPainter painter(this);
    // Fills the whole rectangle; the mask from UpdateShape() gives the bubble its outline.
    painter.fillRect(rect(), gradient);
    painter.drawPixmap(FirstButtonRect(), m_first.pointerOver ? m_first.down : m_first.normal);
    if (IsNormal())
        painter.drawPixmap(SecondButtonRect(), m_second.pointerOver ? m_second.down : m_second.normal);
}

void OxGuideDialog::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A mask does not scale with its window, so a new size needs a new one.
    UpdateShape();
}

void OxGuideDialog::UpdateShape()
{
    const int w = width();
    const int h = height();
    // Pixels set to color1 will be visible, those left at color0 cut away. The body keeps a margin
    // of 40 pixels, which the pointer triangle crosses to reach its corner.
    QBitmap shape(w, h);
    shape.fill(Qt::color0);
    QPainter painter(&shape);
    painter.setBrush(QBrush(Qt::color1, Qt::SolidPattern));
    painter.drawRoundedRect(QRect(40, 40, w - 80, h - 80), 20, 30, Qt::RelativeSize);

    // The triangle's base lies across the middle of the region, cut by the
    // window's diagonals, in which the tip lies.
    const double ratio = double(w) / h;
    const int px = m_pointTo.x();
    const int py = m_pointTo.y();
    using Base = std::pair<QPoint, QPoint>;
    const Base verticalBase{QPoint(w / 2, h / 4), QPoint(w / 2, 3 * h / 4)};
    const Base horizontalBase{QPoint(w / 4, h / 2), QPoint(3 * w / 4, h / 2)};
    Base base;
    // With w 400 and h 200 the ratio is 2. A tip at (0, 0) passes 0 <= 0 and 0 <= 200, so the base
    // is vertical, from (200, 50) to (200, 150). A tip at (400, 0) fails 200 <= 0, then passes 200
    // <= 200 and gets the horizontal base from (100, 100) to (300, 100).
    if (px / ratio <= py)
        base = py <= (w - px) / ratio ? verticalBase : horizontalBase; // left : bottom
    else
        base = px / ratio <= h - py ? horizontalBase : verticalBase; // top : right
    const QPoint triangle[] = {m_pointTo, base.first, base.second};
    painter.drawPolygon(triangle, 3, Qt::OddEvenFill);
    // The painter must let go of the bitmap before it is used as the mask.
    painter.end();

    setMask(shape);
}

void OxGuideDialog::on_labelGuideText_linkActivated(const QString& link)
{
    if (link != QLatin1String("#more") || m_bMoreShown || m_moreText.isEmpty())
        return;

    // Position and size are read before the longer text changes them; the tip is compared with the
    // old size below.
    const QPoint oldPos = pos();
    const QSize oldSize = size();
    SetGuideText(m_text + m_moreText);
    adjustSize();

    // The window grows away from its tip, so the tip stays where it points.
    QPoint newPos = oldPos;
    if (m_pointTo.x() == oldSize.width()) {
        newPos.rx() -= width() - oldSize.width();
        m_pointTo.setX(width());
    }
    // A window 200 high at y 400 with its tip at the bottom points at y 600. Grown to 260 it moves
    // up to y 340 and its tip to 260, which is 600 again. A tip at 0 needs no move.
    if (m_pointTo.y() == oldSize.height()) {
        newPos.ry() -= height() - oldSize.height();
        m_pointTo.setY(height());
    }
    m_bMoreShown = true;
    move(newPos);
    // The resize in adjustSize() drew the shape with the tip of the old size, so it is drawn again
    // with the corrected one.
    UpdateShape();
}
