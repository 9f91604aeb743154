/* The real helper library behind a stand-in that forwards every call to it
 * and counts the scans by entry point (forwarded_scans). Built as this
 * library (WITH_BACKGROUND_SCAN), and as one of an earlier generation: no
 * quick scan, no damaged places, and scan records laid out as its own
 * header declared them, to see that the program takes what each has and
 * reads what each hands out. Neither has aac_source_changed, as libraries
 * made before it. */
#include "oxlibavlib.h"

#include <dlfcn.h>
#include <pthread.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

static int scans[2];

int forwarded_scans(int background)
{
    return scans[background != 0];
}

static void* real(const char* name)
{
    static void* library;
    if (!library)
        library = dlopen(FRAMELACE_AAC_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    return library ? dlsym(library, name) : NULL;
}

#define FORWARD(name) ((name##_t)real(#name))

#ifdef WITH_BACKGROUND_SCAN

void* find_aac_gains_offsets_background(const char* p, OxFindAacGainsBitrate_s** r, OxMPEG4AudioConfig* c,
                                        long long* n, int (*cancel)(void))
{
    ++scans[1];
    return FORWARD(find_aac_gains_offsets_background)(p, r, c, n, cancel);
}

int wait_aac_gains_offsets(void* handle)
{
    return FORWARD(wait_aac_gains_offsets)(handle);
}

long long aac_damaged_places(void* handle, const OxAacDamagedPlace_s** places)
{
    return FORWARD(aac_damaged_places)(handle, places);
}

static void* handOut(void* handle, OxFindAacGainsBitrate_s** records, const long long* count)
{
    (void)records;
    (void)count;
    return handle;
}

static void forget(void* handle)
{
    (void)handle;
}

#else

/* The record as the earlier library's header declared it. */
#pragma pack(push, 1)
typedef struct EarlierRecord {
    uint8_t global_gain;
    uint8_t flags;
    uint16_t skipped_before;
    int64_t end_offset;
} EarlierRecord;
#pragma pack(pop)

/* The records handed out, each array kept until its handle is closed. */
struct Copy {
    void* handle;
    EarlierRecord* records;
    struct Copy* next;
};
static struct Copy* copies;
static pthread_mutex_t copiesLock = PTHREAD_MUTEX_INITIALIZER;

/* Called once the scan has returned, so that its count is known. */
static void* handOut(void* handle, OxFindAacGainsBitrate_s** records, const long long* count)
{
    if (!handle || !records || !*records || !count || *count <= 0)
        return handle;
    struct Copy* copy = malloc(sizeof *copy);
    copy->handle = handle;
    copy->records = malloc((size_t)*count * sizeof(EarlierRecord));
    for (long long i = 0; i < *count; ++i) {
        const OxFindAacGainsBitrate_s* from = &(*records)[i];
        EarlierRecord* to = &copy->records[i];
        to->global_gain = from->global_gain;
        to->flags = from->flags;
        to->skipped_before = from->skipped_before;
        to->end_offset = from->end_offset;
    }
    pthread_mutex_lock(&copiesLock);
    copy->next = copies;
    copies = copy;
    pthread_mutex_unlock(&copiesLock);
    *records = (OxFindAacGainsBitrate_s*)copy->records;
    return handle;
}

static void forget(void* handle)
{
    pthread_mutex_lock(&copiesLock);
    for (struct Copy** at = &copies; *at;) {
        struct Copy* copy = *at;
        if (copy->handle == handle) {
            *at = copy->next;
            free(copy->records);
            free(copy);
        } else {
            at = &copy->next;
        }
    }
    pthread_mutex_unlock(&copiesLock);
}

#endif

int init_aac_libav_library(void)
{
    return FORWARD(init_aac_libav_library)();
}

void* find_aac_gains_offsets(const char* p, OxFindAacGainsBitrate_s** r, OxMPEG4AudioConfig* c, long long* n)
{
    ++scans[0];
    void* handle = FORWARD(find_aac_gains_offsets)(p, r, c, n);
    return handOut(handle, r, n);
}

void* find_aac_gains_offsets2(const char* p, OxFindAacGainsBitrate_s** r, OxMPEG4AudioConfig* c, long long* n,
                              int (*cancel)(void))
{
    ++scans[0];
    void* handle = FORWARD(find_aac_gains_offsets2)(p, r, c, n, cancel);
    return handOut(handle, r, n);
}

void free_aac_gains_offsets(OxFindAacGainsBitrate_s* r)
{
    FORWARD(free_aac_gains_offsets)(r);
}

void* init_aac_write_next_file_frames(void* w, void* s, const char* p, long long start, long long count, int raw,
                                      OxMPEG4AudioConfig* c)
{
    return FORWARD(init_aac_write_next_file_frames)(w, s, p, start, count, raw, c);
}

int aac_write_next_frame(void* w, int gain, int silent, unsigned char* out, int size, int* length)
{
    return FORWARD(aac_write_next_frame)(w, gain, silent, out, size, length);
}

int aac_write_frame(void* w, unsigned char* frame, int n, unsigned char* out, int size, int* length)
{
    return FORWARD(aac_write_frame)(w, frame, n, out, size, length);
}

int close_aac_write(void* w)
{
    return FORWARD(close_aac_write)(w);
}

int close_aac_handle(void* handle)
{
    forget(handle);
    return FORWARD(close_aac_handle)(handle);
}
