/*
 * Tests the guide window's placement, shape, buttons, dragging, growing text, colours and key
 * handling by sending it events and reading back its geometry, mask and painted pixels. Most tests
 * get their window from ShownGuide, which places it against a target inside kBounds and shows it.
 * The fixture fills the guide list first, because ids are looked up there, and finally removes the
 * colour mapping, which all guides share. A guide reports its closing through guideClosing, with
 * its id and whether the user wants no more guides.
 */
#include "DialogTestTools.h"
#include "OxGuideDialog.h"

#include <QBitmap>
#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QToolTip>
#include <QtTest>

#include <memory>

namespace {

// Given to PointToAction as the area around the target, so that the quarter a target lies in does
// not depend on the real screen.
const QRect kBounds(0, 0, 1000, 800);
// A button-sized target in the top-left quarter of kBounds: the guide goes
// below and to the right of it.
const QRect kTopLeftTarget(300, 200, 40, 30);

class OxGuideDialogTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        OxGuideDialog::AddMessages("Preferences");
    }
    // The mapping is static, so one left behind would colour the guides of later tests. TearDown
    // also runs after a failed ASSERT, which a reset at the end of the test would not.
    void TearDown() override { OxGuideDialog::SetDarkModeColor(nullptr); }
};

std::unique_ptr<OxGuideDialog> ShownGuide(const QString& id, QRect target = kTopLeftTarget, QWidget* parent = nullptr)
{
    auto guide = std::make_unique<OxGuideDialog>(id, parent);
    // Placed before it is shown, so the window already has its position when it first appears.
    guide->PointToAction(target, kBounds);
    guide->show();
    // An ASSERT needs a function returning void, so a guide that is not exposed fails the test
    // here but is still returned.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(guide.get()));
    return guide;
}

bool WaitUntil(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 3000)
        QTest::qWait(10);
    // Asked once more after the loop, so a condition that comes true during the last wait still
    // counts. It may be called many times and should therefore change nothing.
    return condition();
}

