// The help page the loaders' warning offers, opened in the user's browser
// through xdg-open: on a real X server, with a recording stub of xdg-open
// first in PATH.
#include "FileFlowFixture.h"
#include "OxQmlController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace {

class HelpPageOnScreenTest : public FileFlowTest
{
};

TEST_F(HelpPageOnScreenTest, HelpOpensTheJoiningPage)
{
    const QString record = Home() + "/opened.txt";
    qputenv("PATH", QByteArray(FRAMELACE_TEST_STUBS ":") + qgetenv("PATH"));
    qputenv("FRAMELACE_OPENED_URLS", QFile::encodeName(record));

    ModalAnswerer answers({ModalAnswerer::Box(QMessageBox::Help)});
    controller->loadFiles({Copy("talk.mp3"), Copy("song.m4a")});
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].defaultButton, QMessageBox::Help);

    QStringList opened;
    QElapsedTimer timer;
    timer.start();
    while (opened.isEmpty() && timer.elapsed() < 5000) {
        QApplication::processEvents();
        QFile file(record);
        if (file.open(QIODevice::ReadOnly | QIODevice::Text))
            opened = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        QThread::msleep(20);
    }
    EXPECT_EQ(opened, QStringList{FRAMELACE_WEB_ORIGIN "/faq.html#join_two_types"});
    EXPECT_EQ(OxQmlController::szPasteHelpUrl_join_two_types, FRAMELACE_WEB_ORIGIN "/faq.html#join_two_types");
}

} // namespace
