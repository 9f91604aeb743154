/*
 * Drives OxRateAppDlg through its child widgets and checks the visible texts, the layout, the
 * settings keys, the opened URLs and the calls back to the fixture. The fixture registers a
 * days-used counter and a thanks callback before each test, so the values the dialog reads and
 * reports live in fixture members. Widgets are looked up by object name. The tests open the dialog
 * both as an automatic prompt (first argument true) and on request (false), then compare what is
 * stored while it is open with what is stored once it is gone.
 */
#include "DialogTestTools.h"
#include "OxRateAppDlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTextDocument>
#include <QtTest>

namespace {

// Three states of this key matter to the tests: absent, true and false. An absent key has to stay
// distinguishable from a stored false.
const char kShowKey[] = "Warnings/ShowRateAppDlg2022-01-12";
const char kLastShowKey[] = "Warnings/LastShowOnDaysUsed";
const char kReview[] = FRAMELACE_REVIEW_URL;
const char kSupport[] = FRAMELACE_WEB_ORIGIN "/support.html";

// Stands in for the controller: its count of days of use and its thanks.
class OxRateAppDlgTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        OxRateAppDlg::SetDaysUsedCounter([this] { return m_daysUsed; });
        OxRateAppDlg::SetFeedbackThanks([this] { ++m_thanks; });
    }
    void TearDown() override
    {
        // Both callbacks capture the fixture, which is destroyed after each test, so they must be
        // unregistered here or a later dialog could call into a dead object.
        OxRateAppDlg::SetDaysUsedCounter(nullptr);
        OxRateAppDlg::SetFeedbackThanks(nullptr);
    }

    // Differs from the 2 that the key test stores beforehand, so a write of the current count can
    // be told from the old value.
    int m_daysUsed = 9;
    int m_thanks = 0;
};

QString Shown(const QWidget& dialog, const char* name)
{
    // Going through a text document strips the markup, so tests compare what the user reads. The
    // label must exist, as the lookup result is dereferenced unchecked.
    QTextDocument document;
    document.setHtml(dialog.findChild<QLabel*>(name)->text());
    return document.toPlainText();
}

// Resizes a shown dialog and waits until the window system has done so.
bool ResizeTo(QWidget& dialog, QSize size)
{
    dialog.resize(size);
    // Processes events until the size matches and returns false on timeout, for example if a
    // minimum size keeps the dialog larger than asked.
    return QTest::qWaitFor([&] { return dialog.size() == size; });
}

// Finds a child by type and object name. A miss is recorded as a non-fatal failure and null is
// still returned, so the caller runs on with it.
template <typename T>
T* Child(const QWidget& dialog, const char* name)
{
    T* child = dialog.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
}

