// The edit commands through the controller's entry points: a chain of every
// edit on a generated 30 s MP3 checked step by step and judged after export
// by outside decoders, the repeat rule of fades, the clean state of the
// history, the usage flag, and the insert-silence and normalise dialogs.
#include "Mp3TestTools.h"
#include "OxAacTestTools.h"
#include "UndoTestTools.h"

#include "OxAudioFragmentList.h"
#include "OxFileTypeFactory.h"
#include "OxInsertSilenceDlg.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxRepackInfo.h"
#include "OxRepackInfoPtrList.h"
#include "OxVolumeFade.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QUndoStack>
#include <QtTest/QTest>

#include <cmath>
#include <functional>

namespace {

using Ctl = OxQmlController;

using Expect = ExpectedFrame;

// A missing key reads as false, so removing "HelpUsage/EditDone" before an action is enough to
// tell afterwards whether that action wrote it.
bool EditDone()
{
    return QSettings().value("HelpUsage/EditDone").toBool();
}

// Acts on the next modal dialog of type D once it is shown (inside the exec()
// of the code under test); a dialog still open 10 s later is rejected.
template <typename D> class DialogAnswer
{
public:
    // Must be created before the call that opens the dialog, since exec() blocks the test and the
    // timer ticks inside its nested event loop. Whatever the answer captures by reference has to
    // outlive this object.
    explicit DialogAnswer(std::function<void(D*)> answer)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, answer] {
            // 1000 ticks of 10 ms make the 10 s limit. Whichever QDialog is modal then gets
            // rejected, so an unexpected dialog ends as a failed check on shown instead of a
            // hanging test.
            if (++m_ticks > 1000) {
                if (QWidget* w = QApplication::activeModalWidget())
                    if (auto* d = qobject_cast<QDialog*>(w))
                        d->reject();
                m_timer.stop();
                return;
            }
            // The cast gives null both when nothing is modal and when the modal widget is of
            // another type; either way the next tick tries again.
            auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            // Stopped before the answer runs, because simulated clicks and keys can process
            // events, and another tick would then answer the same dialog a second time.
            m_timer.stop();
            ++shown;
            answer(dialog);
        });
        m_timer.start(10);
    }
    int shown = 0;

private:
    QTimer m_timer;
    int m_ticks = 0;
};

// Found by object name, so the string has to match the name the dialog gives its field; after a
// rename this would return null.
QLineEdit* SecondsField(QDialog* dialog)
{
    return dialog->findChild<QLineEdit*>("lineEditInsSilentSecs");
}

QPushButton* DialogButton(QDialog* dialog, QDialogButtonBox::StandardButton which)
{
    return dialog->findChild<QDialogButtonBox*>("buttonBox")->button(which);
}

// Stands in for the normalise dialog: answers with a fixed change as it
// closes, as the real one does, and notes what it was given.
class NormalizeStub : public QDialog
{
public:
    // Kept outside the stub because the checks run after the stub is gone. The defaults are the
    // opposite of what a good run leaves, for example sharesFragments starts true and frames at
    // -1, so a value that was not recorded fails its check.
    struct Seen
    {
        int made = 0;
        qint64 frames = -1;
        QWidget* parent = nullptr;
        bool sharesFragments = true;
        bool mutexHeldInAnswer = false;
        bool deletedOnClose = false;
    };

    NormalizeStub(OxRepackInfoPtrListPtr frames, QWidget* parent, int steps, QString text, Seen& seen)
        : QDialog(parent)
        , m_steps(steps)
        , m_text(std::move(text))
        , m_seen(seen)
    {
        ++seen.made;
        seen.frames = frames->GetTotalFrames();
        seen.parent = parent;
        // Compares every pointer handed over with every pointer in the document; a single common
        // one sets the flag. The dialog must work on its own fragments, so that nothing it does to
        // them reaches the document outside an undo step.
        seen.sharesFragments = false;
        for (const OxRepackInfoPtr& mine : *frames->GetStdList())
            for (const OxRepackInfoPtr& theirs :
                 *g_pMainModel->GetAudioFragmentList()->GetRepackInfoPtrList()->GetStdList())
                seen.sharesFragments |= mine == theirs;
        // The zero timer fires once the event loop of the open dialog runs; closing in the
        // constructor would come before there is anything to close. Zero steps with an empty text
        // means Cancel, while zero steps with a text such as "+0.0" is an accepted change of
        // nothing.
        QTimer::singleShot(0, this, [this] { m_steps == 0 && m_text.isEmpty() ? reject() : accept(); });
    }
    // Writes through the reference, so the Seen object has to live longer than the stub.
    ~NormalizeStub() override { m_seen.deletedOnClose = true; }

