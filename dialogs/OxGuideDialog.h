// OxGuideDialog: the speech-bubble pop-up of the guided tour.
//
// A frameless tool window built for one guide id. It takes the guide's texts
// from the process-wide guide list, shapes itself as a rounded body with a
// pointer triangle whose tip sits in one of the window's corners, can be
// dragged anywhere, unfolds a guide's "more" text once, and closes through
// its image buttons, telling its owner through guideClosing() whether the
// user wants the whole tour to stop. The window never decides which guide
// comes next and never marks a guide as shown: its owner (the main window)
// does both.
//
// The guide list is static, lives for the whole process and is used on the
// UI thread only.
#pragma once

#include "OxGuideMessage.h"

#include <QColor>
#include <QGraphicsDropShadowEffect>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

namespace Ui {
class OxGuideDialog;
}

class OxGuideDialog : public QWidget
{
    Q_OBJECT
public:
    // Builds the window, hidden, for the guide `id` of the guide list. An id
    // that is not in the list gives an "Unknown id" window that is not valid.
    OxGuideDialog(QString id, QWidget* parent);
    ~OxGuideDialog() override;

    // Whether the id was found; the owner shows only valid windows.
    bool IsValid() const { return m_bValid; }

    // Fills the window from one message; the pointer tip goes back to (0, 0).
    void Initialise(OxGuideMessages::OxGuideType type, QString title, QString text, QString more);

    // Sizes the window to its contents and places it beside `target` so that
    // its tip lies 5 pixels inside the target's nearest corner (exactly on the
    // corner for a target of width 0). It goes to the side of the target with
    // more room inside `bounds`, below and to the right on ties. Both
    // rectangles are in screen coordinates.
    void PointToAction(QRect target, QRect bounds);

    // The colour mapping applied to the body colours when painting: the
    // owner installs its dark-mode mapping here once. Unset, colours are
    // drawn as they are.
    static void SetDarkModeColor(std::function<QColor(const QColor&)> darkModeColor);

    // The guide list.
    // Appends one record.
    static void AppendMessage(QString id, OxGuideMessages::OxGuideType type, QString title, QString text,
                              QString more);
    // Empties the list and fills it with the tour's guides, in display order;
    // calling it again rebuilds the same list. `optionsDialogName` is the
    // name of the preferences dialog the texts refer to; the product name is
    // the application's display name.
    static void AddMessages(const QString& optionsDialogName);
    // The id of the first guide in list order whose settings key
    // "Warnings/GuideDialogShown-<id>" does not read as true; empty when every
    // guide has been shown or the list is empty.
    static QString NextDisplayMessage();

signals:
    // The user closed the window with a button; `stop` only for the stop
    // button of a normal guide.
    void guideClosing(QString guideId, bool stop);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void on_labelGuideText_linkActivated(const QString& link);

private:
    struct ImageButton
    {
        bool pressed = false;
        bool pointerOver = false;
        QPixmap normal;
        QPixmap down;
    };

    bool IsNormal() const { return m_guideType == OxGuideMessages::OxGuideNormal; }
    QRect FirstButtonRect() const;
    QRect SecondButtonRect() const;
    // The button under `pos`, or null; the second only for a normal guide.
    ImageButton* ButtonAt(const QPoint& pos);
    void SetGuideText(const QString& text);
    void UpdateShape();
    void ForwardKey(QKeyEvent* event);

    Ui::OxGuideDialog* m_ui;
    OxGuideMessages::OxGuideType m_guideType = OxGuideMessages::OxGuideWelcome;
    QString m_title;
    QString m_text;
    QString m_moreText;
    QPoint m_pointTo;    // the pointer tip, one of the window's corners
    QPoint m_dragOffset; // press position on screen minus the frame's top-left
    bool m_bDragging = false;
    bool m_bMoreShown = false;
    bool m_bValid = false;
    QString m_guideId;
    QGraphicsDropShadowEffect m_shadow;
    ImageButton m_first;  // stop, or close for the welcome guide
    ImageButton m_second; // next; normal guides only

    static QList<OxGuideMessage> m_guideMessages;
    static std::function<QColor(const QColor&)> s_darkModeColor;
};
