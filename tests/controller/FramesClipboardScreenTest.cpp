// The frames clipboard on a real X server, between processes: what other
// programs see of a copy (read with xclip), a paste in a process started
// after the copy, and a damaged text that xclip puts on the clipboard.
#include "UndoTestTools.h"

#include "OxAudioFragmentList.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxRepackInfo.h"
#include "OxRepackInfoPtrList.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QUndoStack>

namespace {

const char* const kMime = "application/x-framelace-clip-mime";

// Runs a program to its end while this process keeps serving the
// clipboard; the exit code (-1 when it did not end within a minute) and
// what it wrote.
struct Finished
{
    int exitCode = -1;
    QByteArray output;
};
Finished RunServing(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QEventLoop loop;
    QObject::connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
                     &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    process.start(program, arguments);
    loop.exec();
    Finished result;
    if (process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    else {
        process.kill();
        process.waitForFinished();
    }
    result.output = process.readAll();
    return result;
}

// Processes events until done() holds; false after ten seconds.
template <typename Done> bool WaitFor(Done done)
{
    for (int i = 0; i < 1000 && !done(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    return done();
}

QByteArray ReadClipboard(const char* target)
{
    return RunServing("xclip", {"-o", "-selection", "clipboard", "-t", target}).output;
}

} // namespace

class FramesClipboardScreenTest : public UndoTest
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X server";
        UndoTest::SetUp();
    }

    // 150 frames of the source with gains and silenced frames: what is
    // copied, and what the later process expects to paste.
    static OxRepackInfoPtrListPtr CopiedList()
    {
        OxRepackInfoPtrListPtr list = listOf(openSource(fixturePath("archive", "long.mp3")), {{100, 150}});
        OxRepackInfoPtr fragment = list->GetStdList()->front();
        for (qint64 i = 0; i < 150; i += 7)
            fragment->SetGainChange(i, qint16(i % 5 - 2));
        fragment->SetMakeSilent(60, true);
        return list;
    }

    void CopyAll()
    {
        Install(CopiedList());
        controller->setSelectionStart(0);
        controller->setSelectionEnd(150);
        controller->actionCopyFrames();
    }
};

TEST_F(FramesClipboardScreenTest, OtherProgramsSeeTheFramesTypeOnly)
{
    CopyAll();
    const QString text = QString::fromUtf8(QGuiApplication::clipboard()->mimeData()->data(kMime));
    ASSERT_TRUE(text.startsWith("22 serialization::archive 17 0 1 23 Framelace.clipboard.fmt "));

    const QList<QByteArray> targets = ReadClipboard("TARGETS").split('\n');
    EXPECT_TRUE(targets.contains(kMime));
    for (const char* text : {"UTF8_STRING", "STRING", "TEXT", "text/plain", "text/plain;charset=utf-8"})
        EXPECT_FALSE(targets.contains(text)) << text;
    EXPECT_EQ(ReadClipboard(kMime), text.toUtf8()) << "the text exactly, no line break added";
}

TEST_F(FramesClipboardScreenTest, AProcessStartedLaterPastesTheFrames)
{
    CopyAll();
    const Finished later =
        RunServing(QCoreApplication::applicationFilePath(),
                   {"--gtest_filter=FramesClipboardScreenTest.DISABLED_PasteInALaterProcess",
                    "--gtest_also_run_disabled_tests"});
    EXPECT_EQ(later.exitCode, 0) << later.output.toStdString();
    EXPECT_TRUE(later.output.contains("[  PASSED  ] 1 test")) << later.output.toStdString();
}

// The later process of the test above; run only by it.
TEST_F(FramesClipboardScreenTest, DISABLED_PasteInALaterProcess)
{
    // No clipboard change happens here: binding the document found the frames.
    EXPECT_TRUE(controller->canPaste());
    controller->actionPasteFrames();
    ASSERT_TRUE(model->GetAudioFragmentList());
    EXPECT_EQ(framesOf(Document()), framesOf(CopiedList()));
    EXPECT_EQ(Stack()->count(), 1);
}

TEST_F(FramesClipboardScreenTest, ADamagedTextFromXclipIsRefused)
{
    CopyAll();
    const std::vector<FrameRef> before = framesOf(Document());
    const QByteArray damaged = "22 serialization::archive 17 0 1 23 Framelace.clipboard.fmt 2 49 not a path";
    // xclip stays in the foreground (-quiet) and owns the clipboard until
    // it is stopped.
    QProcess xclip;
    xclip.start("xclip", {"-quiet", "-selection", "clipboard", "-t", kMime, "-i"});
    ASSERT_TRUE(xclip.waitForStarted());
    xclip.write(damaged);
    xclip.closeWriteChannel();
    ASSERT_TRUE(WaitFor([&] {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data && data->data(kMime) == damaged;
    }));
    EXPECT_TRUE(controller->canPaste()) << "its start is right";

    MessageBoxAnswerer answerer({QMessageBox::Ok, QMessageBox::Ok});
    controller->actionPasteFrames();
    ASSERT_EQ(answerer.shown.size(), 1u);
    EXPECT_EQ(answerer.shown[0].icon, QMessageBox::Critical);
    EXPECT_EQ(framesOf(Document()), before);
    EXPECT_EQ(Stack()->count(), 0);
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data(kMime), damaged);

    xclip.kill();
    xclip.waitForFinished();
}
