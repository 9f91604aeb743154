// The frames clipboard: cut, copy and paste of frames through the system
// clipboard, and the clipboard flags that enable the paste commands.
#include "OxQmlController.h"

#include "OxAudioFragmentList.h"
#include "OxDocumentLock.h"
#include "OxFileTypeFactory.h"
#include "OxMessageBox.h"
#include "OxQmlModel.h"
#include "OxRepackInfoPtrList.h"
#include "OxTagInfo.h"
#include "OxTextIArchive.h"
#include "OxUndoCut.h"
#include "OxUndoPaste.h"
#include "OxWaitCursor.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUndoStack>

#include <algorithm>
#include <exception>
#include <sstream>

namespace {

const QString kFramesMimeType = QStringLiteral("application/x-framelace-clip-mime");

// The start of every frames clipboard text: the archive header, the class
// information of the format name and the name as a counted string.
QString FramesTextStart()
{
    return QStringLiteral("22 serialization::archive 17 0 1 %1 %2")
        .arg(g_clipboardFormatName.toUtf8().size())
        .arg(g_clipboardFormatName);
}

// The clipboard's frames entry up to its first zero byte; empty without one.
QString FramesClipboardText()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    return data ? QString::fromUtf8(data->data(kFramesMimeType).constData()) : QString();
}

// Replaces the whole clipboard content by the frames entry alone.
void SetFramesClipboardText(const QString& text)
{
    auto* data = new QMimeData;
    data->setData(kFramesMimeType, text.toUtf8());
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

} // namespace

void OxQmlController::actionCutFrames()
{
    OxDocumentLock lock(model());
    if (!lock || !CanEditDocument())
        return;
    {
        OxWaitCursor wait;
        QString text;
        OxUndoCut* command = Cut(text);
        if (!text.isEmpty())
            SetFramesClipboardText(text);
        PushCommand(command);
        ClipboardChanged(QClipboard::Clipboard);
    }
    RecordEditDone();
}

void OxQmlController::actionCopyFrames()
{
    OxDocumentLock lock(model());
    if (!lock)
        return;
    OxWaitCursor wait;
    QString text;
    Copy(text);
    if (!text.isEmpty())
        SetFramesClipboardText(text);
    ClipboardChanged(QClipboard::Clipboard);
}

void OxQmlController::actionPasteFrames()
{
    OxDocumentLock lock(model());
    if (!lock || !CanEditDocument())
        return;
    pasteFramesAsyncInternal();
    RecordEditDone();
}

OxUndoCut* OxQmlController::Cut(QString& text)
{
    OxUndoCut* command = nullptr;
    qint64 s = 0;
    qint64 e = 0;
    if (OxRepackInfoPtrListPtr edits = SelectedDocument(s, e))
        command = new OxUndoCut(Tracks(), edits->Select(s, e - s), edits, s, this, nullptr);
    Copy(text);
    return command;
}

void OxQmlController::Copy(QString& text)
{
    qint64 s = 0;
    qint64 e = 0;
    if (OxRepackInfoPtrListPtr edits = SelectedDocument(s, e))
        text = OxArchive::CopyFragments(edits.get(), s, e - s);
}

void OxQmlController::ClipboardChanged(QClipboard::Mode mode)
{
    if (mode != QClipboard::Clipboard)
        return;
    Store(m_bCanPaste, CanPasteText(FramesClipboardText()), &OxQmlController::canPasteChanged);
    OxTagInfo scratch;
    Store(m_bCanPasteTags, loadTagsFromClipboard(scratch), &OxQmlController::canPasteTagsChanged);
    Store(m_bCanPasteArtworkTag, !QGuiApplication::clipboard()->image(QClipboard::Clipboard).isNull(),
          &OxQmlController::canPasteArtworkTagChanged);
}

bool OxQmlController::CanPasteText(const QString& text)
{
    return text.startsWith(FramesTextStart());
}

