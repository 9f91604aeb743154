// The frames clipboard: cut, copy and paste of frames through the system
// clipboard. Documents are read back frame by frame (source, source frame,
// gain, silence flag); damaged clipboard texts must give one message box or
// none, and leave document, history and clipboard as they were.
#include "UndoTestTools.h"

#include "OxAudioFragmentList.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxRepackInfo.h"
#include "OxRepackInfoPtrList.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSettings>
#include <QTemporaryDir>
#include <QUndoStack>

#include <sys/resource.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>

namespace {

const char* const kMime = "application/x-framelace-clip-mime";
// Counted strings make up this start: 22 is the length of "serialization::archive" and 23 that of
// "Framelace.clipboard.fmt". The whole is 59 characters long, which the case cut to 58 below
// relies on.
const QString kPrefix = "22 serialization::archive 17 0 1 23 Framelace.clipboard.fmt";

QClipboard* Clipboard()
{
    return QGuiApplication::clipboard();
}

void PutOnClipboard(const QString& mime, const QByteArray& bytes)
{
    // The clipboard takes ownership of the object in setMimeData, so it is not deleted here.
    auto* data = new QMimeData;
    data->setData(mime, bytes);
    Clipboard()->setMimeData(data);
}

QByteArray FramesOnClipboard()
{
    // The pointer belongs to the clipboard and may be null; the bytes are handed out as a value of
    // their own, so they stay valid after the clipboard changes. Null and a missing format both
    // give an empty array.
    const QMimeData* data = Clipboard()->mimeData();
    return data ? data->data(kMime) : QByteArray();
}

// Half-open range [start, end) of indices into frames; both must lie within the vector, as nothing
// here clamps them.
std::vector<FrameRef> slice(const std::vector<FrameRef>& frames, qint64 start, qint64 end)
{
    return std::vector<FrameRef>(frames.begin() + start, frames.begin() + end);
}

// frames with [start, end) replaced by more.
std::vector<FrameRef> spliced(std::vector<FrameRef> frames, qint64 start, qint64 end, const std::vector<FrameRef>& more)
{
    // The vector came in by value, so the caller's expectation stays intact. With start equal to
    // end this is a pure insertion, with more empty a pure removal: 100 frames with [10, 20)
    // replaced by 150 give 240.
    frames.erase(frames.begin() + start, frames.begin() + end);
    frames.insert(frames.begin() + start, more.begin(), more.end());
    return frames;
}

// The process may map no more than its current size and a margin while it
// lives: a reader that believes a huge count runs out instead of swapping.
class MemoryLimit
{
public:
    explicit MemoryLimit(rlim_t margin)
    {
        getrlimit(RLIMIT_AS, &m_saved);
        // The first number in statm is the mapped size in pages, the same quantity RLIMIT_AS
        // restricts; hence the multiplication by the page size below.
        std::ifstream statm("/proc/self/statm");
        rlim_t pages = 0;
        statm >> pages;
        rlimit limit = m_saved;
        limit.rlim_cur = pages * rlim_t(sysconf(_SC_PAGESIZE)) + margin;
        // Only the soft limit is lowered. The hard limit keeps its saved value, which is what lets
        // the destructor raise the soft one again without privileges.
        setrlimit(RLIMIT_AS, &limit);
    }
    ~MemoryLimit() { setrlimit(RLIMIT_AS, &m_saved); }

private:
    rlimit m_saved;
};

} // namespace

// Tests build on two documents: Original(), 300 frames to copy from, and InstallTarget(), 100
// frames to paste into. Expected results are computed with slice and spliced from frames read
// before the action, not from the clipboard text.
class FramesClipboardTest : public UndoTest
{
protected:
    void SetUp() override
    {
        UndoTest::SetUp();
        source = openSource(fixturePath("archive", "long.mp3"));
        // The clipboard and the settings outlive a single test, so both are reset here; otherwise
        // frames copied or an edit recorded by an earlier test would satisfy canPaste() or
        // EditDone().
        Clipboard()->clear();
        QSettings().remove("HelpUsage/EditDone");
    }