    // Both accept() and reject() end here, which makes it the one place to report the answer. The
    // report goes out before QDialog::done(), while the controller is still waiting for the dialog
    // to finish.
    void done(int result) override
    {
        // A failed tryLock() shows that the model's mutex is already held at this moment. If it
        // succeeds, the lock now belongs to the stub and is given back at once, or later users of
        // the model would block.
        m_seen.mutexHeldInAnswer = !g_pMainModel->m_mutex.tryLock();
        if (!m_seen.mutexHeldInAnswer)
            g_pMainModel->m_mutex.unlock();
        if (result == Accepted)
            g_controller->stateActionNormalize(m_steps, m_text);
        else
            g_controller->stateActionNormalize(0, QString());
        QDialog::done(result);
    }

private:
    int m_steps;
    QString m_text;
    Seen& m_seen;
};

// Root mean square of count samples starting at from. The range must lie within pcm and count must
// be above zero, as it is the divisor. Digital silence gives exactly 0.0, which lets the caller
// compare without a tolerance.
double rms(const std::vector<float>& pcm, size_t from, size_t count)
{
    double sum = 0;
    for (size_t i = from; i < from + count; ++i)
        sum += double(pcm[i]) * pcm[i];
    return std::sqrt(sum / double(count));
}

} // namespace

class EditCommandsTest : public UndoTest
{
protected:
    // The factory is static and its lambda refers to a local variable of the test that installed
    // it, so it is removed before the next test can call it.
    void TearDown() override
    {
        Ctl::SetNormalizeDialogFactory(nullptr);
        UndoTest::TearDown();
    }

