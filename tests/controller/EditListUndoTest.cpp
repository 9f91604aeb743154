// The commands that splice the edit list: delete, cut, paste, insert
// silence and crop, on a real MP3 source. The document is read back frame by
// frame (source, source frame, gain, silence flag) and compared with what
// each step must leave.
#include "UndoTestTools.h"

#include "OxFileProperties.h"
#include "OxFilePropDelFramesUndo.h"
#include "OxFilePropInsFramesUndo.h"
#include "OxFrameRepacker.h"
#include "OxInsertSilence.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxRepackInfo.h"
#include "OxRepackInfoPtrList.h"
#include "OxUndoCrop.h"
#include "OxUndoCut.h"
#include "OxUndoPaste.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUndoStack>

namespace {

// Takes the list by value, so the caller's "before" stays whole for later comparisons. The range
// must lie inside the list; a count of 0 removes nothing, which the paste case without replaced
// frames relies on.
std::vector<FrameRef> erased(std::vector<FrameRef> frames, qint64 position, qint64 count)
{
    frames.erase(frames.begin() + position, frames.begin() + position + count);
    return frames;
}

std::vector<FrameRef> inserted(std::vector<FrameRef> frames, qint64 position, const std::vector<FrameRef>& more)
{
    frames.insert(frames.begin() + position, more.begin(), more.end());
    return frames;
}

// The end is exclusive: slice(before, 200, 500) gives 300 frames, the same convention as the
// crop's start and end.
std::vector<FrameRef> slice(const std::vector<FrameRef>& frames, qint64 start, qint64 end)
{
    return std::vector<FrameRef>(frames.begin() + start, frames.begin() + end);
}

// A delete keeping its copies in reach of the test.
class InspectableDelete : public OxUndoDelete
{
public:
    using OxUndoDelete::OxUndoDelete;
    // Hands out the list the command itself holds, so that a test can check its packed state after
    // undo and redo have run.
    OxRepackInfoPtrListPtr Copies() const { return m_pInserted; }
};

} // namespace

// Each test keeps a plain vector of the document's frames from before a command and works out the
// expected result on it with the helpers above, so the check does not depend on the list's own
// splicing.
class EditListUndoTest : public UndoTest
{
protected:
    void SetUp() override
    {
        UndoTest::SetUp();
        source = openSource(fixturePath("archive", "long.mp3"));
        other = openSource(fixturePath("mp3", "crc_mpeg2_mono.mp3"));
    }

    // The first frames of the source, with gain changes and silenced frames
    // spread over them so that every copy has something to keep.
    OxRepackInfoPtrListPtr InstallEdited(qint64 frames)
    {
        // A single fragment starting at source frame 0, so that an index in the fragment, in the
        // document and in the source is the same number.
        OxRepackInfoPtrListPtr list = Install(listOf(source, {{0, frames}}));
        OxRepackInfoPtr fragment = list->GetStdList()->front();
        // Gains run from -5 to 5: frame 0 gets -5 and frame 42 gets 42 % 11 - 5 = 4. Frame 42 is
        // also silenced below (3 + 3 * 13), as is frame 133, so some frames carry both marks.
        for (qint64 i = 0; i < frames; i += 7)
            fragment->SetGainChange(i, qint16(i % 11 - 5));
        for (qint64 i = 3; i < frames; i += 13)
            fragment->SetMakeSilent(i, true);
        return list;
    }

    OxAudioFilePtr source;
    OxAudioFilePtr other;
};