    // 300 frames: two ranges of the source with generated silence between,
    // gains and silenced frames in and around [100, 250).
    OxRepackInfoPtrListPtr Original()
    {
        // Ranges are first source frame and count: 180 + 100 frames, and 20 of silence inserted at
        // 150 make 300. The insertion falls inside the first range, so source frames 150 to 179
        // move to 170 to 199.
        OxRepackInfoPtrListPtr list = listOf(source, {{0, 180}, {400, 100}});
        list->Insert(150, silenceOf(source, 20));
        // Indices given to a fragment count from its own start. The first fragment starts at
        // document frame 0, so here they equal document positions; gains run from -4 to 4, for
        // example -4 at 90, 0 at 94 and 4 at 98.
        auto it = list->GetStdList()->begin();
        for (qint64 i = 90; i < 140; i += 4)
            (*it)->SetGainChange(i, qint16(i % 9 - 4));
        for (qint64 i = 120; i < 126; ++i)
            (*it)->SetMakeSilent(i, true);
        // The last fragment starts at document frame 200, so the gain lands on 203, inside the
        // copied range, and the silenced frame on 270, outside it.
        it = std::prev(list->GetStdList()->end());
        (*it)->SetGainChange(3, 6);
        (*it)->SetMakeSilent(70, true);
        return list;
    }

    // Copies [100, 250) of the original; its frames.
    std::vector<FrameRef> CopyOriginal()
    {
        // The returned frames are read from the document, so a later comparison with pasted frames
        // covers writing the text as well as reading it.
        Install(Original());
        controller->setSelectionStart(100);
        controller->setSelectionEnd(250);
        controller->actionCopyFrames();
        return slice(framesOf(Document()), 100, 250);
    }

    // Another document of the same format: 100 other frames of the source.
    std::vector<FrameRef> InstallTarget()
    {
        // Source frames 600 to 699 occur nowhere in Original(), so a pasted frame cannot be
        // mistaken for one of the target. The selection is reset because a paste would replace it
        // instead of inserting at the position.
        Install(listOf(source, {{600, 100}}));
        controller->resetSelection();
        return framesOf(Document());
    }

    bool EditDone() const { return QSettings().value("HelpUsage/EditDone").toBool(); }

    OxAudioFilePtr source;
};

TEST_F(FramesClipboardTest, CopyPutsTheFramesTextAloneOnTheClipboard)
{
    CopyOriginal();
    const QMimeData* data = Clipboard()->mimeData();
    ASSERT_TRUE(data);
    // Equality of the whole list, not just containment: a plain text twin of the frames would fail
    // here.
    EXPECT_EQ(data->formats(), QStringList{kMime});
    const QString text = QString::fromUtf8(data->data(kMime));
    EXPECT_TRUE(text.startsWith(kPrefix));
    EXPECT_FALSE(text.endsWith('\n'));
    EXPECT_TRUE(controller->canPaste());
    // The key itself must be absent, which is stricter than EditDone() being false.
    EXPECT_FALSE(QSettings().contains("HelpUsage/EditDone")) << "copying is no edit";
    EXPECT_EQ(Stack()->count(), 0);
}

TEST_F(FramesClipboardTest, PasteInsertsAtTheWholeFrameOfThePosition)
{
    const std::vector<FrameRef> copied = CopyOriginal();
    const std::vector<FrameRef> target = InstallTarget();
    controller->setCeilingAndFloor(180, 150);
    // A fractional position, as while the play thread reports.
    controller->setPlayState(OxQmlController::OxPlaying);
    // 40.7 tells cutting off from rounding: the paste has to land at 40, while rounding would give
    // 41.
    controller->setDblScrollFrame(40.7);
    controller->actionPasteFrames();
    controller->setPlayState(OxQmlController::OxStopped);

    EXPECT_EQ(framesOf(Document()), spliced(target, 40, 40, copied));
    // View() lists selection start, selection end and position. The 150 pasted frames end at 40 +
    // 150 = 190, where an empty selection is left, while the position stays at the insertion
    // point.
    EXPECT_EQ(View(), (std::vector<qint64>{190, 190, 40}));
    ASSERT_EQ(Stack()->count(), 1);
    EXPECT_EQ(Stack()->text(0), "Paste");
    EXPECT_TRUE(EditDone());
    EXPECT_EQ(controller->ceiling(), 180) << "a document with frames keeps its vertical range";
    EXPECT_EQ(controller->floor(), 150);

    Stack()->undo();
    EXPECT_EQ(framesOf(Document()), target);
}