TEST_F(OxRateAppDlgTest, TextsNameTheProductAndTheReviewSite)
{
    OxRateAppDlg dialog(true, nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Please Rate 'Framelace'");
    EXPECT_EQ(Shown(dialog, "labelRate"), "Rate 'Framelace'");
    EXPECT_EQ(Shown(dialog, "labelContact"), "Contact 'Framelace' support");
    // The link target is lost in the plain text, so it is looked for in the raw label text.
    EXPECT_TRUE(dialog.findChild<QLabel*>("labelContact")->text().contains(QString("href=\"%1\"").arg(kSupport)));
    const QString rateApp = Shown(dialog, "labelRateApp");
    EXPECT_TRUE(rateApp.startsWith("Please rate our App! If you have found our application useful"));
    EXPECT_TRUE(rateApp.contains("to jump to 'Framelace' on the review website.")) << rateApp.toStdString();
    EXPECT_TRUE(rateApp.endsWith("There you can rate our App with a single click or if you prefer a few words."))
        << rateApp.toStdString();
    EXPECT_TRUE(Shown(dialog, "labelAlt").contains("problems or issues with 'Framelace' or if you have"));
    for (const char* button : {"pushButtonTop", "pushButtonLeft"}) {
        auto* rate = Child<QPushButton>(dialog, button);
        EXPECT_EQ(rate->toolTip(), "Rate app");
        EXPECT_TRUE(rate->text().isEmpty());
        EXPECT_FALSE(rate->icon().isNull());
        EXPECT_EQ(rate->iconSize(), QSize(72, 72));
    }
}

TEST_F(OxRateAppDlgTest, SquareShowsTheTopButtonOnePixelWiderTheLeftOne)
{
    OxRateAppDlg dialog(true, nullptr);
    dialog.show();
    // A child reports itself visible only when its window is shown, so the visibility checks below
    // need this step first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* top = Child<QPushButton>(dialog, "pushButtonTop");
    auto* left = Child<QPushButton>(dialog, "pushButtonLeft");
    auto* box = Child<QCheckBox>(dialog, "checkBoxDontShowAgain");
    struct Case
    {
        QSize size;
        bool topShown;
        const char* where;
        const char* boxText;
    };
    // The left button appears only when width exceeds height: 601x600 switches to it, while
    // 600x600 and 600x601 keep the top one. The sizes alternate on one dialog, so the switch is
    // exercised in both directions, and the label wording and the line break in the box text must
    // follow each time.
    const Case cases[] = {
        {{600, 600}, true, "rate logo above to jump", "&Do not show this\ndialog again"},
        {{601, 600}, false, "rate logo to the left to jump", "&Do not show this dialog again"},
        {{600, 601}, true, "rate logo above to jump", "&Do not show this\ndialog again"},
        {{700, 600}, false, "rate logo to the left to jump", "&Do not show this dialog again"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ResizeTo(dialog, c.size)) << c.size.width();
        EXPECT_EQ(top->isVisible(), c.topShown) << c.size.width();
        EXPECT_EQ(left->isVisible(), !c.topShown) << c.size.width();
        EXPECT_TRUE(Shown(dialog, "labelRateApp").contains(c.where)) << c.size.width();
        EXPECT_EQ(box->text(), c.boxText) << c.size.width();
    }
}

// The settings keys over the dialog's events: what opening it writes, what
// the user's action writes while it is open, and what closing it writes.
TEST_F(OxRateAppDlgTest, KeysFollowTheDialogsEvents)
{
    const QSize square(600, 600);
    const QSize wide(700, 600);
    struct Case
    {
        const char* name;
        bool automatic;
        // An invalid QVariant means the key is not stored before the dialog opens.
        QVariant storedShow;
        QSize size;
        std::function<void(OxRateAppDlg&)> act;
        // An invalid QVariant here expects the key to be absent, since QSettings returns one for a
        // missing key without a default.
        QVariant showWhileOpen; // after opening and acting
        QVariant showAfterClose;
        QStringList opened;
    };
    auto click = [](const char* name) {
        return [name](OxRateAppDlg& d) { QTest::mouseClick(Child<QPushButton>(d, name), Qt::LeftButton); };
    };
    auto link = [](const char* name) {
        return [name](OxRateAppDlg& d) { EXPECT_TRUE(ClickLink(Child<QLabel>(d, name))) << name; };
    };
    auto nothing = [](OxRateAppDlg&) {};
    // The rows pin down when the show key changes. Opening on request turns a stored false into
    // true at once, and following a rating link writes false while the dialog is still open.
    // Ticking the box leaves the key absent until closing, which then writes false. The contact
    // link and a plain close leave the key as it was.
    const Case cases[] = {
        {"rating command re-arms", false, false, square, nothing, true, true, {}},
        {"rate logo above", true, QVariant(), square, click("pushButtonTop"), false, false, {kReview}},
        {"rate logo to the left", true, true, wide, click("pushButtonLeft"), false, false, {kReview}},
        {"rate link", false, QVariant(), square, link("labelRate"), false, false, {kReview}},
        {"box ticked", true, QVariant(), square,
         [](OxRateAppDlg& d) { Child<QCheckBox>(d, "checkBoxDontShowAgain")->setChecked(true); }, QVariant(), false,
         {}},
        {"closed otherwise", true, QVariant(), square, nothing, QVariant(), QVariant(), {}},
        {"closed otherwise, switched off", true, false, square, nothing, false, false, {}},
        {"contact link", true, QVariant(), square, link("labelContact"), QVariant(), QVariant(), {kSupport}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs the base set-up again for each row, because rows without a stored value expect the
        // key to be absent whatever the previous row wrote. The qualified call leaves the
        // registered callbacks alone, so the thanks count is reset separately.
        DialogTest::SetUp();
        m_thanks = 0;
        QSettings settings;
        if (c.storedShow.isValid())
            settings.setValue(kShowKey, c.storedShow);
        settings.setValue(kLastShowKey, 2);

        // Created on the heap so that the delete below fixes the moment of closing, with checks on
        // either side of it.
        auto* dialog = new OxRateAppDlg(c.automatic, nullptr);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        ASSERT_TRUE(ResizeTo(*dialog, c.size));
        c.act(*dialog);
        EXPECT_EQ(settings.value(kShowKey), c.showWhileOpen);
        // Still the 2 stored above: the days-used count may only be written on closing, when it
        // becomes 9. Thanks are likewise held back until then, even if a link was already
        // followed.
        EXPECT_EQ(settings.value(kLastShowKey).toInt(), 2);
        EXPECT_EQ(m_thanks, 0);

        delete dialog;
        EXPECT_EQ(settings.value(kShowKey), c.showAfterClose);
        EXPECT_EQ(settings.value(kLastShowKey).toInt(), m_daysUsed);
        // Thanks only after the user followed a link.
        EXPECT_EQ(m_thanks, c.opened.isEmpty() ? 0 : 1);
        EXPECT_EQ(OpenedUrls(c.opened.size()), c.opened);
    }
}

TEST_F(OxRateAppDlgTest, OnRequestTheBoxIsHidden)
{
    OxRateAppDlg onRequest(false, nullptr);
    onRequest.show();
    // The box is hidden explicitly in this mode, since the dialog itself has been shown by now.
    EXPECT_FALSE(Child<QCheckBox>(onRequest, "checkBoxDontShowAgain")->isVisible());
    OxRateAppDlg automatic(true, nullptr);
    automatic.show();
    EXPECT_TRUE(Child<QCheckBox>(automatic, "checkBoxDontShowAgain")->isVisible());
}

// As the controller runs the automatic prompt: deleted on close, modal.
TEST_F(OxRateAppDlgTest, AutomaticPromptClosedWithTheBoxTicked)
{
    // The dialog deletes itself on closing, so a QPointer is used: it turns null on destruction
    // and can be tested afterwards.
    QPointer<OxRateAppDlg> dialog = new OxRateAppDlg(true, nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    const int result = ExecAndAnswer(*dialog, [](QDialog& d) {
        // The box has to be ticked before the close button is pressed, as that click ends the
        // dialog.
        QTest::mouseClick(Child<QCheckBox>(d, "checkBoxDontShowAgain"), Qt::LeftButton);
        QTest::mouseClick(Child<QPushButton>(d, "pushButtonClose"), Qt::LeftButton);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    QApplication::processEvents();
    EXPECT_TRUE(dialog.isNull());
    QSettings settings;
    EXPECT_EQ(settings.value(kShowKey), QVariant(false));
    EXPECT_EQ(settings.value(kLastShowKey), QVariant(m_daysUsed));
    // No link was followed, so closing with the box ticked must not trigger thanks.
    EXPECT_EQ(m_thanks, 0);
}

} // namespace
