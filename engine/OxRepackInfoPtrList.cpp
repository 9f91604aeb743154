/*
 * Edits audio by re-slicing fragments, never by touching the source's frames. Positions count
 * frames over the whole list, so inserting and deleting first walk the fragments, adding up
 * lengths, to find the one that holds the position. They then split it with a clone, count the
 * change and join neighbours that fit together again. The static functions at the end offer the
 * list as a C-style stream, which must be opened and closed through them.
 */
#include "OxRepackInfoPtrList.h"

#include "OxAssert.h"
#include "OxAudioListFileIO.h"
#include "OxFrameRepacker.h"
#include "OxRepackInfo.h"

#include <algorithm>
#include <cstring>
#include <set>

OxRepackInfoPtrList::OxRepackInfoPtrList()
    : m_list(new FragmentList)
{
}

OxRepackInfoPtrList::FragmentListPtr OxRepackInfoPtrList::GetStdList()
{
    // Hands out the list itself, not a copy; changes made through it are not counted unless the
    // caller's code calls Changed.
    return m_list;
}

void OxRepackInfoPtrList::Append(OxRepackInfoPtr fragment)
{
    m_list->push_back(fragment->Clone());
    Changed();
}

void OxRepackInfoPtrList::Append(OxRepackInfoPtrListPtr other)
{
    // A list appended to itself would grow without end.
    if (!OX_ASSERT(other.get() != this))
        return;
    for (const OxRepackInfoPtr& fragment : *other->GetStdList())
        m_list->push_back(fragment->Clone());
    Changed();
}

void OxRepackInfoPtrList::Insert(qint64 nPosition, OxRepackInfoPtr fragment)
{
    // Wrapping the fragment in a list of its own lets one routine do all the splitting.
    OxRepackInfoPtrListPtr single = NewList();
    single->Append(fragment);
    Insert(nPosition, single);
}

void OxRepackInfoPtrList::Insert(qint64 nPosition, OxRepackInfoPtrListPtr other)
{
    if (!OX_ASSERT(other.get() != this))
        return;
    // A position outside the list inserts at its nearer end.
    if (!OX_ASSERT(nPosition >= 0))
        nPosition = 0;

    qint64 nCurrent = 0;
    auto it = m_list->begin();
    // With <= a position on a boundary belongs to the following fragment. For lengths 100 and 50,
    // position 100 stops at the second with offset 0, and position 120 stops there with offset 20.
    while (it != m_list->end() && nCurrent + (*it)->GetNumFrames() <= nPosition) {
        nCurrent += (*it)->GetNumFrames();
        ++it;
    }
    if (it == m_list->end()) {
        OX_ASSERT(nCurrent == nPosition || it != GetStdList()->end());
        Append(other);
        NormaliseList();
        return;
    }

    const qint64 nInsPosition = nPosition - nCurrent;
    OX_ASSERT(nInsPosition >= 0 && nInsPosition < (*it)->GetNumFrames());
    // The head is cloned while the fragment still has its full range and records. Inserting at
    // frame 30 of 100 leaves a head of 30 and a tail of 70 frames. Inserting into a std::list
    // keeps the iterator valid, so it goes on pointing at the tail.
    OxRepackInfoPtr tail = *it;
    if (nInsPosition > 0) {
        OxRepackInfoPtr head = tail->Clone();
        head->SetRange(tail->GetStartFrame(), nInsPosition, nullptr);
        m_list->insert(it, head);
    }
    tail->SetRange(tail->GetStartFrame() + nInsPosition, tail->GetNumFrames() - nInsPosition, nullptr);

    // Each clone goes directly before the tail, which keeps the other list's order.
    for (const OxRepackInfoPtr& fragment : *other->GetStdList())
        m_list->insert(it, fragment->Clone());
    // Counted here because NormaliseList counts only when it joins something.
    Changed();
    NormaliseList();
}

void OxRepackInfoPtrList::Delete(qint64 nPosition, qint64 nLength)
{
    if (!OX_ASSERT(nPosition >= 0 && nLength > 0))
        return;

    qint64 nCurrent = 0;
    auto it = m_list->begin();
    while (it != m_list->end() && nCurrent + (*it)->GetNumFrames() <= nPosition) {
        nCurrent += (*it)->GetNumFrames();
        ++it;
    }
    if (!OX_ASSERT(it != GetStdList()->end()))
        return;

    qint64 remaining = nLength;
    // The kept head becomes a separate clone, but the original still begins at its old start, so
    // the offset is added to what must go. For lengths 100 and 50, Delete(30, 90) keeps a head of
    // 30, erases the first fragment (120 - 100 leaves 20) and trims the second to its last 30
    // frames.
    const qint64 offset = nPosition - nCurrent;
    if (offset > 0) {
        OxRepackInfoPtr head = (*it)->Clone();
        head->SetRange((*it)->GetStartFrame(), offset, nullptr);
        m_list->insert(it, head);
        remaining = nLength + offset;
    }

    while (remaining > 0 && it != m_list->end()) {
        const qint64 count = (*it)->GetNumFrames();
        // A fragment used up exactly is erased, since a range must keep at least one frame.
        if (remaining < count) {
            (*it)->SetRange((*it)->GetStartFrame() + remaining, count - remaining, nullptr);
            break;
        }
        remaining -= count;
        it = m_list->erase(it);
    }
    Changed();
    NormaliseList();
}