TEST_F(FramesClipboardTest, PasteReplacesTheSelection)
{
    const std::vector<FrameRef> copied = CopyOriginal();
    const std::vector<FrameRef> target = InstallTarget();
    controller->setSelectionStart(10);
    controller->setSelectionEnd(20);
    controller->actionPasteFrames();
    EXPECT_EQ(framesOf(Document()), spliced(target, 10, 20, copied));
    ASSERT_EQ(Stack()->count(), 1);
    Stack()->undo();
    EXPECT_EQ(framesOf(Document()), target);
    EXPECT_EQ(View(), (std::vector<qint64>{10, 20, 0})) << "undo selects the replaced frames";
}

TEST_F(FramesClipboardTest, ASelectionPastTheEndPastesAtTheEnd)
{
    const std::vector<FrameRef> copied = CopyOriginal();
    // A selection left from the longer document before.
    controller->setSelectionStart(260);
    // The order matters: the selection is set while the 300 frames are installed, and the shorter
    // document then comes in without resetSelection(), so [260, 290) lies wholly behind its 100
    // frames.
    controller->setSelectionEnd(290);
    const std::vector<FrameRef> target = framesOf(Install(listOf(source, {{600, 100}})));
    ASSERT_EQ(View()[0], 260);
    controller->actionPasteFrames();
    // Both ends fall back to 100, so nothing is replaced and the frames are appended.
    EXPECT_EQ(framesOf(Document()), spliced(target, 100, 100, copied));
    Stack()->undo();
    EXPECT_EQ(framesOf(Document()), target);
}

TEST_F(FramesClipboardTest, PasteIntoAnEmptyDocumentMakesItsListAndVerticalRange)
{
    const std::vector<FrameRef> copied = CopyOriginal();
    controller->closeProject();
    ASSERT_FALSE(model->GetAudioFragmentList());
    // A known range before the paste, so that a computed one shows up as a change signal.
    controller->setCeilingAndFloor(255, 205);
    SignalRecorder recorded(controller);
    controller->actionPasteFrames();

    ASSERT_TRUE(model->GetAudioFragmentList());
    EXPECT_EQ(framesOf(Document()), copied);
    EXPECT_EQ(controller->audioType(), "mp3");
    EXPECT_EQ(controller->totalFrames(), 150);
    EXPECT_GE(recorded.Count("ceilingChanged") + recorded.Count("floorChanged"), 1);
    const double ceiling = controller->ceiling();
    const double floor = controller->floor();
    // The range is disturbed again before the recalculation; otherwise the comparison would hold
    // even if CalcInitialFramesViewPos() did nothing.
    controller->setCeilingAndFloor(255, 205);
    controller->CalcInitialFramesViewPos();
    EXPECT_EQ(controller->ceiling(), ceiling) << "the range computed from the pasted frames";
    EXPECT_EQ(controller->floor(), floor);
}

TEST_F(FramesClipboardTest, CutFramesStayPasteableAfterUndo)
{
    const std::vector<FrameRef> original = framesOf(Install(Original()));
    controller->setSelectionStart(100);
    controller->setSelectionEnd(250);
    controller->actionCutFrames();
    EXPECT_EQ(framesOf(Document()), spliced(original, 100, 250, {}));
    ASSERT_EQ(Stack()->count(), 1);
    EXPECT_EQ(Stack()->text(0), "Cut");
    EXPECT_TRUE(EditDone());
    EXPECT_TRUE(controller->canPaste());

    Stack()->undo();
    EXPECT_EQ(framesOf(Document()), original);
    EXPECT_TRUE(controller->canPaste()) << "undo leaves the clipboard alone";
    // Without a selection the paste inserts at position 0, giving 300 + 150 = 450 frames; a
    // leftover selection would be replaced instead.
    controller->resetSelection();
    controller->setScrollFrame(0);
    controller->actionPasteFrames();
    EXPECT_EQ(framesOf(Document()), spliced(original, 0, 0, slice(original, 100, 250)));
}