    // The end is exclusive: 100 to 150 covers 50 frames. Equal values are a caret, and -1 for both
    // means no selection.
    std::pair<qint64, qint64> Selection() const
    {
        return {qint64(controller->selectionStart()), qint64(controller->selectionEnd())};
    }
    qint64 Position() const { return qint64(controller->scrollFrame()); }
    // Lists undone steps too, because QUndoStack keeps them until the next push. The current index
    // therefore has to be checked separately.
    QStringList Texts() const
    {
        QStringList texts;
        for (int i = 0; i < Stack()->count(); ++i)
            texts << Stack()->command(i)->text();
        return texts;
    }
    // The selection through the selection buttons, as a user sets it.
    void SelectByButtons(qint64 start, qint64 end)
    {
        controller->setScrollFrame(double(start));
        controller->actionSetBegin();
        controller->setScrollFrame(double(end));
        controller->actionSetEnd();
    }
    // Steps and text are copied into the factory, but seen is held by reference and must outlive
    // each dialog made. Installing again with the same seen lets its made counter run on.
    void InstallNormalize(int steps, const QString& text, NormalizeStub::Seen& seen)
    {
        Ctl::SetNormalizeDialogFactory([steps, text, &seen](OxRepackInfoPtrListPtr frames, QWidget* parent) {
            return new NormalizeStub(frames, parent, steps, text, seen);
        });
    }
    // Runs the insert-silence action, typing into its dialog and pressing
    // OK (or, when OK stays disabled, accepting it as another path would);
    // returns what the field offered.
    QString InsertSilence(const QString& typed, bool cancel = false)
    {
        QString offered;
        // The lambda runs inside actionInsertSilence() below, so offered is filled by the time
        // that call returns.
        DialogAnswer<OxInsertSilenceDlg> answer([&](OxInsertSilenceDlg* dialog) {
            offered = SecondsField(dialog)->text();
            if (cancel) {
                QTest::mouseClick(DialogButton(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
                return;
            }
            // Selecting everything first makes the typed text replace the offered length instead
            // of being added to it.
            SecondsField(dialog)->selectAll();
            QTest::keyClicks(SecondsField(dialog), typed);
            QTest::mouseClick(DialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
            // A click on a disabled button does nothing and leaves the dialog open. Accepting it
            // directly checks that bad input is also refused when the button is bypassed.
            if (dialog->isVisible())
                dialog->accept();
        });
        controller->actionInsertSilence();
        EXPECT_EQ(answer.shown, 1);
        return offered;
    }

    QTemporaryDir m_dir;
};

TEST_F(EditCommandsTest, EveryEditOnAFileStepByStepThenExported)
{
    const QString source = fixturePath("audio", "edit30.mp3");
    OxAudioFilePtr file = openSource(source);
    const qint64 n = file->GetTotalFrames();
    // The steps below use fixed positions up to frame 700, partly after a delete of 50 frames and
    // a crop that drops 150 more, so the source has to be long enough for them.
    ASSERT_GT(n, 1100);
    OxRepackInfoPtrListPtr doc = Install(listOf(file, {{0, n}}));
    std::vector<Expect> e;
    // The expected document is kept alongside the real one: an entry per frame with its source
    // frame number, gain and silencing. Each edit below is applied to both, and check() compares
    // them.
    for (qint64 i = 0; i < n; ++i)
        e.push_back({i});
    const std::vector<Expect> original = e;
    QStringList texts;
    int index = 0;
    // Follows QUndoStack: a push drops the undone steps beyond the index, then adds the new ones.
    // An undo or redo in the test changes index alone and leaves the texts as they are.
    auto pushed = [&](QStringList added) {
        texts = texts.mid(0, index) + added;
        index = texts.size();
    };
    auto check = [&](const char* step, qint64 selStart, qint64 selEnd, qint64 position) {
        SCOPED_TRACE(step);
        EXPECT_EQ(frameMap(doc), e);
        EXPECT_EQ(Selection(), std::make_pair(selStart, selEnd));
        EXPECT_EQ(Position(), position);
        EXPECT_EQ(Texts(), texts);
        EXPECT_EQ(Stack()->index(), index);
    };
    // Adds to the gains already there, so edits that overlap accumulate. Where a repeated fade
    // replaces the earlier ramp, the gains are set to 0 first.
    auto addGains = [&](qint64 from, std::vector<int> gains) {
        for (size_t i = 0; i < gains.size(); ++i)
            e[from + i].gain += gains[i];
    };
    const QStringList buttons = {"Selection start", "Selection end"};

    SelectByButtons(100, 150);
    pushed(buttons);
    check("select", 100, 150, 150);
    controller->actionDeleteFrames();
    const std::vector<Expect> beforeDelete = e;
    e.erase(e.begin() + 100, e.begin() + 150);
    pushed({"Delete"});
    check("delete", 100, 100, 100);
    controller->actionUndo();
    e = beforeDelete;
    --index;
    check("delete undone", 100, 150, 150);
    controller->actionRedo();
    e.erase(e.begin() + 100, e.begin() + 150);
    ++index;
    check("delete redone", 100, 100, 100);

    SelectByButtons(0, 10);
    pushed(buttons);
    controller->actionFadeInFrames();
    controller->actionFadeInFrames();
    pushed({"Fade in", "Fade in"});
    // The second press does not add the first ramp again, which would give -8, -8, -6, -6 and so
    // on. It replaces it with one ramp of double depth, so the ten frames climb in finer steps
    // from -8 to 0.
    addGains(0, {-8, -8, -7, -6, -5, -4, -3, -2, -1, 0});
    check("fade in twice", 0, 10, 10);
    EXPECT_EQ(dynamic_cast<const OxVolumeFade*>(Stack()->command(index - 1))->RepeatCount(), 2);
    // Undo takes back one press, not both: the ramp returns to the single fade that starts at -4.
    controller->actionUndo();
    --index;
    for (qint64 i = 0; i < 10; ++i)
        e[i].gain = 0;
    addGains(0, {-4, -4, -3, -3, -2, -2, -1, -1, 0, 0});
    check("one fade undone", 0, 10, 10);
    // This push discards the undone step, yet the count is 2 again, because the repeat is judged
    // from the fade that is now the latest applied step.
    controller->actionFadeInFrames();
    pushed({"Fade in"});
    for (qint64 i = 0; i < 10; ++i)
        e[i].gain = 0;
    addGains(0, {-8, -8, -7, -6, -5, -4, -3, -2, -1, 0});
    check("fade in after the undo", 0, 10, 10);
    EXPECT_EQ(dynamic_cast<const OxVolumeFade*>(Stack()->command(index - 1))->RepeatCount(), 2);

    SelectByButtons(200, 220);
    pushed(buttons);
    controller->actionFadeOutFrames();
    pushed({"Fade out"});
    // Five levels from 0 to -4 spread over 20 frames give four frames for each level.
    addGains(200, {0, 0, 0, 0, -1, -1, -1, -1, -2, -2, -2, -2, -3, -3, -3, -3, -4, -4, -4, -4});
    check("fade out", 200, 220, 220);

    SelectByButtons(300, 340);
    pushed(buttons);
    controller->actionVolumeIncFrames();
    pushed({"Increase volume"});
    addGains(300, std::vector<int>(40, 4));
    check("volume up", 300, 340, 340);
    SelectByButtons(320, 360);
    pushed(buttons);
    controller->actionVolumeDecFrames();
    pushed({"Decrease volume"});
    // Frames 320 to 339 were raised by 4 just before and return to 0. What remains is 20 frames at
    // +4 and 20 at -4, which the gain count after the export relies on.
    addGains(320, std::vector<int>(40, -4));
    check("volume down", 320, 360, 360);

    SelectByButtons(400, 420);
    pushed(buttons);
    controller->actionSilenceFrames();
    controller->actionSilenceFrames();
    // One text for two calls: the frames are already silenced the second time, so that call adds
    // no step.
    pushed({"Silence"});
    for (qint64 i = 400; i < 420; ++i)
        e[i].silent = true;
    check("silence twice", 400, 420, 420);

    controller->setScrollFrame(500);
    EXPECT_EQ(InsertSilence("1"), "");
    pushed({"Insert Silence"});
    // One second at 44,100 Hz is 38.28 frames of 1152 samples, rounded to 38. The caret moves
    // behind the inserted frames to 538 while the position stays at 500.
    e.insert(e.begin() + 500, 38, Expect{});
    check("insert silence", 538, 538, 500);
    // What is stored is the length really inserted, 38 frames or about 0.9927 s, not the 1 that
    // was typed; hence the "0.99" offered next.
    EXPECT_DOUBLE_EQ(QSettings().value("Settings/InsertSilenceLastNumSecs").toDouble(), 38 * 1152 / 44100.0);
    EXPECT_EQ(InsertSilence("", true), "0.99") << "the next dialog offers the length inserted";
    check("insert silence cancelled", 538, 538, 500);

    // Crop keeping [a, b) from three positions: after the range, inside it
    // and before it.
    const qint64 a = 50;
    const qint64 b = qint64(e.size()) - 100;
    SelectByButtons(a, b);
    pushed(buttons);
    const std::vector<Expect> beforeCrop = e;
    const std::vector<Expect> cropped(e.begin() + a, e.begin() + b);
    struct CropCase
    {
        qint64 position;
        qint64 after;
    };
    // The position keeps pointing at the same frame where it can: 600 becomes 550 once 50 frames
    // in front are gone. One behind the range lands at the new end, b - a, and one before it at 0.
    for (const CropCase c : {CropCase{b + 50, b - a}, CropCase{600, 600 - a}, CropCase{20, 0}}) {
        controller->setScrollFrame(double(c.position));
        controller->actionCropFrames();
        pushed({"Crop"});
        e = cropped;
        check("crop", -1, -1, c.after);
        // The last crop is not undone, so everything from here on counts frames in the cropped
        // document.
        if (c.position == 20)
            break;
        controller->actionUndo();
        --index;
        e = beforeCrop;
        check("crop undone", a, b, c.position);
    }

    NormalizeStub::Seen seen;
    SelectByButtons(600, 700);
    pushed(buttons);
    InstallNormalize(3, "+4.5", seen);
    controller->actionNormalize();
    pushed({"Normalize (+4.5dB)"});
    // Three gain steps go with the "+4.5" text: a step multiplies the amplitude by 2 to the power
    // of 1/4, about 1.5 dB.
    addGains(600, std::vector<int>(100, 3));
    check("normalise", 600, 700, 700);
    EXPECT_EQ(seen.made, 1);
    EXPECT_EQ(seen.frames, 100);
    EXPECT_EQ(seen.parent, window);
    EXPECT_FALSE(seen.sharesFragments);
    EXPECT_TRUE(seen.mutexHeldInAnswer);
    EXPECT_TRUE(seen.deletedOnClose);
    InstallNormalize(0, "+0.0", seen);
    controller->actionNormalize();
    check("normalise by 0", 600, 700, 700);
    EXPECT_EQ(seen.made, 2);

    // Walks the whole history back and forth. Undo has to restore the source exactly and redo the
    // final state, which catches a step that is right by itself but not in sequence.
    const std::vector<Expect> end = e;
    const int steps = Stack()->count();
    while (Stack()->canUndo())
        controller->actionUndo();
    EXPECT_EQ(frameMap(doc), original);
    EXPECT_EQ(Stack()->index(), 0);
    while (Stack()->canRedo())
        controller->actionRedo();
    EXPECT_EQ(frameMap(doc), end);
    EXPECT_EQ(Stack()->index(), steps);
    // Stops here if a step went wrong, since the export is judged against end and would only
    // repeat the same errors.
    ASSERT_FALSE(HasFailure());

    // The edited document as a file, judged by the outside decoders.
    const QString out = m_dir.filePath("edited.mp3");
    OxRepackInfoPtrList::CalcNewFrameSizes2(doc);
    ASSERT_EQ(OxWriteHeaderAndFrames_Factory(doc, out), QString());
    EXPECT_EQ(decoderComplaints(out), QStringList());
    EXPECT_EQ(OxAacTestTools::ProbePackets(out.toStdString()).size(), end.size());

    // Samples per frame for both channels, interleaved. The decoded sizes must match end.size() *
    // spf exactly, as frame k is looked up at k * spf without any offset.
    const size_t spf = 1152 * 2;
    const std::vector<qint16> sourcePcm = decodeMpg123(source);
    const std::vector<qint16> pcm = decodeMpg123(out);
    const std::vector<float> sourceFloat = decodeFfmpeg(source);
    const std::vector<float> pcmFloat = decodeFfmpeg(out);
    ASSERT_EQ(pcm.size(), end.size() * spf);
    ASSERT_EQ(pcmFloat.size(), end.size() * spf);
    int unchanged = 0;
    int gained = 0;
    int silent = 0;
    for (size_t k = 0; k < end.size(); ++k) {
        SCOPED_TRACE(k);
        // Silence comes in two forms: inserted frames, which have no source frame and carry -1,
        // and source frames with the silent flag set.
        const bool isSilent = end[k].frame == -1 || end[k].silent;
        if (isSilent) {
            // The frame before may be audio, whose overlap sounds on into
            // the first silent frame; from the second on nothing sounds.
            if (k > 0 && (end[k - 1].frame == -1 || end[k - 1].silent)) {
                ++silent;
                EXPECT_EQ(rms(pcmFloat, k * spf, spf), 0.0);
            }
            continue;
        }
        // Decoded audio depends on the frames before it as well, so frames just after a cut or a
        // change of gain cannot be compared with the source and are skipped.
        if (!continuesSource(end, k))
            continue;
        const size_t from = size_t(end[k].frame) * spf;
        if (end[k].gain == 0) {
            ++unchanged;
            // Synthesis rounds by a frame's place in the stream: one step at most.
            for (size_t i = 0; i < spf; ++i)
                ASSERT_LE(std::abs(pcm[k * spf + i] - sourcePcm[from + i]), 1);
        } else {
            ++gained;
            // Gain 4 should double the level, 3 raise it about 1.68 times and -4 halve it. The
            // ratio is taken on float samples, where 16-bit rounding and clipping do not disturb
            // it.
            const double ratio = rms(pcmFloat, k * spf, spf) / rms(sourceFloat, from, spf);
            EXPECT_NEAR(ratio / std::pow(2.0, end[k].gain / 4.0), 1.0, 1e-3) << "gain " << end[k].gain;
        }
    }
    EXPECT_GT(unchanged, 700);
    // Runs of one gain, less their first two frames: volume up and down
    // (20 frames each), normalise (100), the fade-out's four steps (4 each).
    EXPECT_EQ(gained, 18 + 18 + 98 + 4 * 2);
    // The 20 silenced frames and the 38 inserted ones, each run less its first frame.
    EXPECT_EQ(silent, 19 + 37);
}

TEST_F(EditCommandsTest, FadeRepeatsAndVolumeSteps)
{
    OxRepackInfoPtrListPtr doc = Install(SilentList(100));
    auto repeats = [&] {
        std::vector<int> counts;
        for (int i = 0; i < Stack()->count(); ++i)
            if (auto* fade = dynamic_cast<const OxVolumeFade*>(Stack()->command(i)))
                counts.push_back(fade->RepeatCount());
        return counts;
    };
    controller->setSelectionStart(10);
    controller->setSelectionEnd(20);
    controller->actionFadeInFrames();
    // The fade out in between breaks the chain: the second fade in starts at 1 again although its
    // range is the same.
    controller->actionFadeOutFrames();
    controller->actionFadeInFrames();
    EXPECT_EQ(repeats(), std::vector<int>({1, 1, 1}));
    controller->actionFadeInFrames();
    controller->actionFadeInFrames();
    EXPECT_EQ(repeats(), std::vector<int>({1, 1, 1, 2, 3}));
    // Another range, or another fade length, is another fade.
    controller->setVolumeFade(6);
    controller->actionFadeInFrames();
    controller->setSelectionEnd(21);
    controller->actionFadeInFrames();
    EXPECT_EQ(repeats(), std::vector<int>({1, 1, 1, 2, 3, 1, 1}));

    // Clearing the history does not revert the document, but frames 0 to 3 were outside the fades
    // above and still have gain 0.
    Stack()->clear();
    controller->setSelectionStart(0);
    controller->setSelectionEnd(4);
    controller->setVolumeIncDec(2);
    controller->actionVolumeIncFrames();
    controller->actionVolumeIncFrames();
    // Volume changes are OxVolumeFade steps as well, but they do not count repeats: two rises of 2
    // stay two steps of count 1 and add up to 4.
    EXPECT_EQ(repeats(), std::vector<int>({1, 1}));
    EXPECT_EQ(frameMap(doc)[3].gain, 4);
    controller->actionVolumeDecFrames();
    EXPECT_EQ(repeats(), std::vector<int>({1, 1, 1}));
    EXPECT_EQ(frameMap(doc)[3].gain, 2);
}

TEST_F(EditCommandsTest, WhatPushesAndWhatWritesTheUsageFlag)
{
    NormalizeStub::Seen seen;
    struct Case
    {
        const char* action;
        std::function<void(Ctl*)> run;
        bool writesFlag;
    };
    // The flag column shows where the flag is written. For normalise and insert silence it is the
    // answer that writes it, even for zero frames or steps, so the normalise action that opens no
    // dialog leaves it unset.
    const std::vector<Case> cases = {
        {"delete", [](Ctl* c) { c->actionDeleteFrames(); }, true},
        {"fade in", [](Ctl* c) { c->actionFadeInFrames(); }, true},
        {"fade out", [](Ctl* c) { c->actionFadeOutFrames(); }, true},
        {"volume up", [](Ctl* c) { c->actionVolumeIncFrames(); }, true},
        {"volume down", [](Ctl* c) { c->actionVolumeDecFrames(); }, true},
        {"crop", [](Ctl* c) { c->actionCropFrames(); }, true},
        {"silence", [](Ctl* c) { c->actionSilenceFrames(); }, false},
        {"remove silencing", [](Ctl* c) { c->actionRemoveSilenceFrames(); }, false},
        {"undo", [](Ctl* c) { c->actionUndo(); }, false},
        {"redo", [](Ctl* c) { c->actionRedo(); }, false},
        {"normalise without a dialog", [](Ctl* c) { c->actionNormalize(); }, false},
        {"normalise's answer", [](Ctl* c) { c->stateActionNormalize(0, ""); }, true},
        {"insert silence's answer", [](Ctl* c) { c->stateActionInsertSilentFrames(0); }, true},
    };
    // No selection, a caret, an empty document: nothing is pushed, and the
    // flag is written as the action does.
    const std::vector<std::pair<const char*, std::function<void()>>> situations = {
        {"no selection", [&] { Install(SilentList(100)); controller->resetSelection(); }},
        {"a caret", [&] { Install(SilentList(100)); controller->setSelectionStart(5); controller->setSelectionEnd(5); }},
        {"no document", [&] { controller->closeProject(); }},
    };
    for (const auto& situation : situations)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(situation.first) + ", " + c.action);
            // Runs before the stack is cleared and the flag removed, so nothing the setup leaves
            // behind counts towards the action.
            situation.second();
            Stack()->clear();
            QSettings().remove("HelpUsage/EditDone");
            c.run(controller);
            EXPECT_EQ(Stack()->count(), 0);
            EXPECT_EQ(EditDone(), c.writesFlag);
            // An override cursor left behind by an early return would stay over the whole
            // application.
            EXPECT_FALSE(QGuiApplication::overrideCursor());
        }

    // With a selection each pushes one step, under the wait cursor.
    OxRepackInfoPtrListPtr doc = Install(SilentList(100));
    std::vector<Qt::CursorShape> cursors;
    QObject scope;
    // indexChanged is emitted during the push, undo or redo, so the cursor seen here is the one in
    // force while the step runs. The scope object is declared after cursors and destroyed before
    // it, which ends the connection in time.
    QObject::connect(Stack(), &QUndoStack::indexChanged, &scope, [&] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        cursors.push_back(cursor ? cursor->shape() : Qt::ArrowCursor);
    });
    // Lambdas rather than member pointers: GCC 12's vptr check miscompiles
    // calls through member pointers.
    const std::vector<std::function<void(Ctl*)>> actions = {
        [](Ctl* c) { c->actionDeleteFrames(); }, [](Ctl* c) { c->actionUndo(); },
        [](Ctl* c) { c->actionRedo(); },         [](Ctl* c) { c->actionUndo(); },
        [](Ctl* c) { c->actionFadeInFrames(); }, [](Ctl* c) { c->actionVolumeDecFrames(); },
        [](Ctl* c) { c->actionCropFrames(); }};
    for (const auto& action : actions) {
        // Set anew for every action, because a delete or an undo changes the selection.
        controller->setSelectionStart(10);
        controller->setSelectionEnd(20);
        action(controller);
    }
    EXPECT_EQ(cursors, std::vector<Qt::CursorShape>(7, Qt::WaitCursor));
    EXPECT_FALSE(QGuiApplication::overrideCursor());
    // Seven index changes but three steps: the delete was undone last, so the fade in that follows
    // discards it.
    EXPECT_EQ(Texts(), QStringList({"Fade in", "Decrease volume", "Crop"}));

