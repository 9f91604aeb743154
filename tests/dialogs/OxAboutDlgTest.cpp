/*
 * Checks what the About dialog shows against the name and version set by the test application, and
 * works its link and Close button with clicks. Child widgets are found by object name, so renaming
 * one in the form breaks these tests.
 */
#include "DialogTestTools.h"
#include "OxAboutDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

namespace {

using OxAboutDlgTest = DialogTest;

QString LabelText(const QDialog& dialog, const char* name)
{
    return dialog.findChild<QLabel*>(name)->text();
}

TEST_F(OxAboutDlgTest, NamesProductBuildProcessorAndQt)
{
    OxAboutDlg dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("About Framelace\u2122"));
    EXPECT_EQ(LabelText(dialog, "labelProduct"), QString::fromUtf8("Framelace\u2122"));
    EXPECT_EQ(LabelText(dialog, "labelBuildNo"), "Build number: 3.2.5.137 [x86_64]");
    // qVersion() is the version of the Qt library loaded at run time.
    EXPECT_EQ(LabelText(dialog, "labelQtVer"), QString("Qt Version: %1").arg(qVersion()));
    EXPECT_TRUE(LabelText(dialog, "labelCopyright").contains("Ox Software Ltd"));
}

TEST_F(OxAboutDlgTest, WebLinkOpensTheMakersSiteInTheBrowser)
{
    OxAboutDlg dialog(nullptr);
    dialog.show();
    ASSERT_TRUE(ClickLink(dialog.findChild<QLabel*>("labelWebLink")));
    EXPECT_EQ(OpenedUrls(1), QStringList{FRAMELACE_WEB_ORIGIN});
}

TEST_F(OxAboutDlgTest, CloseButtonEndsTheDialog)
{
    OxAboutDlg dialog(nullptr);
    const int result = ExecAndAnswer(dialog, [](QDialog& d) {
        d.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Close)->click();
    });
    // Qt gives a Close button the reject role, so Accepted shows that the dialog itself ends with
    // that result.
    EXPECT_EQ(result, QDialog::Accepted);
}

// Also run with QT_SCALE_FACTOR=2.
TEST_F(OxAboutDlgTest, LogoIsSharpAtTheScreensPixelRatio)
{
    OxAboutDlg dialog(nullptr);
    dialog.show();
    auto* logo = dialog.findChild<QLabel*>("labelIconLogo");
    const int ratio = qEnvironmentVariable("QT_SCALE_FACTOR") == "2" ? 2 : 1;
    EXPECT_EQ(logo->devicePixelRatio(), ratio);
    EXPECT_EQ(logo->size(), QSize(128, 128));
    ASSERT_NE(logo->pixmap(), nullptr);
    ASSERT_FALSE(logo->pixmap()->isNull());
    // At ratio 2 the 128-pixel label needs an image 256 pixels high; a smaller one would be
    // stretched and blurred.
    EXPECT_EQ(logo->pixmap()->height(), 128 * ratio);
    EXPECT_EQ(logo->pixmap()->devicePixelRatio(), ratio);
}

} // namespace