TEST_F(FramesClipboardTest, CutAndCopyWithoutSelectionKeepAnotherProgramsClipboard)
{
    Install(Original());
    Clipboard()->setText("another program's text");
    const std::vector<std::function<void()>> actions = {[&] { controller->actionCutFrames(); },
                                                        [&] { controller->actionCopyFrames(); }};
    for (const auto& action : actions) {
        action();
        EXPECT_EQ(Clipboard()->text(), "another program's text");
        EXPECT_FALSE(controller->canPaste());
    }
    EXPECT_EQ(Stack()->count(), 0);
    // The flag can only stem from the cut, as copying leaves it unset.
    EXPECT_TRUE(EditDone()) << "a cut counts as an edit whatever it did";

    // The same in a document without frames.
    controller->closeProject();
    controller->actionCutFrames();
    EXPECT_EQ(Clipboard()->text(), "another program's text");
}

TEST_F(FramesClipboardTest, OnlyTheExactStartMakesFramesPasteable)
{
    CopyOriginal();
    const QByteArray valid = FramesOnClipboard();
    QByteArray caseChanged = valid;
    // The valid text begins with the prefix and the prefix is plain ASCII, so an index into the
    // string is also the right byte index.
    caseChanged[kPrefix.indexOf("Framelace")] = 'f';
    struct Case
    {
        const char* name;
        QString mime;
        QByteArray bytes;
        bool pasteable;
    };
    // The check looks at the start alone: the bare prefix passes although no frames follow it, and
    // 58 of its 59 characters do not.
    const Case cases[] = {
        {"our text", kMime, valid, true},
        {"the prefix alone", kMime, kPrefix.toUtf8(), true},
        {"last character missing", kMime, kPrefix.left(58).toUtf8(), false},
        {"one letter in another case", kMime, caseChanged, false},
        {"another archive version", kMime, QByteArray(valid).replace("archive 17", "archive 99"), false},
        {"empty", kMime, QByteArray(), false},
        {"our text as plain text", "text/plain", valid, false},
    };
    InstallTarget();
    const std::vector<FrameRef> target = framesOf(Document());
    for (const Case& c : cases) {
        PutOnClipboard(c.mime, c.bytes);
        EXPECT_EQ(controller->canPaste(), c.pasteable) << c.name;
        // CanPasteText sees only the text, not its format. The plain text case is left out because
        // its bytes are valid and only the format makes it unpasteable.
        if (c.mime == kMime)
            EXPECT_EQ(OxQmlController::CanPasteText(QString::fromUtf8(c.bytes)), c.pasteable) << c.name;
    }
    // A refused text pastes nothing and shows nothing.
    MessageBoxAnswerer answerer({QMessageBox::Ok});
    for (const Case& c : cases) {
        // Pasteable cases are skipped since they would get past the check, and either change the
        // target or show a box.
        if (c.pasteable)
            continue;
        PutOnClipboard(c.mime, c.bytes);
        controller->actionPasteFrames();
        EXPECT_EQ(framesOf(Document()), target) << c.name;
    }
    EXPECT_TRUE(answerer.shown.empty());
    EXPECT_EQ(Stack()->count(), 0);
    EXPECT_TRUE(EditDone()) << "a paste counts as an edit whatever it did";
}

TEST_F(FramesClipboardTest, FramesOnTheClipboardBeforeBindingArePasteable)
{
    CopyOriginal();
    DestroyDocument();
    MakeDocument(false);
    EXPECT_FALSE(controller->canPaste());
    // Nothing is copied after the new controller exists, so binding the model must itself look at
    // what the clipboard already holds.
    controller->setModel(model);
    EXPECT_TRUE(controller->canPaste());
}

