// OxRepackInfoPtrList: the edit list.
//
// The ordered list of fragments whose frames, read one fragment after the
// other, make the document's audio. Every edit is one of a few operations
// here: append, insert at a frame position, delete a frame range, copy out a
// frame range and join neighbours that continue each other. The list is the
// only owner of its fragments: everything taken from elsewhere is cloned.
// Broken preconditions (positions outside the list, lengths below one frame,
// a list inserted into itself) are programming errors and assert; in
// release builds (OxAssert.h) an insert then goes to the nearer end of the
// list and any other such call leaves the list as it was. A list has no
// lock.
#pragma once

#include "OxEngineTypes.h"

#include <QIODevice>
#include <QString>

#include <list>

class OxRepackInfoPtrList
{
public:
    using FragmentList = std::list<OxRepackInfoPtr>;
    using FragmentListPtr = boost::shared_ptr<FragmentList>;

    OxRepackInfoPtrList();
    virtual ~OxRepackInfoPtrList() = default;
    OxRepackInfoPtrList(const OxRepackInfoPtrList&) = delete;
    OxRepackInfoPtrList& operator=(const OxRepackInfoPtrList&) = delete;

    // Appends a clone; the list is not normalised.
    virtual void Append(OxRepackInfoPtr fragment);
    // Appends clones of the other list's fragments, in order.
    virtual void Append(OxRepackInfoPtrListPtr other);
    virtual void Insert(qint64 nPosition, OxRepackInfoPtr fragment);
    // Splits the fragment at the position, places clones of the other list's
    // fragments between the halves and normalises.
    virtual void Insert(qint64 nPosition, OxRepackInfoPtrListPtr other);
    // Removes [nPosition, nPosition + nLength); a range past the end is cut
    // at the end. Normalises.
    virtual void Delete(qint64 nPosition, qint64 nLength);
    // Joins neighbours that continue each other; true when any join happened.
    virtual bool NormaliseList();
    // A new list of this family with clones of [start, start + count); count
    // -1 runs to the end. Not normalised.
    virtual OxRepackInfoPtrListPtr Select(qint64 start, qint64 count);
    // A new fragment over a source that a fragment of this list has already
    // scanned under the path; empty when none has.
    virtual OxRepackInfoPtr FindAudioFileFragment(const QString& path, qint64 start, qint64 count) = 0;
    virtual void CompressGainChangeInfo() = 0;
    virtual FragmentListPtr GetStdList();
    // Whether a source of that format may join this list.
    virtual bool IsCompatibleFragment(OxFrameSizeInfoPtr format) = 0;
    virtual qint64 GetTotalFrames();
    // The first fragment's stream format; empty for an empty list.
    virtual OxFrameSizeInfoPtr GetFirstFramesSizeInfo();
    // The path of a source of the list that was written over since it was
    // opened (OxOpaqueAudioFileInfo::unchangedSinceOpen); "" when none was.
    QString ChangedSource();

    // A new empty list of this family.
    virtual OxRepackInfoPtrListPtr NewList() = 0;
    // A new, unopened stream device of this family, owned by the caller.
    virtual OxAudioListFileIO* NewStreamDevice() = 0;
    // Sizes the output frames (see CalcNewFrameSizes); a family whose
    // frames keep their sizes answers 0.
    virtual int SizeOutputFrames(bool trial) = 0;
    // Counts every change of the list (fragments added, removed or
    // re-sliced), so that views can tell whether what they cached is stale.
    quint64 ChangeCount() const { return m_changeCount; }

    // The edited frames as a read-only stream (see OxAudioListFileIO);
    // null for an empty or missing list or a mode other than "r" or "rb".
    static QIODevice* fopen(const char* mode, OxRepackInfoPtrListPtr list, int chunkFrames);
    static int fclose(QIODevice* stream);
    static int oxfeof(QIODevice* stream);
    static qint64 fread(void* buffer, qint64 size, qint64 count, QIODevice* stream);
    static int CalcNewFrameSizes(OxRepackInfoPtrListPtr list, bool trial);
    static void CalcNewFrameSizes2(OxRepackInfoPtrListPtr list);

protected:
    void Changed() { ++m_changeCount; }

private:
    FragmentListPtr m_list;
    quint64 m_changeCount = 0;
};