TEST_F(EditListUndoTest, DeleteMovesTheViewByWhereItWasAndRestoresTheFrames)
{
    struct Case
    {
        qint64 scroll, redoScroll;
    };
    // The cut takes frames 100 to 149. A view at 80 lies before it and stays; 120 lies inside and
    // falls to the cut's start, 100; 150 and 200 lie behind it and move back by 50, to 100 and
    // 150.
    for (const Case& c : std::vector<Case>{{80, 80}, {120, 100}, {150, 100}, {200, 150}}) {
        SCOPED_TRACE(c.scroll);
        // Drops the previous case's command, so that the undo and redo below can meet only this
        // case's.
        Stack()->clear();
        OxRepackInfoPtrListPtr doc = InstallEdited(300);
        const std::vector<FrameRef> before = framesOf(doc);
        controller->setScrollFrame(c.scroll);
        Push(new OxUndoDelete(Tracks(), doc->Select(100, 50), doc, 100, controller, nullptr));
        EXPECT_EQ(Stack()->undoText(), "Delete");
        EXPECT_EQ(framesOf(doc), erased(before, 100, 50));
        // View() gives selection start, selection end and scroll frame. A delete leaves an empty
        // selection at the cut; its undo selects the returned frames, 100 to 150, and puts the old
        // scroll back.
        EXPECT_EQ(View(), (std::vector<qint64>{100, 100, c.redoScroll}));
        Stack()->undo();
        EXPECT_EQ(framesOf(doc), before);
        EXPECT_EQ(fragmentsOf(doc).size(), 1u) << "the put-back frames join their neighbours";
        EXPECT_EQ(View(), (std::vector<qint64>{100, 150, c.scroll}));
        Stack()->redo();
        EXPECT_EQ(framesOf(doc), erased(before, 100, 50));
        const QString path = source->GetFrameRepacker()->fileName();
        // Each entry is path, first source frame and count. Of 300 frames the cut leaves 0 to 99
        // and 150 to 299, so the second fragment starts at 150 and holds 150.
        EXPECT_EQ(fragmentsOf(doc), (std::vector<FragmentRef>{{path, 0, 100}, {path, 150, 150}}));
        EXPECT_EQ(View(), (std::vector<qint64>{100, 100, c.redoScroll}));
    }
}

TEST_F(EditListUndoTest, ACommandKeepsItsFramesWhateverHappensToTheDocumentLater)
{
    OxRepackInfoPtrListPtr doc = InstallEdited(300);
    const std::vector<FrameRef> before = framesOf(doc);
    // The plain pointer stays usable to the end of the test because the undo stack owns the
    // command and nothing here clears it.
    auto* command = new InspectableDelete(Tracks(), doc->Select(100, 50), doc, 100, controller, nullptr);
    Push(command);
    Stack()->undo();
    // The frames put back are the document's own now: changing them must
    // not reach the command, whose next undo brings back the originals.
    OxRepackInfoPtr restored = doc->GetStdList()->front();
    // The undo joined the document into one fragment again, so its indices 100 to 149 are the
    // returned frames. A gain of 40 lies outside the -5 to 5 of InstallEdited(), so a change that
    // leaked into the command could not pass for an original value.
    for (qint64 i = 100; i < 150; ++i) {
        restored->SetGainChange(i, 40);
        restored->SetMakeSilent(i, false);
    }
    // The redo takes the changed frames out again and the undo puts the command's copies back. If
    // both shared their records, gain 40 would return here and the silence marks would be lost.
    Stack()->redo();
    Stack()->undo();
    EXPECT_EQ(framesOf(doc), before);
    EXPECT_EQ(packedFragments(command->Copies()), 1) << "the command's own copy stays packed";
}

TEST_F(EditListUndoTest, CutIsADeleteUnderItsOwnName)
{
    OxRepackInfoPtrListPtr doc = InstallEdited(300);
    const std::vector<FrameRef> before = framesOf(doc);
    // Frames 10 to 14 include frame 14 with its gain of -2, so the undo has more than bare source
    // frames to bring back.
    Push(new OxUndoCut(Tracks(), doc->Select(10, 5), doc, 10, controller, nullptr));
    EXPECT_EQ(Stack()->undoText(), "Cut");
    EXPECT_EQ(framesOf(doc), erased(before, 10, 5));
    Stack()->undo();
    EXPECT_EQ(framesOf(doc), before);
}

