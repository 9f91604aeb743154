/* The real helper library behind a stand-in that forwards every call to it
 * and counts the scans by entry point (forwarded_scans). Built with and
 * without the quick scan's entry point (WITH_BACKGROUND_SCAN), to see which
 * one the program takes. Neither has aac_source_changed, as libraries made
 * before it. */
#include "oxlibavlib.h"

#include <dlfcn.h>
#include <stddef.h>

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

int init_aac_libav_library(void)
{
    return FORWARD(init_aac_libav_library)();
}

void* find_aac_gains_offsets(const char* p, OxFindAacGainsBitrate_s** r, OxMPEG4AudioConfig* c, long long* n)
{
    ++scans[0];
    return FORWARD(find_aac_gains_offsets)(p, r, c, n);
}

void* find_aac_gains_offsets2(const char* p, OxFindAacGainsBitrate_s** r, OxMPEG4AudioConfig* c, long long* n,
                              int (*cancel)(void))
{
    ++scans[0];
    return FORWARD(find_aac_gains_offsets2)(p, r, c, n, cancel);
}

#ifdef WITH_BACKGROUND_SCAN
void* find_aac_gains_offsets_background(const char* p, OxFindAacGainsBitrate_s** r, OxMPEG4AudioConfig* c,
                                        long long* n, int (*cancel)(void))
{
    ++scans[1];
    return FORWARD(find_aac_gains_offsets_background)(p, r, c, n, cancel);
}
#endif

void free_aac_gains_offsets(OxFindAacGainsBitrate_s* r)
{
    FORWARD(free_aac_gains_offsets)(r);
}

int wait_aac_gains_offsets(void* handle)
{
    return FORWARD(wait_aac_gains_offsets)(handle);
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
    return FORWARD(close_aac_handle)(handle);
}
