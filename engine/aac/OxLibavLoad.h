// OxLibavLoad: the AAC helper library, loaded at run time.
//
// The program never calls the library directly: it resolves the nine
// functions by name and calls them through the wrappers below. When the
// library or any of the nine is missing every wrapper answers as a failed
// call, so AAC files cannot be opened, played or written while MP3 work goes
// on. The quick scan's two functions, aac_damaged_places and
// aac_source_changed are optional.
// One loader exists in the process (gp_OxLibavLoad), made on first use (the
// first AAC file, AAC encoder or the list of encoders) rather than at start,
// since the library pulls in FFmpeg; it is never unloaded.
#pragma once

#include "oxlibavlib.h"

#include <QLibrary>

#include <type_traits>

class OxLibavLoad : public QLibrary
{
public:
    // Loads lib/framelace/liboxlibavlib.so beside the program's folder.
    OxLibavLoad();
    // Loads the library from the given file (tests point it elsewhere).
    explicit OxLibavLoad(const QString& libraryPath);

    // The default library file for a program in the given folder.
    static QString DefaultLibraryPath(const QString& applicationDir);
    bool IsAvailable() const { return m_available != 0; }

    void* find_aac_gains_offsets(const char* path, OxFindAacGainsBitrate_s** records, OxMPEG4AudioConfig* config,
                                 long long* count);
    void* find_aac_gains_offsets2(const char* path, OxFindAacGainsBitrate_s** records, OxMPEG4AudioConfig* config,
                                  long long* count, int (*cancel)(void));
    // The quick scan, whose records wait_aac_gains_offsets completes; a
    // library without it scans with find_aac_gains_offsets2, whose records
    // are complete at once.
    void* find_aac_gains_offsets_background(const char* path, OxFindAacGainsBitrate_s** records,
                                            OxMPEG4AudioConfig* config, long long* count, int (*cancel)(void));
    void free_aac_gains_offsets(OxFindAacGainsBitrate_s* records);
    // Returns once the scan's records are complete (the library completes a
    // stereo file's gains in the background); 0, or -1 for no handle or no
    // library. A library without the quick scan completes them in the scan.
    int wait_aac_gains_offsets(void* handle);
    // The damaged places of a scan, in file order, owned by the handle: their
    // count, 0 when the library names none (one without the entry names
    // damage only through the records' skipped_before), -1 for no handle or
    // no library.
    long long aac_damaged_places(void* handle, const OxAacDamagedPlace_s** places);
    void* init_aac_write_next_file_frames(void* writer, void* source, const char* path, long long start,
                                          long long count, int raw, OxMPEG4AudioConfig* config);
    int aac_write_next_frame(void* writer, int gainChange, int makeSilent, unsigned char* out, int outSize,
                             int* outLength);
    int aac_write_frame(void* writer, unsigned char* frame, int length, unsigned char* out, int outSize,
                        int* outLength);
    int close_aac_write(void* writer);
    int close_aac_handle(void* handle);
    // 1 when the file the scan handle read was written since the scan
    // opened it, 0 when not; -1 when the library cannot tell (no handle, no
    // library, or one without this function).
    int aac_source_changed(void* handle);

private:
    void Load(const QString& libraryPath);

    int m_available = 0;
    init_aac_libav_library_t m_init = nullptr;
    find_aac_gains_offsets_t m_findGainsOffsets = nullptr;
    find_aac_gains_offsets2_t m_findGainsOffsets2 = nullptr;
    free_aac_gains_offsets_t m_freeGainsOffsets = nullptr;
    init_aac_write_next_file_frames_t m_initWrite = nullptr;
    aac_write_next_frame_t m_writeNextFrame = nullptr;
    aac_write_frame_t m_writeFrame = nullptr;
    close_aac_write_t m_closeWrite = nullptr;
    close_aac_handle_t m_closeHandle = nullptr;
    wait_aac_gains_offsets_t m_waitGainsOffsets = nullptr;
    find_aac_gains_offsets_background_t m_findGainsOffsetsBackground = nullptr;
    aac_damaged_places_t m_damagedPlaces = nullptr;
    aac_source_changed_t m_sourceChanged = nullptr;
};

// The process's one loader; made by OxLoadedLibav (tests may install their own first).
extern OxLibavLoad* gp_OxLibavLoad;

// The process's loader, loading the library from its default place the
// first time it is asked for (logging its absence then); thread-safe.
OxLibavLoad* OxLoadedLibav();

// The loader when the library is loaded and complete; NULL otherwise, so
// callers fail as for a missing library.
inline OxLibavLoad* OxAvailableLibav()
{
    OxLibavLoad* library = OxLoadedLibav();
    return library && library->IsAvailable() ? library : nullptr;
}
