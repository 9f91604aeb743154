/*
 * Checks the new-version dialog: its texts for a given version, its arrow image, its download link
 * and its Close button. Label texts are compared after their markup is stripped, so the tests hold
 * the wording and line breaks but not the styling.
 */
#include "DialogTestTools.h"
#include "OxNewVersionDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>

namespace {

using OxNewVersionDlgTest = DialogTest;

// What a label shows, without its markup.
QString Shown(const QDialog& dialog, const char* name)
{
    // A text document turns the HTML into what is displayed, so a line break in the markup becomes
    // the "\n" that the expected texts contain.
    QTextDocument document;
    document.setHtml(dialog.findChild<QLabel*>(name)->text());
    return document.toPlainText();
}

TEST_F(OxNewVersionDlgTest, NamesTheNewVersionAndTheProduct)
{
    struct Case
    {
        QString version;
        QString shown;
    };
    const Case cases[] = {
        {"3.2.6.0", "New Version Available:\n'Framelace' 3.2.6.0"},
        // The Version menu entry hands over its whole text.
        {"Version: 3.10.0.0", "New Version Available:\n'Framelace' Version: 3.10.0.0"},
    };
    // The version string is shown exactly as handed over; a "Version: " prefix is neither removed
    // nor doubled.
    for (const Case& c : cases) {
        OxNewVersionDlg dialog(c.version, nullptr);
        EXPECT_EQ(dialog.windowTitle(), "New Version Available");
        EXPECT_EQ(Shown(dialog, "labelNewVersionAvail"), c.shown);
        EXPECT_EQ(Shown(dialog, "labelNewVersionAvail_2"),
                  "A new version of 'Framelace' is available and can be downloaded from our website using the "
                  "link below.");
        EXPECT_EQ(Shown(dialog, "labelDownloadLink"), FRAMELACE_WEB_ORIGIN "/downloads.html");
        // A label without a picture gives a null pointer, while a picture that failed to load
        // gives a pixmap that is itself null, so both are checked.
        const QPixmap* arrow = dialog.findChild<QLabel*>("labelDownloadImage")->pixmap();
        ASSERT_NE(arrow, nullptr);
        EXPECT_FALSE(arrow->isNull());
    }
}

TEST_F(OxNewVersionDlgTest, DownloadLinkOpensTheDownloadsPage)
{
    OxNewVersionDlg dialog("3.2.6.0", nullptr);
    dialog.show();
    // Asserted first, because without a click that reached the link the list of opened addresses
    // would say nothing about the dialog.
    ASSERT_TRUE(ClickLink(dialog.findChild<QLabel*>("labelDownloadLink")));
    EXPECT_EQ(OpenedUrls(1), QStringList{FRAMELACE_WEB_ORIGIN "/downloads.html"});
}

TEST_F(OxNewVersionDlgTest, CloseButtonEndsTheDialog)
{
    OxNewVersionDlg dialog("3.2.6.0", nullptr);
    const int result = ExecAndAnswer(dialog, [](QDialog& d) {
        d.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Close)->click();
    });
    // The Close button has the reject role, so the dialog ends with Rejected although nothing was
    // refused.
    EXPECT_EQ(result, QDialog::Rejected);
}

} // namespace
