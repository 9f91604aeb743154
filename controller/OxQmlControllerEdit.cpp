// The edit commands: the entry points the window's edit actions call, the
// builders of their undo commands, undo and redo, and the insert-silence and
// normalise dialogs with their answers.
#include "OxQmlController.h"

#include "OxAudioFile.h"
#include "OxAudioFragmentList.h"
#include "OxDocumentLock.h"
#include "OxFileTypeFactory.h"
#include "OxInsertSilence.h"
#include "OxInsertSilenceDlg.h"
#include "OxQmlModel.h"
#include "OxRepackInfoPtrList.h"
#include "OxSelectionChange.h"
#include "OxUndoCrop.h"
#include "OxUndoDelete.h"
#include "OxVolumeFade.h"
#include "OxVolumeSilence.h"
#include "OxWaitCursor.h"

#include <QDialog>
#include <QSettings>
#include <QUndoStack>

namespace {

// Turns edit requests into undo commands and pushes them on the model's undo stack, where Qt's
// push() runs redo() and so makes the change. Actions without a dialog go through RunEdit, which
// takes the document lock, tests CanEditDocument and only then calls the builder. Builders that
// work on the selection go through OnSelection and yield null when there is nothing to edit;
// PushCommand ignores a null. The two dialog actions hold their lock while the dialog runs, and
// the stateAction methods take none of their own.
OxQmlController::NormalizeDialogFactory s_normalizeDialogFactory;

OxVolumeFade* WithText(OxVolumeFade* command, const QString& text)
{
    if (command)
        command->setText(text);
    return command;
}

} // namespace

void OxQmlController::RecordEditDone()
{
    QSettings().setValue(QStringLiteral("HelpUsage/EditDone"), true);
}

// The stack takes ownership of the command and deletes the undone steps above its index. A pushed
// command has already run, so it must be complete before this call.
void OxQmlController::PushCommand(QUndoCommand* command)
{
    if (command)
        model()->m_pUndoStack->push(command);
}

void OxQmlController::PushEditCommand(QUndoCommand* command)
{
    PushCommand(command);
    RecordEditDone();
}

// The build function runs under the lock, so the command is made from the document it will change.
// With editDone the use is recorded even if build returned null and nothing was pushed.
void OxQmlController::RunEdit(const std::function<QUndoCommand*()>& build, bool editDone)
{
    OxDocumentLock lock(model());
    if (!lock || !CanEditDocument())
        return;
    {
        OxWaitCursor wait;
        PushCommand(build());
    }
    if (editDone)
        RecordEditDone();
}

void OxQmlController::actionDeleteFrames()
{
    RunEdit([this] { return Delete(); }, true);
}

void OxQmlController::actionFadeInFrames()
{
    RunEdit([this] { return MergeFadeCommands(FadeIn(1)); }, true);
}

void OxQmlController::actionFadeOutFrames()
{
    RunEdit([this] { return MergeFadeCommands(FadeOut(1)); }, true);
}

void OxQmlController::actionVolumeIncFrames()
{
    RunEdit([this] { return VolumeInc(); }, true);
}

void OxQmlController::actionVolumeDecFrames()
{
    RunEdit([this] { return VolumeDec(); }, true);
}

void OxQmlController::actionCropFrames()
{
    RunEdit([this] { return Crop(); }, true);
}

void OxQmlController::actionSilenceFrames()
{
    RunEdit([this] { return VolumeSilence(false); }, false);
}

void OxQmlController::actionRemoveSilenceFrames()
{
    RunEdit([this] { return VolumeSilence(true); }, false);
}

