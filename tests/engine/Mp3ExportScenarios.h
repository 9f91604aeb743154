// Edit scenarios for comparing MP3 exports: whole files, cuts, joins, gain
// changes and silence, each built over one source (and, where the formats
// allow, a piece of a second source) from fractions of its length, so that
// any medium serves.
#pragma once

#include "OxAudioFile.h"
#include "OxFileTypeFactory.h"
#include "OxMP3Factory.h"
#include "OxFrameListIterator.h"
#include "OxFrameRepacker.h"
#include "OxRepackInfoPtrList.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// One named edit. build reads the frame counts when it is called, so an entry serves sources of
// any length; only join_other looks at the second source.
struct Mp3ExportScenario
{
    const char* name;
    // The list to export over source (and other, compatible or empty).
    std::function<OxRepackInfoPtrListPtr(OxAudioFilePtr source, OxAudioFilePtr other)> build;
};

namespace mp3scenario {

// The factory takes a fragment, so it gets a one-frame piece of source; callers then append all
// the audio they want, frame 0 included.
inline OxRepackInfoPtrListPtr emptyList(OxAudioFilePtr source)
{
    return OxRepackInfoPtrListPtr_Factory(source->GetAudioFragment(0, 1, OxFragmentNormal));
}

// Keeps a requested range inside source, which must have at least one frame. The start is clamped
// first because the longest possible count depends on it: of 100 frames, start 75 with count 100
// becomes 75+25, and a count of 0 becomes 1.
inline void append(OxRepackInfoPtrListPtr list, OxAudioFilePtr source, qint64 start, qint64 count)
{
    const qint64 total = source->GetTotalFrames();
    start = std::min(std::max<qint64>(start, 0), total - 1);
    count = std::min(std::max<qint64>(count, 1), total - start);
    list->Append(source->GetAudioFragment(start, count, OxFragmentNormal));
}

// Calls step on every frame of [position, position + length) of the list.
inline void walk(OxRepackInfoPtrListPtr list, qint64 position, qint64 length,
                 const std::function<void(OxFrameListIterator&, qint64)>& step)
{
    OxFrameListIteratorPtr it = OxFrameListIterator_Factory(list);
    // MoveNext also reaches the first frame, so n is the list position of the current one.
    // Position 2 with length 3 gives step 2, 3 and 4; a shorter list ends the walk early.
    for (qint64 n = 0; it->MoveNext() && n < position + length; ++n)
        if (n >= position)
            step(*it, n);
}

inline OxRepackInfoPtrListPtr whole(OxAudioFilePtr source)
{
    OxRepackInfoPtrListPtr list = emptyList(source);
    // A count of -1 asks for everything up to the end; append would raise it to 1.
    list->Append(source->GetAudioFragment(0, -1, OxFragmentNormal));
    return list;
}

} // namespace mp3scenario

