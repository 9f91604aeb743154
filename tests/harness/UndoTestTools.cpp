/*
 * Turns an edit list into plain values that undo tests can compare and print: single frames, whole
 * fragments, or the frame map as the list iterator walks it. UndoTest installs a list through the
 * harness and then asks the model afresh for its document, tracks and undo stack on each call, so
 * a check made after a push or an undo sees the current state.
 */
#include "UndoTestTools.h"

#include "OxAACRepackInfo.h"
#include "OxAudioFragmentList.h"
#include "OxFileProperties.h"
#include "OxFileTypeFactory.h"
#include "OxFrameListIterator.h"
#include "OxMP3RepackInfo.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxRepackInfoPtrList.h"

#include <QFileInfo>
#include <QUndoStack>

#include <boost/make_shared.hpp>

bool FrameRef::operator==(const FrameRef& o) const
{
    return path == o.path && frame == o.frame && gain == o.gain && silent == o.silent;
}

void PrintTo(const FrameRef& f, std::ostream* out)
{
    *out << "{" << QFileInfo(f.path).fileName().toStdString() << " " << f.frame << " gain " << f.gain
         << (f.silent ? " silent" : "") << "}";
}

std::vector<FrameRef> framesOf(OxRepackInfoPtrListPtr list)
{
    std::vector<FrameRef> frames;
    // Gain and silence are asked by position within the fragment, while the stored frame is the
    // source's: a fragment of 3 frames starting at 50 gives 50, 51 and 52.
    for (const OxRepackInfoPtr& fragment : *list->GetStdList())
        for (qint64 i = 0; i < fragment->GetNumFrames(); ++i)
            frames.push_back({fragment->GetAudioFilename(), fragment->GetStartFrame() + i,
                              fragment->GetGainChange(i), fragment->GetMakeSilent(i)});
    return frames;
}

bool FragmentRef::operator==(const FragmentRef& o) const
{
    return path == o.path && start == o.start && count == o.count;
}

void PrintTo(const FragmentRef& f, std::ostream* out)
{
    *out << "{" << QFileInfo(f.path).fileName().toStdString() << " " << f.start << " +" << f.count << "}";
}

std::vector<FragmentRef> fragmentsOf(OxRepackInfoPtrListPtr list)
{
    // Keeps the cuts that framesOf hides: fragments 0 +50 and 50 +50 of one file list the same
    // frames as a single 0 +100, but differ here.
    std::vector<FragmentRef> fragments;
    for (const OxRepackInfoPtr& fragment : *list->GetStdList())
        fragments.push_back({fragment->GetAudioFilename(), fragment->GetStartFrame(), fragment->GetNumFrames()});
    return fragments;
}

namespace {

// A copy that shares the records of an unpacked fragment returns the same
// array; a copy of a packed one unpacks an array of its own.
template <typename Fragment, typename Records> bool packed(Fragment* fragment, Records (Fragment::*records)())
{
    Fragment probe;
    // The copy is taken before the fragment's own getter runs, since that call may unpack the
    // fragment, and a later copy would then share its array.
    probe.ShallowCopy(*fragment);
    Records own = (probe.*records)();
    return own != (fragment->*records)();
}

} // namespace

bool isPacked(OxRepackInfoPtr fragment)
{
    if (auto* mp3 = dynamic_cast<OxMP3RepackInfo*>(fragment.get()))
        return packed(mp3, &OxMP3RepackInfo::GetMP3GainChangeInfo);
    // Expects an MP3 or an AAC fragment: what is not the first is taken to be the second.
    auto* aac = dynamic_cast<OxAACRepackInfo*>(fragment.get());
    return packed(aac, &OxAACRepackInfo::GetAACGainChangeInfo);
}

int packedFragments(OxRepackInfoPtrListPtr list)
{
    int count = 0;
    for (const OxRepackInfoPtr& fragment : *list->GetStdList())
        count += isPacked(fragment);
    return count;
}

bool ExpectedFrame::operator==(const ExpectedFrame& o) const
{
    return frame == o.frame && gain == o.gain && silent == o.silent;
}