    // Silencing changes nothing over frames that are all silenced already,
    // nor does removing it over frames without the flag.
    doc = Install(listOf(openSource(fixturePath("mp3", "cbr128_joint.mp3")), {{0, 100}}));
    Stack()->clear();
    controller->setSelectionStart(10);
    controller->setSelectionEnd(20);
    controller->actionRemoveSilenceFrames();
    EXPECT_EQ(Stack()->count(), 0);
    controller->actionSilenceFrames();
    controller->actionSilenceFrames();
    EXPECT_EQ(Texts(), QStringList({"Silence"}));
    // The range now mixes ten silenced frames with ten plain ones. One silenced frame is enough
    // for a step; the second call finds none left and pushes nothing.
    controller->setSelectionEnd(30);
    controller->actionRemoveSilenceFrames();
    controller->actionRemoveSilenceFrames();
    EXPECT_EQ(Texts(), QStringList({"Silence", "Remove silencing"}));
    EXPECT_EQ(frameMap(doc)[15].silent, false);

    // A crop of the whole document is a step that only clears the selection.
    controller->setSelectionStart(0);
    controller->setSelectionEnd(100);
    controller->actionCropFrames();
    EXPECT_EQ(Texts().last(), "Crop");
    EXPECT_EQ(Selection(), std::make_pair(qint64(-1), qint64(-1)));
    EXPECT_EQ(doc->GetTotalFrames(), 100);
    controller->actionUndo();
    EXPECT_EQ(Selection(), std::make_pair(qint64(0), qint64(100)));

