// The library's exported C functions; everything else stays hidden.
#include "oxlibavlib.h"

#include "OxAACWriteContext.h"

// C linkage keeps the names unmangled, so a program can look them up at run time; default
// visibility exports them.
#define OX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// The cast checks nothing: p must be a handle this library gave out and has not yet closed.
OxAACWriteContext* Handle(void* p)
{
    return static_cast<OxAACWriteContext*>(p);
}
} // namespace

OX_EXPORT int init_aac_libav_library(void)
{
    return OxAACWriteContext::InitLibrary();
}

OX_EXPORT void* find_aac_gains_offsets_background(const char* path, OxFindAacGainsBitrate_s** records,
                                                  OxMPEG4AudioConfig* config, long long* count, int (*cancel)(void))
{
    OxFindAacGainsBitrate_s* ignoredRecords = nullptr;
    OxMPEG4AudioConfig ignoredConfig{};
    auto* handle = new OxAACWriteContext();
    // The scan gets valid pointers even where the caller passed null for a result it does not
    // want.
    const long long frames =
        handle->FindGainsOffsets(path, records ? records : &ignoredRecords, config ? config : &ignoredConfig, cancel);
    if (count)
        *count = frames;
    // The handle is returned whatever the scan's result, so the caller reads the outcome from
    // count and still has to close the handle.
    return handle;
}

OX_EXPORT void* find_aac_gains_offsets2(const char* path, OxFindAacGainsBitrate_s** records,
                                        OxMPEG4AudioConfig* config, long long* count, int (*cancel)(void))
{
    void* handle = find_aac_gains_offsets_background(path, records, config, count, cancel);
    // Its callers take the records as final.
    Handle(handle)->WaitForGains();
    return handle;
}

OX_EXPORT void* find_aac_gains_offsets(const char* path, OxFindAacGainsBitrate_s** records,
                                       OxMPEG4AudioConfig* config, long long* count)
{
    // A null cancel callback: this variant gives the caller no way to stop the scan.
    return find_aac_gains_offsets2(path, records, config, count, nullptr);
}

OX_EXPORT int wait_aac_gains_offsets(void* handle)
{
    if (!handle)
        return -1;
    Handle(handle)->WaitForGains();
    return 0;
}

OX_EXPORT long long aac_damaged_places(void* handle, const OxAacDamagedPlace_s** places)
{
    if (!handle)
        return -1;
    const std::vector<OxAacDamagedPlace_s>& all = Handle(handle)->DamagedPlaces();
    // The pointer leads into the handle's own vector, so it must not be freed or used after the
    // handle is closed. With a count of 0 there is nothing to read behind it.
    if (places)
        *places = all.data();
    return static_cast<long long>(all.size());
}

OX_EXPORT void free_aac_gains_offsets(OxFindAacGainsBitrate_s* records)
{
    OxAACWriteContext::FreeGainsOffsets(records);
}

OX_EXPORT void* init_aac_write_next_file_frames(void* writer, void* source, const char* path, long long start,
                                                long long count, int raw, OxMPEG4AudioConfig* config)
{
    // A null writer starts a new output; passing the returned handle back in appends the next
    // source's frames to it.
    OxAACWriteContext* w = writer ? Handle(writer) : new OxAACWriteContext();
    if (w->InitAppendAACFileFragments(Handle(source), path, start, count, raw, config))
        return w;
    // A writer passed in stays the caller's; one made here is not handed out.
    if (!writer)
        delete w;
    return nullptr;
}

OX_EXPORT int aac_write_next_frame(void* writer, int gainChange, int makeSilent, unsigned char* out, int outSize,
                                   int* outLength)
{
    if (!writer) {
        // A length of 0 keeps a caller from using stale output bytes after the error.
        if (outLength)
            *outLength = 0;
        return -1;
    }
    return Handle(writer)->WriteNextFrame(gainChange, makeSilent, out, outSize, outLength);
}

OX_EXPORT int aac_write_frame(void* writer, unsigned char* frame, int length, unsigned char* out, int outSize,
                              int* outLength)
{
    if (!writer) {
        if (outLength)
            *outLength = 0;
        return -1;
    }
    return Handle(writer)->WriteFrame(frame, length, out, outSize, outLength);
}

OX_EXPORT int close_aac_write(void* writer)
{
    // Closes the output but keeps the object, so the handle still has to go to close_aac_handle to
    // be freed.
    return writer ? Handle(writer)->CloseWriteContext() : 0;
}

OX_EXPORT int close_aac_handle(void* handle)
{
    if (!handle)
        return 0;
    // The result is taken before the delete, since it reports how closing went. After
    // close_aac_write this is a second CloseWriteContext on the same object, which that method has
    // to bear.
    const int result = Handle(handle)->CloseWriteContext();
    delete Handle(handle);
    return result;
}

OX_EXPORT int aac_source_changed(void* handle)
{
    // A null handle gives -1, so callers must compare with 1 and not just test for nonzero.
    return handle ? Handle(handle)->SourceChanged() : -1;
}