void OxQmlController::pasteFramesAsyncInternal()
{
    const QString text = FramesClipboardText();
    if (text.isEmpty())
        return;
    OxRepackInfoPtrListPtr preloaded;
    pasteFramesInternal(text, OxArchive::OxPasteCheckApply, preloaded);
}

void OxQmlController::pasteFramesInternal(QString text, OxArchive::OxPastePass pass,
                                          OxRepackInfoPtrListPtr& preloaded)
{
    OxQmlModel* m = model();
    if (!m)
        return;
    if (text.isEmpty())
        text = FramesClipboardText();
    if (text.isEmpty())
        return;
    OxUndoPaste* command = Paste(pass, m->m_pUndoStack, FragmentList(), preloaded, text);
    if (!command)
        return;
    // The paste installed the document's list; an empty document has its
    // first frames now and needs its vertical range.
    const qint64 before = TotalFrames();
    m->m_pUndoStack->push(command);
    if (before == 0)
        CalcInitialFramesViewPos();
}

OxUndoPaste* OxQmlController::Paste(OxArchive::OxPastePass pass, QUndoStack* stack, OxAudioFragmentListPtr fragments,
                                    OxRepackInfoPtrListPtr& preloaded, QString text)
{
    OxQmlModel* m = model();
    // Text under the frames type that is not ours (another program's, or of
    // another archive version) is no paste at all.
    if (!m || !CanPasteText(text))
        return nullptr;
    OxRepackInfoPtrListPtr pasted = OxRepackInfoPtrListPtr_Factory(fragments);
    OxRepackInfoPtrListPtr document = fragments ? fragments->GetRepackInfoPtrList() : OxRepackInfoPtrListPtr();

    // Beyond its start the text may be damaged anywhere; the reader then
    // throws, and nothing read so far reaches the document.
    QString error;
    try {
        std::istringstream stream(text.toStdString());
        OxTextIArchive ar(stream);
        QString name;
        ar >> name;
        if (name != g_clipboardFormatName)
            return nullptr;
        bool pathsChanged = false;
        error = OxArchive::PasteFragments(pass, stack, preloaded, QString(), QString(), pasted, document,
                                          OxRepackInfoPtrListPtr(), ar, pathsChanged, m_pParentWidget);
    } catch (const std::exception& e) {
        error = tr("The frames on the clipboard cannot be pasted (%1).").arg(QString::fromLocal8Bit(e.what()));
    }
    if (pass & OxArchive::OxPastePrepare)
        return nullptr;
    if (!error.isEmpty()) {
        if (pass & (OxArchive::OxPasteCheck | OxArchive::OxPasteApply))
            OxMessageBox::critical(error, QMessageBox::Ok, QMessageBox::Ok, "stateActionPasteFramesC_Finished");
        return nullptr;
    }
    if (!pasted || pasted->GetStdList()->empty())
        return nullptr;

    // The selection's part inside the document is replaced; else the frames
    // go in at the selection's start or the position, kept inside the
    // document: the edit list cannot insert past its end.
    qint64 pos = 0;
    qint64 end = 0;
    OxRepackInfoPtrListPtr replaced;
    if (SelectionInDocument(pos, end)) {
        replaced = document->Select(pos, end - pos);
    } else {
        const qint64 from = m_nSelectionStart != -1 ? m_nSelectionStart : qint64(scrollFrame());
        pos = std::clamp<qint64>(from, 0, document->GetTotalFrames());
        replaced = OxRepackInfoPtrListPtr_Factory(pasted.get());
    }
    auto* command = new OxUndoPaste(Tracks(), pasted, replaced, document, pos, this, nullptr);

    // The document's list may be new, made in the pasted frames' family.
    OxAudioFragmentListPtr view = OxAudioFragmentList_Factory(document.get());
    view->SetRepackInfoPtrList(document);
    m->SetAudioFragmentList(view);
    return command;
}
