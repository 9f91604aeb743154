/* A caller of the helper library built against the interface's earlier
 * header (earlier_caller.c): what it reads of a scan, field by field. */
#ifndef EARLIER_CALLER_H
#define EARLIER_CALLER_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct EarlierCallerFrame {
    int global_gain;
    int flags;
    int skipped_before;
    long long end_offset;
} EarlierCallerFrame;

/* The library or one of its scan functions could not be loaded. */
#define EARLIER_CALLER_NO_LIBRARY (-1000000)

/* Loads the library at libraryPath and scans path with
 * find_aac_gains_offsets (entry 1) or find_aac_gains_offsets2 (entry 2);
 * the stream's 13 configuration words go to config, the first capacity
 * records to frames. Returns the scan's count. */
long long earlier_caller_scan(const char* libraryPath, const char* path, int entry, int config[13],
                              EarlierCallerFrame* frames, long long capacity);

#ifdef __cplusplus
}
#endif

#endif
