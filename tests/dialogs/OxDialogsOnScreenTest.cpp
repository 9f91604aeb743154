// The dialogs on a real X server: the FAQ
// link opens the user's browser through xdg-open, and each dialog leaves a
// screenshot in screenshots/ beside the test for a person to look at.
#include "DialogTestTools.h"
#include "OxConvertWarnDlg.h"
#include "OxHeAacWarningDlg.h"
#include "OxInsertSilenceDlg.h"
#include "OxLameInstallDlg.h"
#include "OxMacMusicWarning.h"
#include "OxOptions.h"
#include "OxSaveProjWarnDlg.h"
#include "ui_OxOptions.h"

#include <QCheckBox>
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
    // The click goes to the middle of the label without a search for the link, so the link's text
    // has to cover that point.
    QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, link->rect().center());

    EXPECT_EQ(OpenedUrls(1), QStringList{FRAMELACE_WEB_ORIGIN "/faq.html#mac_sandbox"});
}

TEST_F(DialogsOnScreenTest, PreferencesFaqLinkOpensInTheBrowser)
{
    OxOptions dialog(nullptr);
    // The page with the link has to be in front before the label can be searched and clicked with
    // the pointer.
    dialog.GetForm()->tabWidgetAppearance->setCurrentWidget(dialog.GetForm()->tabRecording);
    dialog.show();
    ASSERT_TRUE(ClickLink(dialog.GetForm()->label_2));

    EXPECT_EQ(OpenedUrls(1), QStringList{FRAMELACE_WEB_ORIGIN "/faq.html#mp3encoder_lame"});
}

// Each tab of the Preferences, filled as the main window fills it with the
// program's default options.
TEST_F(DialogsOnScreenTest, PreferencesScreenshots)
{
    // The path is relative to the working directory. mkpath also succeeds when the folder exists,
    // so a later run overwrites the earlier pictures.
    ASSERT_TRUE(QDir().mkpath("screenshots"));
    OxOptions dialog(nullptr);
    const Ui::OxOptions& form = *dialog.GetForm();
    form.spinBoxHZoom->setValue(1);
    form.spinBoxDisplayOffset->setValue(50);
    form.checkBoxDisplayGap->setChecked(true);
    dialog.SetBlockNavigateSecs(0.5);
    dialog.SetPageNavigateSecs(5.0);
    form.checkBoxTurnOnPopupGuides->setChecked(true);
    for (QCheckBox* shown : {form.checkBoxShowMainToolbar, form.checkBoxShowEditToolbar, form.checkBoxShowMediaToolbar,
                             form.checkBoxShowOptionsToolbar, form.checkBoxShowEffectsToolbar,
                             form.checkBoxLargeMainToolbar, form.checkBoxMainTextToolbar})
        shown->setChecked(true);
    form.spinBoxVolIncDec->setValue(4);
    form.spinBoxVolFade->setValue(4);
    form.lineEditTrackNameFormat->setText("%0N %T");
    form.lineEditLameApp->setText("/usr/lib/x86_64-linux-gnu/libmp3lame.so.0");
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    for (int tab = 0; tab < form.tabWidgetAppearance->count(); ++tab) {
        form.tabWidgetAppearance->setCurrentIndex(tab);
        // The page's object name keeps the pictures of the tabs apart and, through the trace,
        // tells which tab a failure belongs to.
        const QString name = form.tabWidgetAppearance->currentWidget()->objectName();
        SCOPED_TRACE(name.toStdString());
        // The window is exposed already, but the newly chosen page still has to be painted before
        // the screen is read.
        QTest::qWait(200);
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(dialog.winId());
        ASSERT_FALSE(shot.isNull());
        // The picture is measured in device pixels and the dialog in logical ones, so the two
        // agree at a scale factor of 1. The window manager's frame is not part of the picture, as
        // winId() names the window inside it.
        EXPECT_EQ(shot.size(), dialog.size());
        EXPECT_TRUE(shot.save(QString("screenshots/OxOptions_%1.png").arg(name)));
    }
}

TEST_F(DialogsOnScreenTest, Screenshots)
{
    QLineEdit* field = nullptr;
    // Stores the edit field of the dialog it creates, because the loop below types into it later.
    // Until this factory has run, the field is null.
    auto silence = [&field] {
        auto* dialog = new OxInsertSilenceDlg(Mp3Format(), nullptr);
        field = dialog->findChild<QLineEdit*>("lineEditInsSilentSecs");
        return dialog;
    };
    // Functions rather than finished dialogs, so that each dialog is created in its own round and
    // is gone before the next one shows.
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
        // The dialogs have no parent, so this pointer is their owner and deletes them while they
        // are still open.
        std::unique_ptr<QDialog> dialog(make());
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        // Only this dialog gets input, so that its picture shows a length filled in; the field
        // belongs to the dialog of this round.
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