void OxQmlController::StepHistory(bool undo)
{
    OxDocumentLock lock(model());
    OxQmlModel* m = model();
    if (!lock || !m || !CanEditDocument())
        return;
    OxWaitCursor wait;
    QUndoStack* stack = m->m_pUndoStack;
    // Looked up before the step, since undo and redo move the index: at index 2, undo reverts
    // command 1 and redo runs command 2. At either end command() gives null and the step does
    // nothing.
    const QUndoCommand* step = stack->command(undo ? stack->index() - 1 : stack->index());
    // If the document was saved at index 2, undoing a selection step leads to index 1 and the
    // stack would count as changed; the state kept here lets index 1 become the clean one.
    const bool clean = stack->isClean();
    if (undo)
        stack->undo();
    else
        stack->redo();
    // A selection step never makes a saved document look changed.
    if (step && clean && dynamic_cast<const OxSelectionChange*>(step))
        stack->setClean();
}

void OxQmlController::actionUndo()
{
    StepHistory(true);
}

void OxQmlController::actionRedo()
{
    StepHistory(false);
}

// Gives the document's whole edit list, not the selected part; the selection comes back in start
// and end, with end exclusive. Use the two only if the result is not null.
OxRepackInfoPtrListPtr OxQmlController::SelectedDocument(qint64& start, qint64& end) const
{
    OxRepackInfoPtrListPtr edits = EditList();
    if (!SelectionInDocument(start, end) || !edits || edits->GetStdList()->empty())
        return OxRepackInfoPtrListPtr();
    return edits;
}

// The return type is deduced from build, so this body must stand above its callers, and build must
// return a pointer, which the conditional can pair with nullptr.
template <typename Build> auto OxQmlController::OnSelection(Build build)
{
    qint64 s = 0;
    qint64 e = 0;
    OxRepackInfoPtrListPtr edits = SelectedDocument(s, e);
    return edits ? build(edits, s, e) : nullptr;
}

OxUndoDelete* OxQmlController::Delete()
{
    return OnSelection([this](OxRepackInfoPtrListPtr edits, qint64 s, qint64 e) {
        // Select takes a start and a count: a selection from 100 to 250 becomes Select(100, 150).
        return new OxUndoDelete(Tracks(), edits->Select(s, e - s), edits, s, this, nullptr);
    });
}

OxUndoCrop* OxQmlController::Crop()
{
    return OnSelection([this](OxRepackInfoPtrListPtr edits, qint64 s, qint64 e) {
        return new OxUndoCrop(Tracks(), edits, s, e, this, nullptr);
    });
}

// The gain runs from startGain at s to endGain at e; equal values shift the whole selection by one
// amount.
OxVolumeFade* OxQmlController::VolumeChange(int startGain, int endGain, int repeat)
{
    return OnSelection([=](OxRepackInfoPtrListPtr edits, qint64 s, qint64 e) {
        return new OxVolumeFade(edits, qint64(scrollFrame()), s, startGain, e, endGain, this, repeat, nullptr);
    });
}

// With m_volumeFade at 20 the gain goes from -20 to 0; FadeOut swaps the two ends.
OxVolumeFade* OxQmlController::FadeIn(int repeat)
{
    return WithText(VolumeChange(-m_volumeFade, 0, repeat), tr("Fade in"));
}

OxVolumeFade* OxQmlController::FadeOut(int repeat)
{
    return WithText(VolumeChange(0, -m_volumeFade, repeat), tr("Fade out"));
}

OxVolumeFade* OxQmlController::VolumeInc()
{
    return WithText(VolumeChange(m_volumeIncDec, m_volumeIncDec, 1), tr("Increase volume"));
}

OxVolumeFade* OxQmlController::VolumeDec()
{
    return WithText(VolumeChange(-m_volumeIncDec, -m_volumeIncDec, 1), tr("Decrease volume"));
}

