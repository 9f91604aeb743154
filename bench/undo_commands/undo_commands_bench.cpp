// Times the undo commands on a long document: the MP3 given, opened into a
// bound model and controller and split into 1,000 fragments by 999 one-frame
// deletes (pushed as commands, as a user's edits would be). Then, each the
// best of a few runs:
// - a fade over the whole document (built and pushed), its undo and redo;
// - a delete of the middle half of the document (crossing 500 fragments),
//   its undo and redo.
// Last, the heap held by the history: the share of 200 further edits
// (whole-document fades and 100-frame deletes, alternating) and the whole
// history's. Prints "name value" lines; runs offscreen with its own settings
// folder.
#include "BenchDocument.h"
#include "BestTime.h"
#include "OxAudioFragmentList.h"
#include "OxUndoDelete.h"
#include "OxVolumeFade.h"

#include <QUndoStack>

#include <malloc.h>

#include <algorithm>
#include <cstdio>

namespace {

size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

} // namespace

int main(int argc, char** argv)
{
    BenchDocument bench(argc, argv);
    if (!bench.OpenSource())
        return 1;
    OxQmlController* controller = bench.controller;
    QUndoStack* stack = bench.model->m_pUndoStack;
    OxRepackInfoPtrListPtr doc = bench.model->GetAudioFragmentList()->GetRepackInfoPtrList();
    OxFileProperties* tracks = bench.model->GetFileProperties().get();

    // From the end backwards, so that the positions stay where they were.
    const qint64 step = doc->GetTotalFrames() / 1000;
    for (qint64 i = 999; i >= 1; --i)
        stack->push(new OxUndoDelete(tracks, doc->Select(i * step, 1), doc, i * step, controller, nullptr));
    const qint64 total = doc->GetTotalFrames();
    std::printf("frames %lld\nfragments %zu\n", static_cast<long long>(total), doc->GetStdList()->size());

    auto fade = [&] { return new OxVolumeFade(doc, 0, 0, -4, total, 0, controller, 1, nullptr); };
    BestTime fadeDo, fadeUndo, fadeRedo;
    for (int run = 0; run < bench.runs; ++run) {
        fadeDo.Time([&] { stack->push(fade()); });
        fadeUndo.Time([&] { stack->undo(); });
        fadeRedo.Time([&] { stack->redo(); });
        stack->undo();
    }

    BestTime deleteDo, deleteUndo, deleteRedo;
    const qint64 start = total / 4;
    const qint64 count = total / 2;
    for (int run = 0; run < bench.runs; ++run) {
        deleteDo.Time([&] {
            stack->push(new OxUndoDelete(tracks, doc->Select(start, count), doc, start, controller, nullptr));
        });
        deleteUndo.Time([&] { stack->undo(); });
        deleteRedo.Time([&] { stack->redo(); });
        stack->undo();
    }
    std::printf("fade_ms %.3f\nfade_undo_ms %.3f\nfade_redo_ms %.3f\n", fadeDo.Ms(), fadeUndo.Ms(), fadeRedo.Ms());
    std::printf("delete_ms %.3f\ndelete_undo_ms %.3f\ndelete_redo_ms %.3f\n", deleteDo.Ms(), deleteUndo.Ms(),
                deleteRedo.Ms());

    // The heap the history holds: what 200 edits add to it, and all of it,
    // freed by clearing the stack. A first edit drops the undone commands of
    // the runs above.
    stack->push(fade());
    malloc_trim(0);
    const size_t before = HeapInUse();
    for (int edit = 0; edit < 200; ++edit) {
        if (edit % 2 == 0) {
            stack->push(fade());
            continue;
        }
        const qint64 at = (edit * 7919) % (doc->GetTotalFrames() - 100);
        stack->push(new OxUndoDelete(tracks, doc->Select(at, 100), doc, at, controller, nullptr));
    }
    malloc_trim(0);
    const size_t after = HeapInUse();
    const int commands = stack->count();
    stack->clear();
    malloc_trim(0);
    const size_t cleared = HeapInUse();
    std::printf("history_commands %d\nedits_heap_kib %.1f\nhistory_heap_kib %.1f\n", commands,
                (double(after) - double(before)) / 1024, (double(after) - double(cleared)) / 1024);
    return 0;
}
