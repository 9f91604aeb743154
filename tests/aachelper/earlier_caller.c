/* A caller of the helper library built against the interface's earlier
 * header: its own copy of that header's declarations, the library loaded
 * by path and its functions resolved by name, as a program of that time
 * does. Nothing here comes from the library's present header. */
#include "earlier_caller.h"

#include <dlfcn.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

/* The library writes into this layout, so it stays as it is even when the present header changes;
   following that header would defeat the test. */
typedef struct OxMPEG4AudioConfig {
    int32_t object_type;
    int32_t sampling_index;
    int32_t sample_rate;
    int32_t chan_config;
    int32_t sbr;
    int32_t ext_object_type;
    int32_t ext_sampling_index;
    int32_t ext_sample_rate;
    int32_t ext_chan_config;
    int32_t channels;
    int32_t ps;
    int32_t frame_length;
    int32_t file_type;
} OxMPEG4AudioConfig;
/* The record is copied whole into the caller's int[13], so a size that differs would overrun or
   misalign it. */
_Static_assert(sizeof(OxMPEG4AudioConfig) == 13 * sizeof(int), "13 words");

#pragma pack(push, 1)
/* Packed, a record takes 1 + 1 + 2 + 8 = 12 bytes. With normal alignment it would take 16, and
   records[1] would be read 4 bytes too far on. */
typedef struct OxFindAacGainsBitrate_s {
    uint8_t global_gain;
    uint8_t flags;
    uint16_t skipped_before;
    int64_t end_offset;
} OxFindAacGainsBitrate_s;
#pragma pack(pop)

/* dlsym returns untyped addresses, so the compiler cannot check these signatures against the
   library. */
typedef int (*init_aac_libav_library_t)(void);
typedef void* (*find_aac_gains_offsets_t)(const char* path, OxFindAacGainsBitrate_s** records,
                                          OxMPEG4AudioConfig* config, long long* count);
typedef void* (*find_aac_gains_offsets2_t)(const char* path, OxFindAacGainsBitrate_s** records,
                                           OxMPEG4AudioConfig* config, long long* count,
                                           int (*cancel)(void));
typedef int (*close_aac_handle_t)(void* handle);

long long earlier_caller_scan(const char* libraryPath, const char* path, int entry, int config[13],
                              EarlierCallerFrame* frames, long long capacity)
{
    /* RTLD_NOW makes an unresolved symbol fail here instead of at a later call; RTLD_LOCAL keeps
       the library's names out of the program's global scope. */
    void* library = dlopen(libraryPath, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return EARLIER_CALLER_NO_LIBRARY;
    init_aac_libav_library_t init = (init_aac_libav_library_t)dlsym(library, "init_aac_libav_library");
    find_aac_gains_offsets_t find = (find_aac_gains_offsets_t)dlsym(library, "find_aac_gains_offsets");
    find_aac_gains_offsets2_t find2 = (find_aac_gains_offsets2_t)dlsym(library, "find_aac_gains_offsets2");
    close_aac_handle_t close = (close_aac_handle_t)dlsym(library, "close_aac_handle");
    /* A missing function and a failed start share one result. */
    if (!init || !find || !find2 || !close || init() != 1) {
        dlclose(library);
        return EARLIER_CALLER_NO_LIBRARY;
    }
    OxFindAacGainsBitrate_s* records = NULL;
    OxMPEG4AudioConfig scanned = {0};
    long long count = 0;
    void* handle = entry == 1 ? find(path, &records, &scanned, &count)
                              : find2(path, &records, &scanned, &count, NULL);
    memcpy(config, &scanned, sizeof scanned);
    /* The returned count may exceed capacity; only the copying stops there. */
    for (long long i = 0; i < count && i < capacity; ++i) {
        frames[i].global_gain = records[i].global_gain;
        frames[i].flags = records[i].flags;
        frames[i].skipped_before = records[i].skipped_before;
        frames[i].end_offset = records[i].end_offset;
    }
    /* The records are copied by now. The close function lies in the library, so unloading comes
       last. */
    close(handle);
    dlclose(library);
    return count;
}
