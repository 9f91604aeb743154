// The commands that leave frame boundaries alone: gain ramps and volume
// steps with their repeats, silencing, and selection changes with their
// merging, also on a stack that was just saved.
#include "UndoTestTools.h"

#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxRepackInfo.h"
#include "OxRepackInfoPtrList.h"
#include "OxSelectionChange.h"
#include "OxVolumeFade.h"
#include "OxVolumeSilence.h"

#include <QUndoStack>

#include <memory>

class GainSelectionUndoTest : public UndoTest
{
protected:
    void SetUp() override
    {
        UndoTest::SetUp();
        source = openSource(fixturePath("archive", "long.mp3"));
        doc = Install(listOf(source, {{0, 300}}));
    }

    // Gain changes of [start, start + count) of the document.
    std::vector<int> Gains(qint64 start, qint64 count) const
    {
        std::vector<int> gains;
        for (const FrameRef& f : framesOf(doc->Select(start, count)))
            gains.push_back(f.gain);
        return gains;
    }

    OxVolumeFade* Fade(qint64 start, int startGain, qint64 end, int endGain, const char* text = "Fade in")
    {
        auto* fade = new OxVolumeFade(doc, 40, start, startGain, end, endGain, controller, 1, nullptr);
        fade->setText(text);
        return fade;
    }

    // The document's gains and flags, with some already changed.
    void Preset()
    {
        OxRepackInfoPtr fragment = doc->GetStdList()->front();
        for (qint64 i = 0; i < 300; i += 3)
            fragment->SetGainChange(i, qint16(i % 9 - 4));
        for (qint64 i = 95; i < 130; i += 4)
            fragment->SetMakeSilent(i, true);
    }

    // Records a selection gesture that ends on [start, end) at the position.
    OxSelectionChange* Gesture(qint64 start, qint64 end, qint64 position)
    {
        const qint64 oldScroll = qint64(controller->scrollFrame());
        const qint64 oldStart = qint64(controller->selectionStart());
        const qint64 oldEnd = qint64(controller->selectionEnd());
        controller->setSelectionStart(start);
        controller->setSelectionEnd(end);
        controller->setScrollFrame(position);
        return new OxSelectionChange(doc, oldScroll, oldStart, oldEnd, "Mouse selection", controller, nullptr);
    }

    OxAudioFilePtr source;
    OxRepackInfoPtrListPtr doc;
};

TEST_F(GainSelectionUndoTest, RampsAddedAndTakenBackExactly)
{
    struct Case
    {
        int startGain, endGain;
        std::vector<int> ramp;
    };
    const std::vector<Case> cases = {
        {-4, 0, {-4, -4, -3, -3, -2, -2, -1, -1, 0, 0}}, // fade in over 10 frames
        {0, -4, {0, 0, -1, -1, -2, -2, -3, -3, -4, -4}}, // fade out over 10 frames
        {-4, 0, {-4}},
        {-4, 0, {-4, -2}},
        {-4, 0, {-4, -3, -1}},
        {0, -4, {-2, -4}},
        {4, 4, {4, 4, 4}},    // volume up
        {-4, -4, {-4, -4}},   // volume down
        {-2, 6, {-1, 1, 3, 5, 6}}, // only the end of larger magnitude is reached on a short range
        {-2, 6, {-2, -1, 0, 1, 2, 3, 4, 5, 6}}, // both ends on a range with room for every step
    };
    Preset();
    const std::vector<int> before = Gains(0, 300);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startGain << " to " << c.endGain << " over " << c.ramp.size());
        const qint64 end = 100 + qint64(c.ramp.size());
        Push(Fade(100, c.startGain, end, c.endGain));
        std::vector<int> expected = before;
        for (size_t i = 0; i < c.ramp.size(); ++i)
            expected[100 + i] += c.ramp[i];
        EXPECT_EQ(Gains(0, 300), expected);
        EXPECT_EQ(View(), (std::vector<qint64>{100, end, 40}));
        Stack()->undo();
        EXPECT_EQ(Gains(0, 300), before);
        EXPECT_EQ(View(), (std::vector<qint64>{100, end, 40}));
    }
}