inline std::vector<Mp3ExportScenario> mp3ExportScenarios()
{
    using namespace mp3scenario;
    return {
        {"whole", [](OxAudioFilePtr s, OxAudioFilePtr) { return whole(s); }},
        // Two fragments that continue each other, left apart.
        {"whole_split",
         [](OxAudioFilePtr s, OxAudioFilePtr) {
             OxRepackInfoPtrListPtr list = emptyList(s);
             const qint64 n = s->GetTotalFrames();
             // Of 101 frames the pieces are 0+50 and 50+51.
             append(list, s, 0, n / 2);
             if (n / 2 < n)
                 append(list, s, n / 2, n - n / 2);
             return list;
         }},
        {"cut_middle",
         [](OxAudioFilePtr s, OxAudioFilePtr) {
             OxRepackInfoPtrListPtr list = emptyList(s);
             const qint64 n = s->GetTotalFrames();
             append(list, s, n / 3, n / 3);
             return list;
         }},
        {"cut_tail",
         [](OxAudioFilePtr s, OxAudioFilePtr) {
             OxRepackInfoPtrListPtr list = emptyList(s);
             const qint64 n = s->GetTotalFrames();
             append(list, s, n - n / 4, n);
             return list;
         }},
        {"delete_middle",
         [](OxAudioFilePtr s, OxAudioFilePtr) {
             OxRepackInfoPtrListPtr list = whole(s);
             const qint64 n = s->GetTotalFrames();
             // Sources of ten frames or fewer stay whole. Of 100 frames, 33 to 52 go and 80
             // remain.
             if (n > 10)
                 list->Delete(n / 3, std::max<qint64>(1, n / 5));
             return list;
         }},
        {"reorder",
         [](OxAudioFilePtr s, OxAudioFilePtr) {
             OxRepackInfoPtrListPtr list = emptyList(s);
             const qint64 n = s->GetTotalFrames();
             // Of 100 frames this makes 50+25, 0+25 and 75+25: the order jumps back, then forward,
             // and frames 25 to 49 are left out.
             append(list, s, n / 2, n / 4);
             append(list, s, 0, n / 4);
             append(list, s, 3 * n / 4, n);
             return list;
         }},
        {"join_other",
         [](OxAudioFilePtr s, OxAudioFilePtr o) {
             OxRepackInfoPtrListPtr list = emptyList(s);
             const qint64 n = s->GetTotalFrames();
             // Without a second source the result is the same two fragments as in whole_split.
             append(list, s, 0, n / 2);
             if (o)
                 append(list, o, o->GetTotalFrames() / 3, o->GetTotalFrames() / 3);
             append(list, s, n / 2, n);
             return list;
         }},
        {"gains",
         [](OxAudioFilePtr s, OxAudioFilePtr) {
             OxRepackInfoPtrListPtr list = whole(s);
             const qint64 n = s->GetTotalFrames();
             // Of 100 frames, 25 to 49 get +3; the next walk gives -2 to 50, 55, 60, 65 and 70,
             // leaving unchanged frames between them.
             walk(list, n / 4, n / 4, [](OxFrameListIterator& it, qint64) { it.IncCurrentGainChange(3); });
             walk(list, n / 2, n / 4, [](OxFrameListIterator& it, qint64 i) {
                 if (i % 5 == 0)
                     it.IncCurrentGainChange(-2);
             });
             return list;
         }},
        {"silence",
         [](OxAudioFilePtr s, OxAudioFilePtr) {
             OxRepackInfoPtrListPtr list = whole(s);
             const qint64 n = s->GetTotalFrames();
             // The flags are set before the insertion below, while list positions still equal
             // source frames.
             walk(list, n / 5, 10, [](OxFrameListIterator& it, qint64) {
                 if (it.GetCurrentCanMakeSilent())
                     it.SetCurrentMakeSilentFlag(true);
             });
             OxAudioFilePtr silence = OxSetTotalSilentFrames_Factory(list->GetFirstFramesSizeInfo(), 0);
             list->Insert(n / 2, silence->GetSilentFragment(7));
             return list;
         }},
        {"mixed",
         [](OxAudioFilePtr s, OxAudioFilePtr) {
             OxRepackInfoPtrListPtr list = emptyList(s);
             const qint64 n = s->GetTotalFrames();
             append(list, s, n / 6, n / 2);
             append(list, s, 0, n / 6);
             // Positions count in the edited list, not in the source. Of 120 frames the list holds
             // 20+60 and then 0+20, so positions 16, 20, 24 and 28 change, which are source frames
             // 36, 40, 44 and 48.
             walk(list, n / 8, n / 8, [](OxFrameListIterator& it, qint64 i) {
                 if (i % 4 == 0)
                     it.IncCurrentGainChange(2);
             });
             walk(list, n / 3, 3, [](OxFrameListIterator& it, qint64) {
                 if (it.GetCurrentCanMakeSilent())
                     it.SetCurrentMakeSilentFlag(true);
             });
             return list;
         }},
    };
}

// Sizes the list and writes it to path, with run copying or repacking every
// frame; the error text.
inline QString mp3ExportList(OxRepackInfoPtrListPtr list, const QString& path, bool runCopying)
{
    // Without this, a file from an earlier export could pass for the result of one that failed.
    QFile::remove(path);
    OxRepackInfoPtrList::CalcNewFrameSizes2(list);
    SetMP3RunCopying(runCopying);
    const QString error = OxWriteHeaderAndFrames_Factory(list, path);
    // The switch is not tied to this list and outlasts the call, so it is left on for whatever
    // exports next.
    SetMP3RunCopying(true);
    return error;
}

// Every MP3 medium of a fixture folder.
inline QStringList mp3ExportMedia(const QString& fixtures, const char* folder)
{
    QStringList paths;
    const QDir dir(fixtures + "/" + folder);
    // Sorting by name gives the same order on every run; a folder that does not exist gives an
    // empty list.
    for (const QString& name : dir.entryList({"*.mp3"}, QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}
