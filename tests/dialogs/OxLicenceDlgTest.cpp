/*
 * Runs the licence dialog and checks its answers, the text it shows and what happens when the
 * licence file is missing. The dialog looks for the file relative to the running program, so the
 * missing case cannot be set up inside this test process. A small probe program is started for it
 * instead, first where it was built and then from a copied place, and its standard output is
 * compared.
 */
#include "DialogTestTools.h"
#include "OxLicenceDlg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>

namespace {

using OxLicenceDlgTest = DialogTest;

TEST_F(OxLicenceDlgTest, AcceptGivesOneDeclineAndEscapeZero)
{
    struct Case
    {
        const char* name;
        std::function<void(QDialog&)> answer;
        int expected;
    };
    const Case cases[] = {
        {"accept", [](QDialog& d) { d.findChild<QPushButton*>("pushButtonAccept")->click(); }, QDialog::Accepted},
        {"decline", [](QDialog& d) { d.findChild<QPushButton*>("pushButtonDecline")->click(); }, QDialog::Rejected},
        {"escape",
         [](QDialog& d) {
             // Sent straight to the dialog, so the result does not depend on which child has the
             // focus. sendEvent() returns only after delivery, so an event on the stack is enough.
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&d, &escape);
         },
         QDialog::Rejected},
    };
    for (const Case& c : cases) {
        OxLicenceDlg dialog(nullptr);
        EXPECT_EQ(ExecAndAnswer(dialog, c.answer), c.expected) << c.name;
    }
    // Pins the number itself, since the rows above only compare with the enum's name.
    EXPECT_EQ(QDialog::Accepted, 1);
}

TEST_F(OxLicenceDlgTest, ShowsTheAgreementBesideTheProgram)
{
    OxLicenceDlg dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), "License Agreement");
    auto* text = dialog.findChild<QTextEdit*>("textEdit");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isReadOnly());

    QFile licence(QCoreApplication::applicationDirPath() + "/../share/framelace/licence.html");
    ASSERT_TRUE(licence.open(QIODevice::ReadOnly));
    // Passing the file through a second QTextEdit gives both sides the same HTML conversion, so
    // only a difference in content can fail the comparison.
    QTextEdit expected;
    expected.setHtml(QString::fromUtf8(licence.readAll()));
    EXPECT_EQ(text->toPlainText(), expected.toPlainText());
    EXPECT_TRUE(text->toPlainText().contains("Framelace End-User License Agreement"));
}

// Gives the probe's standard output, or a null string when it does not finish within 30 seconds or
// exits with an error. Both checks on the result then fail. The offscreen platform lets it run
// without a display.
QString ProbeOutput(const QString& program)
{
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    probe.setProcessEnvironment(env);
    probe.start(program, QStringList());
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        return QString();
    return QString::fromUtf8(probe.readAllStandardOutput());
}

TEST_F(OxLicenceDlgTest, NamesTheMissingFile)
{
    // The same program once in the build tree and once moved where no share
    // folder lies beside it.
    EXPECT_TRUE(ProbeOutput(FRAMELACE_LICENCE_PROBE).contains("Framelace End-User License Agreement"));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath("bin"));
    // Placed in a bin folder because the licence is sought in ../share from there. The message is
    // expected to name that path without the "bin/.." step.
    const QString moved = dir.filePath("bin/licence_text_probe");
    ASSERT_TRUE(QFile::copy(FRAMELACE_LICENCE_PROBE, moved));
    EXPECT_EQ(ProbeOutput(moved), QString("The license agreement could not be read from %1.")
                                      .arg(dir.filePath("share/framelace/licence.html")));
}

} // namespace