// The tool tip shown for a help request at `pos`; empty when none shows.
QString ToolTipAt(QWidget* guide, const QPoint& pos)
{
    // Qt hides a tool tip with a delay. Without the wait, the tip of an earlier request could be
    // taken for the answer to this one.
    QToolTip::hideText();
    EXPECT_TRUE(WaitUntil([] { return !QToolTip::isVisible(); }));
    QHelpEvent help(QEvent::ToolTip, pos, guide->mapToGlobal(pos));
    EXPECT_TRUE(QApplication::sendEvent(guide, &help));
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// The button places follow from the window's current size, so they have to be worked out again
// after it has grown. In a window of 400 by 300, Stop starts at (188, 230), Next at (212, 230) and
// Close at (330, 230), which leaves 8 pixels between Stop and Next.
QRect StopRect(const QWidget& g) { return QRect(g.width() / 2 - 12, g.height() - 70, 16, 16); }
QRect NextRect(const QWidget& g) { return QRect(g.width() / 2 + 12, g.height() - 70, 16, 16); }
QRect CloseRect(const QWidget& g) { return QRect(g.width() - 70, g.height() - 70, 16, 16); }

// Mouse events at screen positions, as the pointer moves over a window that
// may move under it.
void Press(QWidget* w, QPoint global, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mousePress(w, button, Qt::NoModifier, w->mapFromGlobal(global));
}
void Move(QWidget* w, QPoint global)
{
    // Local coordinates are worked out for each event: once a drag has moved the window by (15,
    // 10), the same screen point lies 15 pixels further left and 10 higher inside it.
    QTest::mouseMove(w, w->mapFromGlobal(global));
}
void Release(QWidget* w, QPoint global, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseRelease(w, button, Qt::NoModifier, w->mapFromGlobal(global));
}

QColor PixelAt(QWidget* w, QPoint pos)
{
    // grab() paints the widget anew instead of reading the screen, so windows on top of it do not
    // matter. The position matches the image's pixels at a pixel ratio of 1.
    return w->grab().toImage().pixelColor(pos);
}

// The colour of a button image at the point where the tests look at it.
QColor ImagePixel(const char* image)
{
    // The centre of this rectangle is (7, 7), the same offset that the centres of StopRect and
    // NextRect have from their corners, so the colours can be compared directly.
    return QImage(QString(":/Resources/%1.png").arg(image)).pixelColor(QRect(0, 0, 16, 16).center());
}

TEST_F(OxGuideDialogTest, ButtonsByGuideType)
{
    struct Button
    {
        // A function, because the place depends on the size of a guide that has yet to be created.
        std::function<QRect(const QWidget&)> rect;
        const char* toolTip;
        bool stop;
    };
    struct Case
    {
        const char* id;
        std::vector<Button> buttons;
        // Places where the other type of guide has its buttons; here they must show no tool tip
        // and close nothing.
        std::vector<std::function<QRect(const QWidget&)>> noButtons;
    };
    const Case cases[] = {
        {"welcome", {{CloseRect, "Dismiss popup", false}}, {StopRect, NextRect}},
        {"options", {{StopRect, "Stop displaying popups", true}, {NextRect, "Show next popup guide", false}}, {CloseRect}},
    };
    for (const Case& c : cases) {
        for (const Button& b : c.buttons) {
            // Each button gets a new guide, since a click that works closes it.
            auto guide = ShownGuide(c.id);
            const QRect rect = b.rect(*guide);
            EXPECT_EQ(ToolTipAt(guide.get(), rect.center()), b.toolTip) << c.id;
            // This point is just outside the button, while the click below lands on its last pixel
            // inside. For a button at (188, 230) these are (187, 229) and (203, 245), so both ends
            // of the area are checked.
            EXPECT_EQ(ToolTipAt(guide.get(), rect.topLeft() - QPoint(1, 1)), "") << c.id;

            QSignalSpy closing(guide.get(), &OxGuideDialog::guideClosing);
            QTest::mouseClick(guide.get(), Qt::LeftButton, Qt::NoModifier, rect.bottomRight());
            // An ASSERT, because the lines below read the first signal and there must be one.
            ASSERT_EQ(closing.size(), 1) << c.id << " " << b.toolTip;
            EXPECT_EQ(closing[0][0].toString(), c.id);
            EXPECT_EQ(closing[0][1].toBool(), b.stop);
            EXPECT_FALSE(guide->isVisible());
        }
        for (const auto& rect : c.noButtons) {
            auto guide = ShownGuide(c.id);
            const QPoint where = rect(*guide).center();
            EXPECT_EQ(ToolTipAt(guide.get(), where), "") << c.id;
            QSignalSpy closing(guide.get(), &OxGuideDialog::guideClosing);
            QTest::mouseClick(guide.get(), Qt::LeftButton, Qt::NoModifier, where);
            EXPECT_EQ(closing.size(), 0) << c.id;
            EXPECT_TRUE(guide->isVisible());
        }
    }
}

TEST_F(OxGuideDialogTest, PressDragOffAndRelease)
{
    const QColor stopNormal = ImagePixel("stop_guide");
    const QColor stopPressed = ImagePixel("stop_guide_down");
    // If both images had the same colour at this point, the checks below could not tell a pressed
    // button from a normal one.
    ASSERT_NE(stopNormal, stopPressed);
    auto guide = ShownGuide("options");
    const QPoint start = guide->pos();
    // Taken as screen positions before any event, so they would still mean the same points if the
    // window moved by mistake.
    const QPoint stop = guide->mapToGlobal(StopRect(*guide).center());
    const QPoint text = guide->mapToGlobal(QPoint(guide->width() / 2, 70));
    QSignalSpy closing(guide.get(), &OxGuideDialog::guideClosing);

    // Pressed, dragged off and released elsewhere: nothing, and the held
    // button never drags the window.
    Press(guide.get(), stop);
    EXPECT_EQ(PixelAt(guide.get(), StopRect(*guide).center()), stopPressed);
    Move(guide.get(), text);
    EXPECT_EQ(PixelAt(guide.get(), StopRect(*guide).center()), stopNormal);
    Release(guide.get(), text);
    EXPECT_EQ(closing.size(), 0);
    EXPECT_TRUE(guide->isVisible());
    EXPECT_EQ(guide->pos(), start);

    // Dragged back before the release: pressed again, and the release closes.
    Press(guide.get(), stop);
    Move(guide.get(), text);
    Move(guide.get(), stop);
    EXPECT_EQ(PixelAt(guide.get(), StopRect(*guide).center()), stopPressed);
    Release(guide.get(), stop);
    ASSERT_EQ(closing.size(), 1);
    EXPECT_EQ(closing[0][1].toBool(), true);
    EXPECT_FALSE(guide->isVisible());

    // Other buttons of the mouse do nothing.
    auto other = ShownGuide("options");
    QSignalSpy otherClosing(other.get(), &OxGuideDialog::guideClosing);
    const QPoint next = other->mapToGlobal(NextRect(*other).center());
    Press(other.get(), next, Qt::RightButton);
    Release(other.get(), next, Qt::RightButton);
    EXPECT_EQ(otherClosing.size(), 0);
    EXPECT_TRUE(other->isVisible());
    EXPECT_EQ(PixelAt(other.get(), NextRect(*other).center()), ImagePixel("play_guide"));
}

TEST_F(OxGuideDialogTest, TextDragsTheWindowALinkDoesNot)
{
    auto guide = ShownGuide("open");
    auto* label = guide->findChild<QLabel*>("labelGuideText");
    const QPoint drag(30, 20);

    // Outside the link the text area drags the window.
    QPoint start = guide->pos();
    const QPoint onText = label->mapToGlobal(QPoint(3, 3));
    // The press is sent to the guide itself and not to the label, so the guide has to work out
    // whether a link lies under the pointer.
    Press(guide.get(), onText);
    // The drag takes two steps because the window moves under the pointer after the first, by (15,
    // 10). A guide that measured the second step from the wrong point would not end at exactly
    // (30, 20).
    Move(guide.get(), onText + drag / 2);
    Move(guide.get(), onText + drag);
    Release(guide.get(), onText + drag);
    EXPECT_EQ(guide->pos(), start + drag);

    // A press on the link stays with the link: no drag, and the release on
    // it unfolds the "more" text.
    start = guide->pos();
    const QSize before = guide->size();
    const QPoint link = FindLink(label);
    ASSERT_GE(link.x(), 0);
    const QPoint onLink = label->mapToGlobal(link);
    Press(guide.get(), onLink);
    Move(guide.get(), onLink + drag);
    EXPECT_EQ(guide->pos(), start);
    // The pointer goes back first, as the release has to fall on the link to count as a click on
    // it.
    Move(guide.get(), onLink);
    Release(guide.get(), onLink);
    // Only x is compared; which edge stays in place when the window grows is checked in
    // MoreGrowsOnceAwayFromTheTip.
    EXPECT_EQ(guide->pos().x(), start.x());
    EXPECT_GT(guide->height(), before.height());
    EXPECT_TRUE(guide->isVisible());
}

TEST_F(OxGuideDialogTest, PlacementByRoomAroundTheTarget)
{
    struct Case
    {
        const char* name;
        QRect target;
        bool above;
        bool left;
    };
    // The tie case leaves 480 pixels free on the left and right and 380 above and below. The last
    // two targets have no size and stand for a single point.
    const Case cases[] = {
        {"top-left quarter", QRect(100, 100, 40, 30), false, false},
        {"top-right quarter", QRect(860, 100, 40, 30), false, true},
        {"bottom-left quarter", QRect(100, 700, 40, 30), true, false},
        {"bottom-right quarter", QRect(860, 700, 40, 30), true, true},
        {"ties go below and right", QRect(480, 380, 40, 40), false, false},
        {"point above left", QRect(QPoint(700, 600), QSize(0, 0)), true, true},
        {"point below right", QRect(QPoint(200, 100), QSize(0, 0)), false, false},
    };
    for (const Case& c : cases) {
        for (const char* id : {"welcome", "open"}) {
            auto guide = ShownGuide(id, c.target);
            // The tip reaches 5 pixels into a target that has a size. For the first case right()
            // is 139 and bottom() 129, so the tip is at (134, 124). QRect counts right() as left +
            // width - 1, so the empty target at (200, 100) puts the tip at (199, 99).
            const int inset = c.target.width() > 0 ? 5 : 0;
            const QPoint tip(c.left ? c.target.left() + inset : c.target.right() - inset,
                             c.above ? c.target.top() + inset : c.target.bottom() - inset);
            // On the right and bottom this is one past the last pixel, so it is not inside the
            // window itself. For a guide of 400 by 300 placed above and left it is (400, 300), and
            // a tenth of the way to the centre gives (380, 285), which the mask must contain.
            const QPoint corner(c.left ? guide->width() : 0, c.above ? guide->height() : 0);
            EXPECT_EQ(guide->pos() + corner, tip) << c.name << " " << id;

            // The pointer reaches into that corner; the opposite one is cut away.
            // Every triangle points from its tip at the window's centre.
            const QPoint nearTip = corner + (guide->rect().center() - corner) / 10;
            const QRegion shape = guide->mask();
            EXPECT_TRUE(shape.contains(nearTip)) << c.name << " " << id;
            const QPoint opposite(c.left ? 2 : guide->width() - 3, c.above ? 2 : guide->height() - 3);
            EXPECT_FALSE(shape.contains(opposite)) << c.name << " " << id;
            EXPECT_TRUE(shape.contains(QRect(guide->rect().center(), QSize(1, 1)))) << c.name << " " << id;
        }
    }
}

TEST_F(OxGuideDialogTest, MoreGrowsOnceAwayFromTheTip)
{
    struct Case
    {
        const char* name;
        QRect target;
        bool tipRight;
        bool tipBottom;
    };
    const Case cases[] = {
        {"placed above and left", QRect(860, 700, 40, 30), true, true},
        {"placed below and right", QRect(100, 100, 40, 30), false, false},
    };
    for (const Case& c : cases) {
        auto guide = ShownGuide("open", c.target);
        // The tip is the corner nearest the target. A guide placed above and left has it at the
        // bottom right, so growing must move the window up; one placed below and right must keep
        // its top left corner.
        auto tipOnScreen = [&] {
            return guide->pos() + QPoint(c.tipRight ? guide->width() : 0, c.tipBottom ? guide->height() : 0);
        };
        const QPoint tip = tipOnScreen();
        const QSize before = guide->size();
        auto* label = guide->findChild<QLabel*>("labelGuideText");
        ASSERT_TRUE(ClickLink(label)) << c.name;
        EXPECT_GT(guide->height(), before.height()) << c.name;
        EXPECT_EQ(tipOnScreen(), tip) << c.name;
        EXPECT_TRUE(label->text().contains("Supported file extensions are")) << c.name;

        const QRect grown = guide->geometry();
        // Emitted directly, so the second request arrives whether or not the label still shows the
        // link. It must not add the text again.
        emit label->linkActivated("#more");
        EXPECT_EQ(guide->geometry(), grown) << c.name;
    }

    // Two requests that must change nothing: one to a guide without further text, and one whose
    // link differs in case.
    for (const auto& [id, link] : {std::pair{"options", "#more"}, std::pair{"open", "#More"}}) {
        auto guide = ShownGuide(id);
        const QRect before = guide->geometry();
        emit guide->findChild<QLabel*>("labelGuideText")->linkActivated(link);
        EXPECT_EQ(guide->geometry(), before) << id << " " << link;
    }
}

TEST_F(OxGuideDialogTest, UnknownIdIsAnInvalidWelcomeStyleWindow)
{
    OxGuideDialog guide("no_such_guide", nullptr);
    EXPECT_FALSE(guide.IsValid());
    // An unknown id still gives a window with a title, a text and a Close button, so a caller has
    // to ask IsValid() to notice it.
    EXPECT_TRUE(guide.findChild<QLabel*>("labelGuideTitle")->text().contains("Unknown id"));
    EXPECT_TRUE(guide.findChild<QLabel*>("labelGuideText")->text().contains("<p>Unknown message</p>"));
    EXPECT_EQ(ToolTipAt(&guide, CloseRect(guide).center()), "Dismiss popup");
    QSignalSpy closing(&guide, &OxGuideDialog::guideClosing);
    guide.show();
    QTest::mouseClick(&guide, Qt::LeftButton, Qt::NoModifier, CloseRect(guide).center());
    ASSERT_EQ(closing.size(), 1);
    // The id reported is empty, not the name that was asked for.
    EXPECT_EQ(closing[0][0].toString(), "");
    // Ids match exactly.
    EXPECT_FALSE(OxGuideDialog("Welcome", nullptr).IsValid());
    EXPECT_TRUE(OxGuideDialog("welcome", nullptr).IsValid());
}

TEST_F(OxGuideDialogTest, BodyColoursThroughTheDarkModeMapping)
{
    // Keeps hue and saturation and turns the lightness round: the welcome colour, at about 0.74,
    // becomes about 0.26. That is far enough from the light colour for a mapping that is not
    // applied to fail the test.
    auto invertLightness = [](const QColor& c) {
        return QColor::fromHslF(c.hslHueF(), c.hslSaturationF(), 1.0 - c.lightnessF());
    };
    struct Case
    {
        const char* id;
        QColor light;
    };
    const Case cases[] = {{"welcome", QColor(129, 247, 243)}, {"options", QColor(170, 220, 130)}};
    for (const Case& c : cases) {
        for (bool dark : {false, true}) {
            // Set before the guide is created; nullptr brings back the light colours.
            OxGuideDialog::SetDarkModeColor(dark ? std::function<QColor(const QColor&)>(invertLightness) : nullptr);
            auto guide = ShownGuide(c.id);
            // At 60% of the height the gradient is the body colour itself;
            // the label margin leaves the left edge free.
            const QColor shown = PixelAt(guide.get(), QPoint(50, guide->height() * 6 / 10));
            const QColor expected = dark ? invertLightness(c.light) : c.light;
            // The margin of 3 allows for rounding in the gradient and in the conversion to HSL and
            // back.
            EXPECT_NEAR(shown.red(), expected.red(), 3) << c.id << " dark " << dark;
            EXPECT_NEAR(shown.green(), expected.green(), 3) << c.id << " dark " << dark;
            EXPECT_NEAR(shown.blue(), expected.blue(), 3) << c.id << " dark " << dark;
            // Darker towards the top.
            EXPECT_LT(PixelAt(guide.get(), QPoint(50, 45)).lightness(), shown.lightness()) << c.id;
        }
    }
}

// A parent window that notes the keys reaching it, press and release as separate entries in order
// of arrival. It does not call the base class, so the events count as handled and go no further.
class KeyRecorder : public QWidget
{
public:
    std::vector<std::pair<QEvent::Type, int>> keys;

protected:
    void keyPressEvent(QKeyEvent* e) override { keys.push_back({e->type(), e->key()}); }
    void keyReleaseEvent(QKeyEvent* e) override { keys.push_back({e->type(), e->key()}); }
};

TEST_F(OxGuideDialogTest, KeysGoToTheMainWindowOnly)
{
    for (const char* parentName : {"MainWindow", "SomeDialog"}) {
        // Declared before the guide, so that the guide is destroyed first. The other way round,
        // the parent would delete its child and the unique_ptr would delete it again.
        KeyRecorder parent;
        parent.setObjectName(parentName);
        auto guide = ShownGuide("options", kTopLeftTarget, &parent);
        QTest::keyClick(guide.get(), Qt::Key_Space);
        // The parent's object name decides. Qt does not pass unhandled keys from a window on to
        // its parent, so whatever arrives here was forwarded by the guide.
        const bool forwarded = QString(parentName) == "MainWindow";
        const std::vector<std::pair<QEvent::Type, int>> expected =
            forwarded ? std::vector<std::pair<QEvent::Type, int>>{{QEvent::KeyPress, Qt::Key_Space},
                                                                  {QEvent::KeyRelease, Qt::Key_Space}}
                      : std::vector<std::pair<QEvent::Type, int>>{};
        EXPECT_EQ(parent.keys, expected) << parentName;
    }
}

} // namespace