void PrintTo(const ExpectedFrame& e, std::ostream* out)
{
    *out << "{" << e.frame << " gain " << e.gain << (e.silent ? " silent" : "") << "}";
}

std::vector<ExpectedFrame> frameMap(OxRepackInfoPtrListPtr list)
{
    std::vector<ExpectedFrame> map;
    OxFrameListIteratorPtr it = OxFrameListIterator_Factory(list);
    qint64 index = 0;
    while (it->MoveNext()) {
        // Counts the position within the current fragment and restarts at each new one: fragments
        // 10 +2 and 40 +2 map to 10, 11, 40, 41.
        index = it->NewFileInfo() ? 0 : index + 1;
        OxRepackInfo* fragment = it->GetRepackInfo();
        // An empty file name marks generated silence. It is mapped to frame -1 and never flagged
        // silent, so that flag speaks only of source frames that were silenced.
        const bool generated = fragment->GetAudioFilename().isEmpty();
        map.push_back({generated ? -1 : fragment->GetStartFrame() + index, it->GetCurrentGainChange(),
                       !generated && it->GetCurrentMakeSilentFlag()});
    }
    return map;
}

bool continuesSource(const std::vector<ExpectedFrame>& e, size_t k)
{
    // Two earlier entries are needed, both in the map and in the source. The frame test also rules
    // out the -1 of generated silence.
    if (k < 2 || e[k].frame < 2 || e[k].silent)
        return false;
    // Both entries before k must be the source frames just before it, audible and at the same
    // gain. For k = 2, frames 7, 8, 9 pass; 7, 9, 10 fail, because 7 is not 10 - 2.
    for (size_t d = 1; d <= 2; ++d)
        if (e[k - d].frame != e[k].frame - qint64(d) || e[k - d].gain != e[k].gain || e[k - d].silent)
            return false;
    return true;
}

OxRepackInfoPtrListPtr UndoTest::Install(OxRepackInfoPtrListPtr list)
{
    InstallDocument(list);
    // Returns the list the model now holds, not the argument, so tests work on the document
    // itself.
    return Document();
}

OxRepackInfoPtrListPtr UndoTest::Document() const
{
    return model->GetAudioFragmentList()->GetRepackInfoPtrList();
}

OxFileProperties* UndoTest::Tracks() const
{
    return model->GetFileProperties().get();
}

QUndoStack* UndoTest::Stack() const
{
    return model->m_pUndoStack;
}

void UndoTest::Push(QUndoCommand* command)
{
    // The stack takes ownership and runs the command's redo() at once. It may also merge the
    // command into the previous one and delete it, so the pointer is not to be used afterwards.
    Stack()->push(command);
}

void UndoTest::AddTrack(qint64 start, qint64 end, const QString& title)
{
    auto track = boost::make_shared<OxTagProperty>();
    track->setStartFrame(start);
    track->setEndFrame(end);
    track->setTrackTitle(title);
    Tracks()->AppendTrack(track);
}

void UndoTest::SetTracks(const Bounds& bounds)
{
    Tracks()->clear();
    for (const auto& b : bounds)
        AddTrack(b.first, b.second);
}

Bounds UndoTest::TrackBounds() const
{
    Bounds bounds;
    // Null entries are skipped, so an index in the result can differ from the one in the track
    // list. TrackTitles skips the same entries, which keeps the two results in step.
    for (const OxTagPropertyPtr& t : Tracks()->GetTrackList())
        if (t)
            bounds.emplace_back(t->startFrame(), t->endFrame());
    return bounds;
}

QStringList UndoTest::TrackTitles() const
{
    QStringList titles;
    for (const OxTagPropertyPtr& t : Tracks()->GetTrackList())
        if (t)
            titles << t->trackInfo()->title;
    return titles;
}

std::vector<qint64> UndoTest::View() const
{
    // Selection start, selection end, then scroll frame, so one comparison such as {10, 20, 5}
    // checks the whole view.
    return {qint64(controller->selectionStart()), qint64(controller->selectionEnd()),
            qint64(controller->scrollFrame())};
}