// Takes over the command and returns it or its replacement. If the step last done is an equal fade
// with repeat count 2, the new one is rebuilt with count 3. The old step stays on the stack, so
// Undo takes repeated fades back one by one.
QUndoCommand* OxQmlController::MergeFadeCommands(QUndoCommand* command)
{
    auto* fade = dynamic_cast<OxVolumeFade*>(command);
    if (!fade)
        return command;
    QUndoStack* stack = model()->m_pUndoStack;
    const auto* last = dynamic_cast<const OxVolumeFade*>(stack->command(stack->index() - 1));
    if (!last || *last != *fade)
        return command;
    auto* repeat = new OxVolumeFade(*fade, last->RepeatCount() + 1, nullptr);
    delete fade;
    return repeat;
}

OxVolumeSilence* OxQmlController::VolumeSilence(bool remove)
{
    return OnSelection([=](OxRepackInfoPtrListPtr edits, qint64 s, qint64 e) -> OxVolumeSilence* {
        auto* command = new OxVolumeSilence(edits->Select(s, e - s), edits, qint64(scrollFrame()), s, this, remove,
                                            nullptr);
        // Dropping a command without effect keeps an empty step off the undo stack.
        if (!command->HasNoEffect())
            return command;
        delete command;
        return nullptr;
    });
}

OxInsertSilence* OxQmlController::InsertSilentFrames(qint64 count)
{
    OxAudioFragmentListPtr list = FragmentList();
    // The silence is made in the format of the document's first frames, so an empty document
    // cannot take it.
    if (count < 1 || !list || list->GetTotalNumFrames() == 0)
        return nullptr;
    const qint64 p = qint64(scrollFrame());
    OxRepackInfoPtrListPtr silence = OxRepackInfoPtrListPtr_Factory(list);
    silence->Append(OxSetTotalSilentFrames_Factory(list->GetFirstFramesSizeInfo(), count)->GetSilentFragment(count));
    return new OxInsertSilence(Tracks(), silence, list->GetRepackInfoPtrList(), p, this, nullptr);
}

void OxQmlController::SetNormalizeDialogFactory(NormalizeDialogFactory factory)
{
    s_normalizeDialogFactory = std::move(factory);
}

void OxQmlController::actionNormalize()
{
    OxDocumentLock lock(model());
    qint64 s = 0;
    qint64 e = 0;
    OxRepackInfoPtrListPtr edits = SelectedDocument(s, e);
    if (!lock || !CanEditDocument() || !edits || !s_normalizeDialogFactory)
        return;
    // Copies: the dialog scans them on a thread of its own and never
    // touches the document.
    OxRepackInfoPtrListPtr frames = edits->Select(s, e - s);
    OxRepackInfoPtrList::CalcNewFrameSizes(frames, false);
    QDialog* dialog = s_normalizeDialogFactory(frames, m_pParentWidget);
    if (!dialog)
        return;
    // The dialog deletes itself on closing, so the pointer must not be used after exec().
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->exec();
}

// VolumeChange reads the selection anew, so the gain goes to what is selected now. Zero steps push
// no command but still count as an edit made.
void OxQmlController::stateActionNormalize(int gainSteps, const QString& dBText)
{
    if (!CanEditDocument())
        return;
    if (gainSteps != 0)
        PushCommand(WithText(VolumeChange(gainSteps, gainSteps, 1), tr("Normalize (%1dB)").arg(dBText)));
    RecordEditDone();
}

void OxQmlController::actionInsertSilence()
{
    OxDocumentLock lock(model());
    if (!lock || !CanEditDocument() || TotalFrames() < 1)
        return;
    auto* dialog = new OxInsertSilenceDlg(FragmentList()->GetFirstFramesSizeInfo(), m_pParentWidget);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The answer comes while exec() runs, inside this action's lock.
    connect(dialog, &OxInsertSilenceDlg::insertSilentFrames, this, &OxQmlController::stateActionInsertSilentFrames,
            Qt::DirectConnection);
    dialog->exec();
}

void OxQmlController::stateActionInsertSilentFrames(qint64 frames)
{
    if (!CanEditDocument())
        return;
    if (frames > 0) {
        OxWaitCursor wait;
        PushCommand(InsertSilentFrames(frames));
    }
    RecordEditDone();
}
