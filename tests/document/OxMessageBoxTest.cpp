/*
 * Shows each kind of message box through its two call forms and checks what the user would see and
 * what the caller gets back. A MessageBoxAnswerer is created before every call, because the call
 * returns only once its box has been answered; it holds the prepared answer and afterwards the
 * record of the box. A table of function pointers lets one loop cover the four kinds. The main
 * window set for the short form is shared by the whole program, so the test that sets it also
 * clears it.
 */
#include "MessageBoxAnswerer.h"
#include "OxMessageBox.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

namespace {

using LongForm = int (*)(QWidget*, const QString&, const QString&, QMessageBox::StandardButtons,
                         QMessageBox::StandardButton);
using ShortForm = int (*)(const QString&, QMessageBox::StandardButtons, QMessageBox::StandardButton,
                          const char*);

struct Kind
{
    const char* name;
    LongForm longForm;
    ShortForm shortForm;
    QMessageBox::Icon icon;
};

// The same name stands twice in a row because the pointer type of the field picks the overload:
// LongForm the one with parent and title, ShortForm the one with a continuation string.
const Kind kKinds[] = {
    {"information", &OxMessageBox::information, &OxMessageBox::information, QMessageBox::Information},
    {"question", &OxMessageBox::question, &OxMessageBox::question, QMessageBox::Question},
    {"warning", &OxMessageBox::warning, &OxMessageBox::warning, QMessageBox::Warning},
    {"critical", &OxMessageBox::critical, &OxMessageBox::critical, QMessageBox::Critical},
};

TEST(OxMessageBoxTest, LongFormShowsAModalBoxAndReturnsTheButtonPressed)
{
    QWidget dialog;
    for (const Kind& kind : kKinds) {
        // The answer differs from the default button Yes, so a result of No cannot come from the
        // default.
        MessageBoxAnswerer answerer({QMessageBox::No});
        const int result = kind.longForm(&dialog, "Title", "Some text", QMessageBox::Yes | QMessageBox::No,
                                         QMessageBox::Yes);
        EXPECT_EQ(result, QMessageBox::No) << kind.name;
        // Has to stop the test, as shown[0] below needs an entry.
        ASSERT_EQ(answerer.shown.size(), 1u) << kind.name;
        const MessageBoxAnswerer::Shown& box = answerer.shown[0];
        EXPECT_EQ(box.icon, kind.icon) << kind.name;
        EXPECT_EQ(box.title, "Title");
        EXPECT_EQ(box.text, "Some text");
        EXPECT_EQ(box.parent, &dialog);
        EXPECT_EQ(box.buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(box.defaultButton, QMessageBox::Yes);
        EXPECT_TRUE(box.modal);
        // The box is gone once the call has returned.
        EXPECT_TRUE(answerer.lastBox.isNull()) << kind.name;
    }
}

TEST(OxMessageBoxTest, ShortFormBelongsToTheMainWindowWhateverIsActive)
{
    QWidget mainWindow;
    QWidget other;
    // An active window other than the main one makes a box that took the active window as its
    // parent fail the check.
    other.show();
    other.activateWindow();
    OxMessageBox::SetMainWindow(&mainWindow);
    for (const Kind& kind : kKinds) {
        for (const char* continuation : {"1stateActionDoNothing(int)", static_cast<const char*>(nullptr)}) {
            MessageBoxAnswerer answerer({QMessageBox::Ok});
            EXPECT_EQ(kind.shortForm("Done.", QMessageBox::Ok, QMessageBox::Ok, continuation), QMessageBox::Ok);
            ASSERT_EQ(answerer.shown.size(), 1u) << kind.name;
            EXPECT_EQ(answerer.shown[0].title, "Framelace");
            EXPECT_EQ(answerer.shown[0].parent, &mainWindow);
            EXPECT_EQ(answerer.shown[0].icon, kind.icon);
        }
    }
    // mainWindow is a local and dies here, so later boxes must not get it as their parent.
    OxMessageBox::SetMainWindow(nullptr);
}

TEST(OxMessageBoxTest, DefaultButtonLeftToQtWhenNoneOrNotShown)
{
    // Only Ok is shown, so Cancel is a default without a button. Whichever default Qt picks is
    // accepted.
    for (QMessageBox::StandardButton given : {QMessageBox::NoButton, QMessageBox::Cancel}) {
        MessageBoxAnswerer answerer({QMessageBox::Ok});
        OxMessageBox::warning(nullptr, "Title", "Text", QMessageBox::Ok, given);
        ASSERT_EQ(answerer.shown.size(), 1u);
        EXPECT_NE(answerer.shown[0].defaultButton, QMessageBox::Cancel);
        EXPECT_EQ(answerer.shown[0].parent, nullptr);
    }
}

TEST(OxMessageBoxTest, EscapeReturnsWhatQtReportsForTheEscapeButton)
{
    struct Case
    {
        QMessageBox::StandardButtons buttons;
        int expected;
    };
    // Qt takes Cancel as the escape button if there is one, a sole button whatever its role, and
    // otherwise a single No: Yes and No give No, Ok alone gives Ok.
    const Case cases[] = {
        {QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel},
        {QMessageBox::Yes | QMessageBox::No, QMessageBox::No},
        {QMessageBox::Ok, QMessageBox::Ok},
    };
    for (const Case& c : cases) {
        MessageBoxAnswerer answerer({MessageBoxAnswerer::Escape});
        EXPECT_EQ(OxMessageBox::question(nullptr, "Title", "Text", c.buttons, QMessageBox::NoButton), c.expected);
    }
}

TEST(OxMessageBoxTest, RepeatedBoxesLeaveNothingBehind)
{
    for (int i = 0; i < 5; ++i) {
        MessageBoxAnswerer answerer({QMessageBox::Close});
        OxMessageBox::information(nullptr, "Title", "Saved.", QMessageBox::Close, QMessageBox::Close);
    }
    QCoreApplication::processEvents();
    // A box without a parent is a top-level widget, so one left alive would be listed here; the
    // cast gives null for other widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<QMessageBox*>(w), nullptr);
}

} // namespace