TEST_F(EditListUndoTest, PasteReplacingFramesOrNothing)
{
    struct Case
    {
        qint64 replaced;
        std::vector<qint64> viewAfterUndo;
        int children;
    };
    // Replacing 20 frames takes a deletion and an insertion, two children, and the undo selects
    // 100 to 120 again. Replacing none needs the insertion alone, and the undo leaves an empty
    // selection at 100.
    for (const Case& c : std::vector<Case>{{20, {100, 120, 50}, 2}, {0, {100, 100, 50}, 1}}) {
        SCOPED_TRACE(c.replaced);
        Stack()->clear();
        OxRepackInfoPtrListPtr doc = InstallEdited(300);
        const std::vector<FrameRef> before = framesOf(doc);
        controller->setScrollFrame(50);
        OxRepackInfoPtrListPtr pasted = listOf(other, {{40, 30}});
        auto* paste = new OxUndoPaste(Tracks(), pasted, doc->Select(100, c.replaced), doc, 100, controller, nullptr);
        ASSERT_EQ(paste->childCount(), c.children);
        // The insertion has to be the last child. QUndoCommand redoes children first to last and
        // undoes them in reverse, so the old frames leave before the new ones arrive, and the
        // pasted ones leave before the old ones return.
        EXPECT_TRUE(dynamic_cast<const OxFilePropInsFramesUndo*>(paste->child(c.children - 1)));
        if (c.replaced)
            EXPECT_TRUE(dynamic_cast<const OxFilePropDelFramesUndo*>(paste->child(0)));
        Push(paste);
        EXPECT_EQ(Stack()->undoText(), "Paste");
        // Erases first and then inserts at the same position, as the command does: 300 - 20 + 30 =
        // 310 frames, or 330 when nothing is replaced.
        const std::vector<FrameRef> after = inserted(erased(before, 100, c.replaced), 100, framesOf(pasted));
        EXPECT_EQ(framesOf(doc), after);
        // The selection collapses behind the pasted frames, 100 + 30, and the view moves from 50
        // to the paste position.
        EXPECT_EQ(View(), (std::vector<qint64>{130, 130, 100}));
        Stack()->undo();
        EXPECT_EQ(framesOf(doc), before);
        EXPECT_EQ(View(), c.viewAfterUndo);
        Stack()->redo();
        EXPECT_EQ(framesOf(doc), after);
        const QString path = source->GetFrameRepacker()->fileName();
        const QString pastedPath = other->GetFrameRepacker()->fileName();
        // The tail begins after the replaced frames: source frame 120 with 180 frames, or frame
        // 100 with 200 when nothing was replaced.
        EXPECT_EQ(fragmentsOf(doc), (std::vector<FragmentRef>{{path, 0, 100},
                                                               {pastedPath, 40, 30},
                                                               {path, 100 + c.replaced, 200 - c.replaced}}));
    }
}

TEST_F(EditListUndoTest, InsertSilenceKeepsTheViewOnItsAudio)
{
    struct Case
    {
        qint64 position, scroll, redoScroll;
    };
    // Silence of 40 frames shifts the view only when it goes in before the scroll frame: inserted
    // at 50, a view at 100 moves to 140. Inserted exactly at the scroll frame or behind it, the
    // view stays.
    for (const Case& c : std::vector<Case>{{100, 100, 100}, {100, 60, 60}, {50, 100, 140}}) {
        SCOPED_TRACE(testing::Message() << c.position << " " << c.scroll);
        Stack()->clear();
        OxRepackInfoPtrListPtr doc = InstallEdited(300);
        const std::vector<FrameRef> before = framesOf(doc);
        controller->setScrollFrame(c.scroll);
        OxRepackInfoPtrListPtr silence = silenceOf(source, 40);
        Push(new OxInsertSilence(Tracks(), silence, doc, c.position, controller, nullptr));
        EXPECT_EQ(Stack()->undoText(), "Insert Silence");
        std::vector<FrameRef> after = inserted(before, c.position, framesOf(silence));
        EXPECT_EQ(framesOf(doc), after);
        EXPECT_EQ(View(), (std::vector<qint64>{c.position + 40, c.position + 40, c.redoScroll}));
        Stack()->undo();
        EXPECT_EQ(framesOf(doc), before);
        EXPECT_EQ(View(), (std::vector<qint64>{c.position, c.position, c.scroll}));
    }
}