bool OxRepackInfoPtrList::NormaliseList()
{
    bool joined = false;
    auto prev = m_list->end();
    for (auto it = m_list->begin(); it != m_list->end();) {
        if (prev != m_list->end()) {
            const QString prevName = (*prev)->GetAudioFilename();
            const QString name = (*it)->GetAudioFilename();
            // Silent fragments have no file name, and their start frames do not matter for
            // joining.
            const bool bothSilent = prevName.isEmpty() && name.isEmpty();
            const bool continues = prevName == name
                && (*prev)->GetStartFrame() + (*prev)->GetNumFrames() == (*it)->GetStartFrame();
            // The next fragment is passed along because the added frames take their change records
            // from it, so it may be erased only afterwards. prev stays where it is after a join,
            // so a run of several pieces collapses into one.
            if (bothSilent || continues) {
                (*prev)->SetRange((*prev)->GetStartFrame(), (*prev)->GetNumFrames() + (*it)->GetNumFrames(),
                                  it->get());
                it = m_list->erase(it);
                joined = true;
                continue;
            }
        }
        prev = it;
        ++it;
    }
    if (joined)
        Changed();
    return joined;
}

OxRepackInfoPtrListPtr OxRepackInfoPtrList::Select(qint64 start, qint64 count)
{
    OxRepackInfoPtrListPtr result = NewList();
    const bool hasEnd = count != -1;
    // For count -1 this value is meaningless, and hasEnd keeps it from being used.
    const qint64 end = start + count;
    if (m_list->empty() || (hasEnd && end <= start))
        return result;

    qint64 p = 0;
    for (const OxRepackInfoPtr& fragment : *m_list) {
        const qint64 n = fragment->GetNumFrames();
        const qint64 e = p + n;
        if (start < e && (!hasEnd || p < end)) {
            // For lengths 100 and 50, Select(80, 40) skips 80 frames of the first, leaving 20, and
            // cuts an overshoot of 30 from the second, leaving 20.
            const qint64 skip = std::max<qint64>(0, start - p);
            const qint64 overshoot = (hasEnd && end < e) ? e - end : 0;
            OxRepackInfoPtr clone = fragment->Clone();
            clone->SetRange(fragment->GetStartFrame() + skip, n - skip - overshoot, nullptr);
            // Pushed directly, since Append would clone the clone again.
            result->GetStdList()->push_back(clone);
        }
        p = e;
        if (hasEnd && p >= end)
            break;
    }
    return result;
}

qint64 OxRepackInfoPtrList::GetTotalFrames()
{
    qint64 total = 0;
    for (const OxRepackInfoPtr& fragment : *m_list)
        total += fragment->GetNumFrames();
    return total;
}

OxFrameSizeInfoPtr OxRepackInfoPtrList::GetFirstFramesSizeInfo()
{
    if (m_list->empty())
        return OxFrameSizeInfoPtr();
    return m_list->front()->GetFramesSizeInfo();
}

QString OxRepackInfoPtrList::ChangedSource()
{
    std::set<OxOpaqueAudioFileInfo*> checked;
    for (const OxRepackInfoPtr& fragment : *m_list) {
        OxFrameRepackerPtr table = fragment->GetFrameRepacker();
        OxOpaqueAudioFileInfo* source = table ? table->GetOpaqueAudioFileInfo() : nullptr;
        // Fragments cut from one source share its info object, so the set makes the file check run
        // once per source.
        if (source && checked.insert(source).second && !source->unchangedSinceOpen())
            return source->fileName();
    }
    return QString();
}

QIODevice* OxRepackInfoPtrList::fopen(const char* mode, OxRepackInfoPtrListPtr list, int chunkFrames)
{
    if (!OX_ASSERT(std::strcmp(mode, "r") == 0 || std::strcmp(mode, "rb") == 0) || !OX_ASSERT(list))
        return nullptr;
    if (list->GetStdList()->empty())
        return nullptr;
    OxAudioListFileIO* device = list->NewStreamDevice();
    // A device that fails to open is deleted here, so the caller gets either an open stream or
    // null.
    if (!device->Open(list, QIODevice::ReadOnly, chunkFrames)) {
        delete device;
        return nullptr;
    }
    return device;
}

namespace {
// The engine's stream device behind a stream; null (a failed assertion)
// for anything else.
OxAudioListFileIO* engineStream(QIODevice* stream)
{
    OxAudioListFileIO* device = dynamic_cast<OxAudioListFileIO*>(stream);
    OX_ASSERT(device);
    return device;
}
} // namespace

int OxRepackInfoPtrList::fclose(QIODevice* stream)
{
    OxAudioListFileIO* device = engineStream(stream);
    if (!device)
        return -1;
    // The device is deleted too, so the stream pointer must not be used after this returns 0.
    device->close();
    delete device;
    return 0;
}

int OxRepackInfoPtrList::oxfeof(QIODevice* stream)
{
    // A null stream counts as ended without an assertion.
    OxAudioListFileIO* device = stream ? engineStream(stream) : nullptr;
    return device ? device->oxfeof() : 1;
}

qint64 OxRepackInfoPtrList::fread(void* buffer, qint64 size, qint64 count, QIODevice* stream)
{
    OxAudioListFileIO* device = engineStream(stream);
    if (!device || device->oxfeof())
        return 0;
    // Size and count are multiplied into one request in bytes, and the result is readData's own
    // answer, not a number of items.
    return device->readData(static_cast<char*>(buffer), size * count);
}

int OxRepackInfoPtrList::CalcNewFrameSizes(OxRepackInfoPtrListPtr list, bool trial)
{
    return list->SizeOutputFrames(trial);
}

void OxRepackInfoPtrList::CalcNewFrameSizes2(OxRepackInfoPtrListPtr list)
{
    // Does the same sizing as a call with trial false, but drops the result.
    list->SizeOutputFrames(false);
}
