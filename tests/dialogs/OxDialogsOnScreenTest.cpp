// The dialogs on a real X server: the FAQ
// link opens the user's browser through xdg-open, and each dialog leaves a
// screenshot in screenshots/ beside the test for a person to look at.
#include "DialogTestTools.h"
#include "OxConvertWarnDlg.h"
#include "OxHeAacWarningDlg.h"
#include "OxInsertSilenceDlg.h"
#include "OxLameInstallDlg.h"
#include "OxMacMusicWarning.h"
#include "OxSaveProjWarnDlg.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QtTest/QTest>

#include <memory>

namespace {

using DialogsOnScreenTest = DialogTest;

TEST_F(DialogsOnScreenTest, FaqLinkOpensInTheBrowser)
{
    OxMacMusicWarning dialog(nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* link = dialog.findChild<QLabel*>("label_2");
    QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, link->rect().center());

    EXPECT_EQ(OpenedUrls(1), QStringList{FRAMELACE_WEB_ORIGIN "/faq.html#mac_sandbox"});
}

TEST_F(DialogsOnScreenTest, Screenshots)
{
    QLineEdit* field = nullptr;
    auto silence = [&field] {
        auto* dialog = new OxInsertSilenceDlg(Mp3Format(), nullptr);
        field = dialog->findChild<QLineEdit*>("lineEditInsSilentSecs");
        return dialog;
    };
    const std::vector<std::pair<const char*, std::function<QDialog*()>>> dialogs = {
        {"OxConvertWarnDlg", [] { return new OxConvertWarnDlg(nullptr); }},
        {"OxSaveProjWarnDlg", [] { return new OxSaveProjWarnDlg(nullptr); }},
        {"OxLameInstallDlg", [] { return new OxLameInstallDlg(nullptr); }},
        {"OxMacMusicWarning", [] { return new OxMacMusicWarning(nullptr); }},
        {"OxHeAacWarningDlg", [] { return new OxHeAacWarningDlg(nullptr); }},
        {"OxInsertSilenceDlg", silence},
    };
    ASSERT_TRUE(QDir().mkpath("screenshots"));
    for (const auto& [name, make] : dialogs) {
        SCOPED_TRACE(name);
        std::unique_ptr<QDialog> dialog(make());
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        if (dialog->objectName() == "OxInsertSilenceDlg")
            QTest::keyClicks(field, "1.5");
        QTest::qWait(200);
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(dialog->winId());
        ASSERT_FALSE(shot.isNull());
        EXPECT_EQ(shot.size(), dialog->size());
        EXPECT_TRUE(shot.save(QString("screenshots/%1.png").arg(name)));
    }
}

} // namespace