TEST_F(GainSelectionUndoTest, ARepeatedFadeIsOneRampOfTwiceTheStepsAndEachUndoTakesOneRepeat)
{
    OxVolumeFade* first = Fade(100, -4, 110, 0);
    Push(first);
    std::unique_ptr<OxVolumeFade> again(Fade(100, -4, 110, 0));
    ASSERT_TRUE(*again == *first);
    auto* repeat = new OxVolumeFade(*again, first->RepeatCount() + 1, nullptr);
    EXPECT_EQ(repeat->RepeatCount(), 2);
    EXPECT_EQ(repeat->text(), "Fade in");
    Push(repeat);
    EXPECT_EQ(Gains(100, 10), (std::vector<int>{-8, -8, -7, -6, -5, -4, -3, -2, -1, 0}));
    Stack()->undo();
    EXPECT_EQ(Gains(100, 10), (std::vector<int>{-4, -4, -3, -3, -2, -2, -1, -1, 0, 0}));
    Stack()->undo();
    EXPECT_EQ(Gains(100, 10), std::vector<int>(10, 0));
    Stack()->redo();
    Stack()->redo();
    EXPECT_EQ(Gains(100, 10), (std::vector<int>{-8, -8, -7, -6, -5, -4, -3, -2, -1, 0}));

    // Neither the repeat count nor the text take part in equality; the
    // list object, the range and the gains do.
    EXPECT_TRUE(*repeat == *first);
    std::unique_ptr<OxVolumeFade> fadeOut(Fade(100, 0, 110, -4, "Fade out"));
    EXPECT_TRUE(*fadeOut != *first) << "a fade out after a fade in is not a repeat";
    std::unique_ptr<OxVolumeFade> longer(Fade(100, -4, 111, 0));
    EXPECT_TRUE(*longer != *first);
    std::unique_ptr<OxVolumeFade> otherList(
        new OxVolumeFade(doc->Select(0, 300), 40, 100, -4, 110, 0, controller, 1, nullptr));
    EXPECT_TRUE(*otherList != *first);
}

TEST_F(GainSelectionUndoTest, TwoVolumeStepsAreTwoCommands)
{
    Push(Fade(10, 4, 13, 4, "Increase volume"));
    Push(Fade(10, 4, 13, 4, "Increase volume"));
    EXPECT_EQ(Stack()->count(), 2);
    EXPECT_EQ(Gains(10, 3), (std::vector<int>{8, 8, 8}));
    Stack()->undo();
    EXPECT_EQ(Gains(10, 3), (std::vector<int>{4, 4, 4}));
}

TEST_F(GainSelectionUndoTest, SilenceTwiceAndItsUndo)
{
    Preset();
    const std::vector<FrameRef> before = framesOf(doc);
    auto* silence = new OxVolumeSilence(doc->Select(100, 20), doc, 40, 100, controller, false, nullptr);
    EXPECT_EQ(silence->text(), "Silence");
    ASSERT_FALSE(silence->HasNoEffect());
    Push(silence);
    for (const FrameRef& f : framesOf(doc->Select(100, 20)))
        EXPECT_TRUE(f.silent) << f.frame;
    EXPECT_EQ(View(), (std::vector<qint64>{100, 120, 40}));

    // The same again changes nothing and is not pushed by its builder.
    std::unique_ptr<OxVolumeSilence> again(
        new OxVolumeSilence(doc->Select(100, 20), doc, 40, 100, controller, false, nullptr));
    EXPECT_TRUE(again->HasNoEffect());

    Stack()->undo();
    EXPECT_EQ(framesOf(doc), before) << "flags and gains as before";
    EXPECT_EQ(packedFragments(doc), 0);

    // Removing silencing where no frame carries the flag, and silencing
    // generated silence, which cannot be made silent, do nothing either.
    std::unique_ptr<OxVolumeSilence> remove(
        new OxVolumeSilence(doc->Select(200, 20), doc, 40, 200, controller, true, nullptr));
    EXPECT_EQ(remove->text(), "Remove silencing");
    EXPECT_TRUE(remove->HasNoEffect());
    doc->Insert(250, silenceOf(source, 10));
    std::unique_ptr<OxVolumeSilence> generated(
        new OxVolumeSilence(doc->Select(250, 10), doc, 40, 250, controller, false, nullptr));
    EXPECT_TRUE(generated->HasNoEffect());

    // Removing the flags of a range that holds some.
    auto* unsilence = new OxVolumeSilence(doc->Select(90, 40), doc, 40, 90, controller, true, nullptr);
    ASSERT_FALSE(unsilence->HasNoEffect());
    const std::vector<FrameRef> flagged = framesOf(doc);
    Push(unsilence);
    for (const FrameRef& f : framesOf(doc->Select(90, 40)))
        EXPECT_FALSE(f.silent) << f.frame;
    Stack()->undo();
    EXPECT_EQ(framesOf(doc), flagged);
}