TEST_F(EditListUndoTest, CropsOfHeadTailBothAndWhole)
{
    struct Case
    {
        qint64 start, end, scroll;
        int children;
        qint64 redoScroll;
    };
    // The new scroll is the old one held within start and end, less start. For 200..500, 700 is
    // held to 500 and gives 300, 100 is held to 200 and gives 0, and 300 gives 100. There is one
    // child for each end cut off, so a crop of the whole document has none.
    const std::vector<Case> cases = {
        {0, 500, 100, 1, 100},    {200, 1000, 100, 1, 0},  {0, 1000, 100, 0, 100},
        {200, 500, 700, 2, 300},  {200, 500, 100, 2, 0},   {200, 500, 300, 2, 100},
        {200, 500, 500, 2, 300},  {200, 500, 200, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << " at " << c.scroll);
        Stack()->clear();
        // Several fragments, so that the crop's edges fall inside and between them.
        OxRepackInfoPtrListPtr doc = Install(listOf(source, {{0, 300}, {500, 250}, {100, 450}}));
        // The fragments meet at document frames 300 and 550. A crop of 200..500 therefore cuts
        // into the first and the second and keeps the join at 300.
        ASSERT_EQ(doc->GetTotalFrames(), 1000);
        const std::vector<FrameRef> before = framesOf(doc);
        controller->setScrollFrame(c.scroll);
        controller->setSelectionStart(c.start);
        controller->setSelectionEnd(c.end);
        auto* crop = new OxUndoCrop(Tracks(), doc, c.start, c.end, controller, nullptr);
        EXPECT_EQ(crop->childCount(), c.children);
        EXPECT_EQ(framesOf(doc), before) << "building changes nothing";
        Push(crop);
        EXPECT_EQ(Stack()->undoText(), "Crop");
        EXPECT_EQ(framesOf(doc), slice(before, c.start, c.end));
        // The selection is cleared to -1, -1. This holds for the crop without children too, so the
        // view change does not hang on there being frames to remove.
        EXPECT_EQ(View(), (std::vector<qint64>{-1, -1, c.redoScroll}));
        Stack()->undo();
        EXPECT_EQ(framesOf(doc), before);
        EXPECT_EQ(View(), (std::vector<qint64>{c.start, c.end, c.scroll}));
        Stack()->redo();
        EXPECT_EQ(framesOf(doc), slice(before, c.start, c.end));
        EXPECT_EQ(View(), (std::vector<qint64>{-1, -1, c.redoScroll}));
    }
}

TEST_F(EditListUndoTest, NoDocumentFragmentStaysPackedAfterAnyUndoOrRedo)
{
    // Every command that puts frames back, each undone and redone twice;
    // after each step no fragment of the document holds packed records.
    OxRepackInfoPtrListPtr doc = InstallEdited(600);
    // Each command is built on the document the ones before it left, so the order of the pushes
    // fixes the positions: 600 frames become 550, then 570 (20 out, 40 in), then 595, and the crop
    // keeps 480.
    Push(new OxUndoDelete(Tracks(), doc->Select(100, 50), doc, 100, controller, nullptr));
    Push(new OxUndoPaste(Tracks(), listOf(other, {{0, 30}, {60, 10}}), doc->Select(200, 20), doc, 200, controller,
                         nullptr));
    Push(new OxInsertSilence(Tracks(), silenceOf(source, 25), doc, 300, controller, nullptr));
    Push(new OxUndoCrop(Tracks(), doc, 20, 500, controller, nullptr));
    // The second round uses the same commands again, which shows that handing out frames once does
    // not change what the next undo or redo hands out.
    for (int round = 0; round < 2; ++round) {
        while (Stack()->canUndo()) {
            Stack()->undo();
            EXPECT_EQ(packedFragments(doc), 0) << "after undoing to " << Stack()->index();
        }
        while (Stack()->canRedo()) {
            Stack()->redo();
            EXPECT_EQ(packedFragments(doc), 0) << "after redoing to " << Stack()->index();
        }
    }
}

