// The Help menu's web page and manual, in the real window on the X server,
// where pages open through the desktop's opener: a recording stand-in for
// xdg-open found first in PATH. The manual test also runs from a copy of
// this program in a folder without the manual beside it.
#include "DialogTestTools.h"
#include "ModalHook.h"
#include "OxQmlController.h"
#include "WindowTestTools.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>
#include <QUrl>

namespace {

class WindowHelpTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        m_record = Home() + "/opened.txt";
        qputenv("FRAMELACE_OPENED_URLS", QFile::encodeName(m_record));
        if (!qgetenv("PATH").startsWith(FRAMELACE_TEST_STUBS))
            qputenv("PATH", QByteArray(FRAMELACE_TEST_STUBS ":") + qgetenv("PATH"));
    }

    QString m_record;
};

TEST_F(WindowHelpTest, SupportPageOpensInTheBrowser)
{
    MakeWindow();
    Action("actionContact_Support")->trigger();
    EXPECT_EQ(OpenedUrls(1), QStringList({FRAMELACE_WEB_ORIGIN "/support.html"}));
}

TEST_F(WindowHelpTest, ManualOpensOrABoxSaysItCannot)
{
    MakeWindow();
    const QString manual = QCoreApplication::applicationDirPath() + "/../share/framelace/Framelace_Manual.pdf";
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    ModalHook hook([&](QWidget* widget) {
        if (auto* box = qobject_cast<QMessageBox*>(widget)) {
            text = box->text();
            icon = box->icon();
        }
        static_cast<QDialog*>(widget)->reject();
    });
    // The copied program's run says where it expects no manual.
    if (qEnvironmentVariableIsSet("FRAMELACE_MANUAL_EXPECTED"))
        ASSERT_EQ(QFileInfo::exists(manual), qEnvironmentVariableIntValue("FRAMELACE_MANUAL_EXPECTED") == 1);
    Action("actionView_Manual_PDF")->trigger();
    if (QFileInfo::exists(manual)) {
        EXPECT_EQ(OpenedUrls(1), QStringList({QUrl::fromLocalFile(QFileInfo(manual).absoluteFilePath()).toString()}));
        EXPECT_TRUE(hook.classes.isEmpty());
    } else {
        // The opener would start for a missing file too and report success.
        EXPECT_EQ(hook.classes, QStringList({"QMessageBox"}));
        EXPECT_EQ(text, "Unable to launch the default PDF viewer");
        EXPECT_EQ(icon, QMessageBox::Critical);
        QTest::qWait(300);
        EXPECT_TRUE(OpenedUrls(0).isEmpty());
    }
}

} // namespace