TEST_F(GainSelectionUndoTest, SelectionStepsMergeWhenTheyEndAlikeAndOnlyRepaint)
{
    // Make the stack not clean, where Qt merges by itself.
    Push(Fade(0, 1, 1, 1));
    controller->setSelectionStart(10);
    controller->setSelectionEnd(20);
    controller->setScrollFrame(5);
    Push(Gesture(30, 40, 35));
    Push(Gesture(30, 40, 50));
    EXPECT_EQ(Stack()->count(), 2) << "a change ending on the same selection merges";
    EXPECT_EQ(Stack()->undoText(), "Mouse selection");
    Push(Gesture(30, 45, 60));
    EXPECT_EQ(Stack()->count(), 3) << "one ending elsewhere does not";

    const std::vector<FrameRef> frames = framesOf(doc);
    SignalRecorder recorded(controller);
    Stack()->undo();
    EXPECT_EQ(View(), (std::vector<qint64>{30, 40, 50}));
    Stack()->undo();
    EXPECT_EQ(View(), (std::vector<qint64>{10, 20, 5})) << "back to before the first of the merged changes";
    EXPECT_EQ(recorded.Count("updateWidget"), 2);
    EXPECT_EQ(recorded.Count("calcViews"), 0);
    EXPECT_EQ(framesOf(doc), frames);
    Stack()->redo();
    EXPECT_EQ(View(), (std::vector<qint64>{30, 40, 35})) << "the first change's position";
}

TEST_F(GainSelectionUndoTest, SelectionStepsMergeOnACleanStackThatStaysClean)
{
    // Qt alone never merges into the command at the clean index: every
    // click after a save would be a step of its own.
    for (int i = 0; i < 3; ++i) {
        Stack()->push(Gesture(30, 40, 35 + i));
        Stack()->setClean();
    }
    EXPECT_EQ(Stack()->count(), 3);

    Stack()->clear();
    controller->resetSelection();
    controller->setScrollFrame(0);
    SignalRecorder stackSignals(Stack());
    for (int i = 0; i < 3; ++i) {
        OxSelectionChange::PushKeepingClean(Stack(), Gesture(30, 40, 35 + i));
        EXPECT_TRUE(Stack()->isClean());
    }
    EXPECT_EQ(Stack()->count(), 1);
    EXPECT_EQ(stackSignals.Count("indexChanged"), 3) << "the merges signal like a merging push";
    OxSelectionChange::PushKeepingClean(Stack(), Gesture(50, 60, 55));
    EXPECT_EQ(Stack()->count(), 2);
    EXPECT_TRUE(Stack()->isClean());

    // A step undone as the controller's undo does (staying clean), then a
    // change that ends like the one below: the redo side goes, the merge
    // happens and the stack signals that nothing is left to redo.
    Stack()->undo();
    Stack()->setClean();
    ASSERT_TRUE(Stack()->canRedo());
    stackSignals.Clear();
    OxSelectionChange::PushKeepingClean(Stack(), Gesture(30, 40, 70));
    EXPECT_EQ(Stack()->count(), 1);
    EXPECT_EQ(Stack()->index(), 1);
    EXPECT_TRUE(Stack()->isClean());
    EXPECT_EQ(stackSignals.Names(), (QStringList{"indexChanged", "canUndoChanged", "undoTextChanged",
                                                 "canRedoChanged", "redoTextChanged"}));
    EXPECT_EQ(stackSignals.Args("canRedoChanged").back(), QVariantList{false});
    EXPECT_EQ(View(), (std::vector<qint64>{30, 40, 70})) << "the merged command ran";
    Stack()->undo();
    EXPECT_EQ(View(), (std::vector<qint64>{-1, -1, 0}));

    // On a stack that is not clean it is an ordinary push.
    Stack()->redo();
    Push(Fade(0, 1, 1, 1));
    OxSelectionChange::PushKeepingClean(Stack(), Gesture(5, 9, 7));
    OxSelectionChange::PushKeepingClean(Stack(), Gesture(5, 9, 8));
    EXPECT_EQ(Stack()->count(), 3);
    EXPECT_FALSE(Stack()->isClean());
}
