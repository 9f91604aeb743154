/* A helper library that lacks close_aac_handle, the last function the
 * loader resolves; every other function reports success. */
#include "oxlibavlib.h"

/* Counts the init calls; its address doubles as the non-null handle for scans and writers, so
   nothing is allocated or needs freeing. */
static int initCalls;

/* Gives 1 on the first call, 2 on the second, so a caller that compares with 1 sees a repeated
   init. */
int init_aac_libav_library(void) { return ++initCalls; }
void* find_aac_gains_offsets(const char* p, OxFindAacGainsBitrate_s** r, OxMPEG4AudioConfig* c, long long* n)
{
    (void)p; (void)r; (void)c; (void)n;
    /* The records, config and count stay as the caller set them. */
    return &initCalls;
}
void* find_aac_gains_offsets2(const char* p, OxFindAacGainsBitrate_s** r, OxMPEG4AudioConfig* c, long long* n,
                              int (*cancel)(void))
{
    (void)cancel;
    return find_aac_gains_offsets(p, r, c, n);
}
void free_aac_gains_offsets(OxFindAacGainsBitrate_s* r) { (void)r; }
void* init_aac_write_next_file_frames(void* w, void* s, const char* p, long long a, long long b, int raw,
                                      OxMPEG4AudioConfig* c)
{
    (void)w; (void)s; (void)p; (void)a; (void)b; (void)raw; (void)c;
    return &initCalls;
}
int aac_write_next_frame(void* w, int g, int m, unsigned char* o, int s, int* l)
{
    (void)w; (void)g; (void)m; (void)o; (void)s;
    /* A length of 5 is reported whatever the buffer size, and no byte of the buffer is written. */
    if (l)
        *l = 5;
    return 1;
}
int aac_write_frame(void* w, unsigned char* f, int n, unsigned char* o, int s, int* l)
{
    (void)f; (void)n;
    return aac_write_next_frame(w, 0, 0, o, s, l);
}
int close_aac_write(void* w) { (void)w; return 0; }
