/*
 * oxlibavlib: the AAC helper library's C interface.
 *
 * The program loads this library at run time and resolves the nine
 * functions below by name, and the quick scan's two, aac_damaged_places and
 * aac_source_changed where the library has them; nothing else crosses
 * between the two. Handles
 * (OxAACWriteContext) are opaque to the program. A scan handle owns the
 * file's demuxer and its per-frame records until close_aac_handle; a writer
 * keeps a pointer to the caller's OxMPEG4AudioConfig, which must outlive it.
 */
#ifndef OXLIBAVLIB_H
#define OXLIBAVLIB_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One AAC stream, as the decoder parsed it; 13 words, 52 bytes. */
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

/* One scanned frame: its global gain, what the scan met on the way to it,
   and the running end offset (the audio stream's bytes up to the frame's
   end). A frame whose gain the gain step cannot read is kept, to be copied
   as it is; damaged data the scan passed over before the frame is counted
   in skipped_before. Callers built against this header read these records
   with this stride: what the scan learns beyond them goes through entries
   of its own, never into this record. */
#define OX_AAC_FRAME_GAIN_UNKNOWN 1   /* no gain change or silencing for it */
#define OX_AAC_FRAME_STREAM_CHANGES 2 /* the last frame: rate or channels change after it */
#pragma pack(push, 1)
typedef struct OxFindAacGainsBitrate_s {
    uint8_t global_gain;
    uint8_t flags;
    uint16_t skipped_before;
    int64_t end_offset;
} OxFindAacGainsBitrate_s;
#pragma pack(pop)

/* A place of damaged data a scan passed over between frames: the record it
   lies in front of (the record count for damage behind the last frame) and
   its length in bytes. */
typedef struct OxAacDamagedPlace_s {
    int64_t frame;
    int64_t bytes;
} OxAacDamagedPlace_s;

/* aac_write_next_frame's answer when a raw frame does not fit the output
   buffer: *outLength tells its size, and the next call delivers it. */
#define OXLIBAV_BUFFER_TOO_SMALL (-2)

typedef int (*init_aac_libav_library_t)(void);
typedef void* (*find_aac_gains_offsets_t)(const char* path, OxFindAacGainsBitrate_s** records,
                                          OxMPEG4AudioConfig* config, long long* count);
typedef void* (*find_aac_gains_offsets2_t)(const char* path, OxFindAacGainsBitrate_s** records,
                                           OxMPEG4AudioConfig* config, long long* count,
                                           int (*cancel)(void));
typedef void* (*find_aac_gains_offsets_background_t)(const char* path, OxFindAacGainsBitrate_s** records,
                                                     OxMPEG4AudioConfig* config, long long* count,
                                                     int (*cancel)(void));
typedef void (*free_aac_gains_offsets_t)(OxFindAacGainsBitrate_s* records);
typedef int (*wait_aac_gains_offsets_t)(void* handle);
typedef long long (*aac_damaged_places_t)(void* handle, const OxAacDamagedPlace_s** places);
typedef void* (*init_aac_write_next_file_frames_t)(void* writer, void* source, const char* path,
                                                   long long start, long long count, int raw,
                                                   OxMPEG4AudioConfig* config);
typedef int (*aac_write_next_frame_t)(void* writer, int gainChange, int makeSilent, unsigned char* out,
                                      int outSize, int* outLength);
typedef int (*aac_write_frame_t)(void* writer, unsigned char* frame, int length, unsigned char* out,
                                 int outSize, int* outLength);
typedef int (*close_aac_write_t)(void* writer);
typedef int (*close_aac_handle_t)(void* handle);
typedef int (*aac_source_changed_t)(void* handle);

int init_aac_libav_library(void);
void* find_aac_gains_offsets(const char* path, OxFindAacGainsBitrate_s** records, OxMPEG4AudioConfig* config,
                             long long* count);
/* The records are complete and final when it returns. */
void* find_aac_gains_offsets2(const char* path, OxFindAacGainsBitrate_s** records, OxMPEG4AudioConfig* config,
                              long long* count, int (*cancel)(void));
/* The quick scan: the same, but it returns once every frame's position and
   size are known; the global_gain and OX_AAC_FRAME_GAIN_UNKNOWN of a stereo
   file's records are completed on worker threads afterwards, and change
   until wait_aac_gains_offsets returns. */
void* find_aac_gains_offsets_background(const char* path, OxFindAacGainsBitrate_s** records,
                                        OxMPEG4AudioConfig* config, long long* count, int (*cancel)(void));
void free_aac_gains_offsets(OxFindAacGainsBitrate_s* records);
/* Returns once a scan's records are complete (0), or -1 for no handle.
   Writers wait by themselves where they need the records; closing the
   handle stops the fill. */
int wait_aac_gains_offsets(void* handle);
/* The damaged places of a scan, in file order; the array belongs to the
   handle, as its records do. Returns their count, or -1 for no handle. */
long long aac_damaged_places(void* handle, const OxAacDamagedPlace_s** places);
void* init_aac_write_next_file_frames(void* writer, void* source, const char* path, long long start,
                                      long long count, int raw, OxMPEG4AudioConfig* config);
int aac_write_next_frame(void* writer, int gainChange, int makeSilent, unsigned char* out, int outSize,
                         int* outLength);
int aac_write_frame(void* writer, unsigned char* frame, int length, unsigned char* out, int outSize,
                    int* outLength);
int close_aac_write(void* writer);
int close_aac_handle(void* handle);
/* 1 when the file a handle scanned was written since the scan opened it
   (its size, modification time or change time differ; a file renamed over
   its path is not the file read and changes nothing), 0 when not, -1 for
   no handle or one without a scanned file. A writer reading a source that
   changed fails. Optional: older libraries lack it. */
int aac_source_changed(void* handle);

#ifdef __cplusplus
}
#endif

#endif