    // Normalising cancelled (the stub rejects with no text), or accepted
    // with 0 steps, pushes nothing.
    const int count = Stack()->count();
    for (const char* text : {"", "+0.0"}) {
        InstallNormalize(0, text, seen);
        QSettings().remove("HelpUsage/EditDone");
        controller->actionNormalize();
        EXPECT_EQ(Stack()->count(), count);
        // The flag is written even on Cancel, since the answer is reported to the controller in
        // both cases.
        EXPECT_TRUE(EditDone());
    }
    EXPECT_EQ(seen.made, 2);
}

TEST_F(EditCommandsTest, SavedStateFollowsOnlyEdits)
{
    Install(SilentList(100));
    Stack()->setClean(); // saved
    controller->setSelectionStart(10);
    controller->setSelectionEnd(20);
    // Selecting with the mouse pushes a step. By its own rule a QUndoStack is clean only at the
    // index where setClean() was called, so the checks here make sure that selection steps do not
    // count as unsaved changes in any direction.
    controller->startNewSelection();
    controller->extendSelection(40);
    controller->endNewSelection("Mouse selection");
    EXPECT_TRUE(Stack()->isClean());
    controller->actionUndo();
    EXPECT_TRUE(Stack()->isClean()) << "undoing a selection step";
    controller->actionRedo();
    EXPECT_TRUE(Stack()->isClean()) << "redoing it";
    EXPECT_EQ(Selection(), std::make_pair(qint64(10), qint64(40)));

    controller->actionDeleteFrames();
    EXPECT_FALSE(Stack()->isClean());
    Stack()->setClean(); // saved after the delete
    // The saved state now contains the delete, so going back behind it differs from what was
    // saved, and redoing it matches again.
    controller->actionUndo();
    EXPECT_FALSE(Stack()->isClean()) << "undoing the delete";
    EXPECT_TRUE(controller->canSaveDirtyProject());
    controller->actionRedo();
    EXPECT_TRUE(Stack()->isClean());
}

