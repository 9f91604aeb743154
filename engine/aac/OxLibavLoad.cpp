/*
 * Loads the AAC helper library once for the process and forwards calls to functions found in it by
 * name. Load fills the function pointers and then runs the library's own init function, whose
 * result becomes m_available. The wrappers test that flag and their pointer before calling, so a
 * failed load reaches callers as a null or negative result instead of a crash. The optional
 * functions have fallbacks of their own.
 */
#include "OxLibavLoad.h"

#include <QCoreApplication>
#include <QDebug>

#include <mutex>

OxLibavLoad* gp_OxLibavLoad = nullptr;

OxLibavLoad* OxLoadedLibav()
{
    // Threads that arrive during the first load wait in call_once until it has finished, so none
    // of them sees a half-filled loader.
    static std::once_flag loaded;
    std::call_once(loaded, [] {
        if (!gp_OxLibavLoad)
            gp_OxLibavLoad = new OxLibavLoad;
    });
    return gp_OxLibavLoad;
}

// The path comes from the running application, so the QCoreApplication has to exist before the
// loader is first asked for.
OxLibavLoad::OxLibavLoad()
{
    Load(DefaultLibraryPath(QCoreApplication::applicationDirPath()));
}

OxLibavLoad::OxLibavLoad(const QString& libraryPath)
{
    Load(libraryPath);
}

QString OxLibavLoad::DefaultLibraryPath(const QString& applicationDir)
{
    // A program in /opt/app/bin looks for /opt/app/bin/../lib/framelace/liboxlibavlib.so.
    return applicationDir + "/../lib/framelace/" + "liboxlibavlib.so";
}

void OxLibavLoad::Load(const QString& libraryPath)
{
    // Cleared first, so that each early way out of this method leaves the wrappers answering as
    // failed.
    m_available = 0;
    setFileName(libraryPath);
    if (!load()) {
        qWarning() << "error loading AAC library: " << fileName() << "(" << errorString() << ")";
        return;
    }
    // Resolved in a fixed order, stopping at the first name that is missing.
    const auto find = [this](auto& address, const char* name) {
        // The address is cast to the type of the member passed in. Nothing checks the real
        // signature, so name and member must be paired correctly in the calls below.
        address = reinterpret_cast<std::remove_reference_t<decltype(address)>>(resolve(name));
        return address != nullptr;
    };
    // A missing name ends the chain but leaves the pointers found before it set, which is why the
    // wrappers test m_available as well as their pointer.
    if (find(m_init, "init_aac_libav_library") && find(m_findGainsOffsets, "find_aac_gains_offsets")
        && find(m_findGainsOffsets2, "find_aac_gains_offsets2") && find(m_freeGainsOffsets, "free_aac_gains_offsets")
        && find(m_initWrite, "init_aac_write_next_file_frames") && find(m_writeNextFrame, "aac_write_next_frame")
        && find(m_writeFrame, "aac_write_frame") && find(m_closeWrite, "close_aac_write")
        && find(m_closeHandle, "close_aac_handle")) {
        // Optional: without them find_aac_gains_offsets2 scans, complete at once.
        if (find(m_waitGainsOffsets, "wait_aac_gains_offsets"))
            find(m_findGainsOffsetsBackground, "find_aac_gains_offsets_background");
        // Optional too: without it damaged places go unnamed but for skipped_before.
        find(m_damagedPlaces, "aac_damaged_places");
        // Optional: without it the program checks its own descriptor of a source.
        find(m_sourceChanged, "aac_source_changed");
        // The library is initialised only once the nine required functions are there; a result of
        // 0 leaves it unavailable.
        m_available = m_init();
    }
}

void* OxLibavLoad::find_aac_gains_offsets(const char* path, OxFindAacGainsBitrate_s** records,
                                          OxMPEG4AudioConfig* config, long long* count)
{
    return m_available && m_findGainsOffsets ? m_findGainsOffsets(path, records, config, count) : nullptr;
}

void* OxLibavLoad::find_aac_gains_offsets2(const char* path, OxFindAacGainsBitrate_s** records,
                                           OxMPEG4AudioConfig* config, long long* count, int (*cancel)(void))
{
    return m_available && m_findGainsOffsets2 ? m_findGainsOffsets2(path, records, config, count, cancel) : nullptr;
}

void* OxLibavLoad::find_aac_gains_offsets_background(const char* path, OxFindAacGainsBitrate_s** records,
                                                     OxMPEG4AudioConfig* config, long long* count,
                                                     int (*cancel)(void))
{
    // This pointer is looked up only after the wait function was found, so a quick scan is not
    // started without the means to complete its records.
    if (m_available && m_findGainsOffsetsBackground)
        return m_findGainsOffsetsBackground(path, records, config, count, cancel);
    return find_aac_gains_offsets2(path, records, config, count, cancel);
}

void OxLibavLoad::free_aac_gains_offsets(OxFindAacGainsBitrate_s* records)
{
    if (m_available && m_freeGainsOffsets)
        m_freeGainsOffsets(records);
}

int OxLibavLoad::wait_aac_gains_offsets(void* handle)
{
    if (!m_available)
        return -1;
    // Without the wait function no quick scan can have run through this loader, so the records are
    // complete already and 0 is right.
    return m_waitGainsOffsets ? m_waitGainsOffsets(handle) : 0;
}

long long OxLibavLoad::aac_damaged_places(void* handle, const OxAacDamagedPlace_s** places)
{
    if (!m_available)
        return -1;
    // places is not written when the function is missing; callers must go by the count before they
    // read it.
    return m_damagedPlaces ? m_damagedPlaces(handle, places) : 0;
}

void* OxLibavLoad::init_aac_write_next_file_frames(void* writer, void* source, const char* path, long long start,
                                                   long long count, int raw, OxMPEG4AudioConfig* config)
{
    return m_available && m_initWrite ? m_initWrite(writer, source, path, start, count, raw, config) : nullptr;
}

int OxLibavLoad::aac_write_next_frame(void* writer, int gainChange, int makeSilent, unsigned char* out,
                                      int outSize, int* outLength)
{
    // -1 looks like a failed write, so a caller testing for a negative result needs no separate
    // check for the library.
    return m_available && m_writeNextFrame ? m_writeNextFrame(writer, gainChange, makeSilent, out, outSize, outLength)
                                           : -1;
}

int OxLibavLoad::aac_write_frame(void* writer, unsigned char* frame, int length, unsigned char* out, int outSize,
                                 int* outLength)
{
    return m_available && m_writeFrame ? m_writeFrame(writer, frame, length, out, outSize, outLength) : -1;
}

int OxLibavLoad::close_aac_write(void* writer)
{
    return m_available && m_closeWrite ? m_closeWrite(writer) : -1;
}

int OxLibavLoad::close_aac_handle(void* handle)
{
    return m_available && m_closeHandle ? m_closeHandle(handle) : -1;
}

int OxLibavLoad::aac_source_changed(void* handle)
{
    // -1 must stay apart from 0: it means "cannot tell" and sends the caller to its own check,
    // while 0 says the source is unchanged.
    return m_available && m_sourceChanged ? m_sourceChanged(handle) : -1;
}