TEST_F(FramesClipboardTest, DamagedTextsShowOneBoxAndChangeNothing)
{
    CopyOriginal();
    const QString valid = QString::fromUtf8(FramesOnClipboard());
    // The text names its sources as counted strings: length, blank, path.
    const QString path = Document()->GetStdList()->front()->GetAudioFilename();
    // The length counts UTF-8 bytes, not characters, which differ for a path with non-ASCII
    // letters.
    const QString counted = QString("%1 %2").arg(path.toUtf8().size()).arg(path);
    // The first copied fragment covers source frames 100 to 149, up to the inserted silence, hence
    // start 100 and count 50. Were this text not found, the replacements below would silently
    // leave the valid text as it is.
    ASSERT_TRUE(valid.contains(counted + " 100 50"));
    const auto withSource = [&](const QString& other) {
        return QString(valid).replace(counted, QString("%1 %2").arg(other.toUtf8().size()).arg(other));
    };
    QTemporaryDir folder;
    const QString fifo = folder.filePath("pipe.mp3");
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here;
    // /dev/zero in the next case never reaches an end.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The fragment count follows the format name.
    const QString afterName = valid.mid(kPrefix.size());
    // The rest begins with a blank, so section 0 is empty and section 1 is the count. Skipping
    // count.size() + 1 characters later drops that blank and the count, and keeps the blank that
    // follows.
    const QString count = afterName.section(' ', 1, 1);

    struct Case
    {
        const char* name;
        QString text;
        size_t boxes;
    };
    const Case cases[] = {
        {"truncated", valid.left(valid.size() * 2 / 3), 1},
        {"garbage after the start", kPrefix + " 3 !! this is not an archive", 1},
        {"a FIFO as source", withSource(fifo), 1},
        {"a device as source", withSource("/dev/zero"), 1},
        {"a huge fragment count", kPrefix + " 1000000000000" + afterName.mid(count.size() + 1), 1},
        {"a huge path length", QString(valid).replace(counted, "1000000000000 " + path), 1},
        {"a huge frame count", QString(valid).replace(counted + " 100 50", counted + " 100 1000000000000"), 1},
    };

    // One GiB above the current size, in force for all seven cases in both rounds.
    const MemoryLimit limit(rlim_t(1) << 30);
    for (bool empty : {false, true}) {
        if (empty)
            controller->closeProject();
        else
            InstallTarget();
        // Null in the round without a document. Comparing this pointer afterwards shows that a
        // failed paste neither replaces the list object nor creates one.
        const OxAudioFragmentListPtr view = model->GetAudioFragmentList();
        const std::vector<FrameRef> before = view ? framesOf(Document()) : std::vector<FrameRef>();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (empty ? ", empty document" : ""));
            PutOnClipboard(kMime, c.text.toUtf8());
            // The damage lies behind the prefix, so the quick check still accepts the text and the
            // failure has to come from reading it.
            ASSERT_TRUE(controller->canPaste());
            MessageBoxAnswerer answerer({QMessageBox::Ok, QMessageBox::Ok});
            controller->actionPasteFrames();
            // Must stop the test on a mismatch, because the first box is accessed next.
            ASSERT_EQ(answerer.shown.size(), c.boxes);
            EXPECT_EQ(answerer.shown[0].icon, QMessageBox::Critical);
            EXPECT_EQ(answerer.shown[0].title, "Framelace");
            EXPECT_EQ(answerer.shown[0].buttons, QMessageBox::Ok);
            EXPECT_FALSE(answerer.shown[0].text.isEmpty());
            EXPECT_EQ(model->GetAudioFragmentList(), view);
            if (view)
                EXPECT_EQ(framesOf(Document()), before);
            EXPECT_EQ(Stack()->count(), 0);
            EXPECT_EQ(FramesOnClipboard(), c.text.toUtf8());
        }
    }
}