TEST_F(EditListUndoTest, TheHistoryFindsSourcesOnlyItStillHolds)
{
    OxRepackInfoPtrListPtr doc = InstallEdited(300);
    const QString otherPath = other->GetFrameRepacker()->fileName();
    // The source is open in the test but no command holds it, so the search must come back empty.
    EXPECT_FALSE(OxUndo::FindAudioFileFragment(Stack(), otherPath, 0, 10));

    // Held only by an undone command, above the stack's index.
    Push(new OxUndoPaste(Tracks(), listOf(other, {{0, 30}}), doc->Select(0, 0), doc, 300, controller, nullptr));
    Stack()->undo();
    ASSERT_EQ(Stack()->index(), 0);
    // The command holds frames 0 to 29. A part of them is asked for, and the result must be cut to
    // that part, not be the whole held fragment.
    OxRepackInfoPtr found = OxUndo::FindAudioFileFragment(Stack(), otherPath, 5, 10);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->GetFrameRepacker(), other->GetFrameRepacker()) << "the scanned source is shared";
    EXPECT_EQ(found->GetStartFrame(), 5);
    EXPECT_EQ(found->GetNumFrames(), 10);
    EXPECT_FALSE(OxUndo::FindAudioFileFragment(Stack(), otherPath, 5, other->GetTotalFrames()))
        << "a range the source does not hold";

    // Held only by a crop's tail child.
    Stack()->clear();
    doc = Install(listOf(source, {{0, 100}}));
    // The document is now 100 frames of one source followed by 50 of the other. Cropping to 0..100
    // moves those 50 into a child of the crop, so the search has to go down into children to find
    // them.
    doc->Append(other->GetAudioFragment(0, 50, OxFragmentNormal));
    Push(new OxUndoCrop(Tracks(), doc, 0, 100, controller, nullptr));
    ASSERT_EQ(fragmentsOf(doc).size(), 1u);
    found = OxUndo::FindAudioFileFragment(Stack(), otherPath, 0, 50);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->GetFrameRepacker(), other->GetFrameRepacker());
}

TEST_F(EditListUndoTest, AReadingWithoutAStackLooksInTheDocumentsHistory)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("held.mp3");
    ASSERT_TRUE(QFile::copy(fixturePath("archive", "long.mp3"), path));
    OxAudioFilePtr held = openSource(path);
    // Kept only to compare addresses. A plain pointer does not keep the source alive, so it cannot
    // stand in for the history's hold on it.
    const OxFrameRepacker* table = held->GetFrameRepacker().get();
    const qint64 heldFrames = held->GetTotalFrames();
    OxRepackInfoPtrListPtr doc = Install(listOf(held, {{0, 400}}));
    // Gives up the test's own hold; from here the document, and after the delete below the
    // history, must keep the source.
    held.reset();
    // The text is taken while the document still has the frames; the delete below empties it.
    const std::string text = bodyText(doc->Select(100, 20));

    // Only the history holds the source now, and another file has taken its
    // name: opening the path again would scan that one.
    Push(new OxUndoDelete(Tracks(), doc->Select(0, 400), doc, 0, controller, nullptr));
    ASSERT_EQ(doc->GetTotalFrames(), 0);
    ASSERT_TRUE(QFile::rename(path, dir.filePath("moved.mp3")));
    ASSERT_TRUE(QFile::copy(fixturePath("mp3", "crc_mpeg2_mono.mp3"), path));

    PasteResult result = pasteBody(text);
    ASSERT_EQ(result.errors, QString());
    ASSERT_EQ(result.building->GetStdList()->size(), 1u);
    OxRepackInfoPtr fragment = result.building->GetStdList()->front();
    EXPECT_EQ(fragment->GetFrameRepacker().get(), table) << "the held scan, not a new one";
    // The file now under this name is a different one, so the frame count also tells the held scan
    // from a fresh one.
    EXPECT_EQ(fragment->GetTotalFileFrames(), heldFrames);
    EXPECT_EQ(fragmentsOf(result.building), (std::vector<FragmentRef>{{path, 100, 20}}));

    // The stack given is searched instead; without one, only the bound
    // model's; with no model bound, none.
    QUndoStack elsewhere;
    EXPECT_FALSE(OxArchive::FindAudioFileFragment(&elsewhere, path, 100, 20));
    EXPECT_TRUE(OxArchive::FindAudioFileFragment(nullptr, path, 100, 20));
    // Unbinding comes last because the lookup above needs the bound model's stack. The same call
    // with the same range now finds nothing.
    controller->setModel(nullptr);
    EXPECT_FALSE(OxArchive::FindAudioFileFragment(nullptr, path, 100, 20));
}