TEST_F(EditCommandsTest, InsertSilenceThroughItsDialog)
{
    OxRepackInfoPtrListPtr doc = Install(SilentList(100));
    struct Case
    {
        QString typed;
        qint64 frames;
    };
    // At 44,100 / 1152 frames a second, 10 s is 382.8 and gives 383, 0.02 s is 0.77 and gives 1,
    // 0.01 s is 0.38 and gives 0. 3600 s is exactly 137812.5, rounded up, and is the largest
    // length accepted. Negative, non-numeric, non-finite and huge input inserts nothing.
    const std::vector<Case> cases = {
        {"1", 38},          {"10", 383},      {"0.02", 1}, {"0.01", 0}, {"0", 0},      {"3600", 137813},
        {"3600.01", 0},     {"-1", 0},        {"abc", 0},  {"nan", 0},  {"inf", 0},    {"-inf", 0},
        {"1e30", 0},
    };
    qint64 total = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const int steps = Stack()->count();
        QSettings().remove("HelpUsage/EditDone");
        controller->setScrollFrame(50);
        InsertSilence(c.typed);
        total += c.frames;
        EXPECT_EQ(doc->GetTotalFrames(), total);
        // Input that comes to zero frames leaves no empty step in the history, though the flag is
        // still written.
        EXPECT_EQ(Stack()->count(), steps + (c.frames ? 1 : 0));
        EXPECT_TRUE(EditDone());
        if (c.frames) {
            EXPECT_EQ(Selection(), std::make_pair(50 + c.frames, 50 + c.frames));
            EXPECT_EQ(frameMap(doc)[50 + c.frames - 1].frame, -1);
        }
    }
    // Cancel reports no frames.
    QSettings().remove("HelpUsage/EditDone");
    InsertSilence("5", true);
    EXPECT_EQ(doc->GetTotalFrames(), total);
    EXPECT_TRUE(EditDone());

    // Without frames there is no dialog.
    controller->closeProject();
    DialogAnswer<OxInsertSilenceDlg> answer([](OxInsertSilenceDlg* dialog) { dialog->reject(); });
    controller->actionInsertSilence();
    // The timer needs an event loop to tick, and the action returns without starting one. Had a
    // dialog opened, its exec() would have let the answer run and count it.
    EXPECT_EQ(answer.shown, 0);
}

TEST_F(EditCommandsTest, InsertSilenceGetsTheDocumentsFormatAndTheWindow)
{
    Install(listOf(openSource(fixturePath("aac", "lc_stereo_44100_64.m4a")), {{0, 50}}));
    QWidget* parent = nullptr;
    DialogAnswer<OxInsertSilenceDlg> answer([&](OxInsertSilenceDlg* dialog) {
        // Read while the dialog is open. If none appears, parent stays null and the comparison
        // with the window fails.
        parent = dialog->parentWidget();
        QTest::keyClicks(SecondsField(dialog), "1");
        // Return confirms the dialog from within the field, a different way in than the click on
        // OK used elsewhere.
        QTest::keyClick(SecondsField(dialog), Qt::Key_Return);
    });
    controller->actionInsertSilence();
    EXPECT_EQ(parent, window);
    // 44,100 Hz AAC, 1,024 samples a frame: 43 frames a second.
    EXPECT_EQ(Document()->GetTotalFrames(), 50 + 43);
    EXPECT_EQ(controller->audioType(), "aac");
}
