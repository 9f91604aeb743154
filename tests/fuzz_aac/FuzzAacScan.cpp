// libFuzzer target: arbitrary bytes scanned as an ".aac" or ".m4a" file (the
// first byte chooses), then a few frames written to memory with a gain
// change so that the gain step runs on whatever the scan accepted. Every
// frame the scan took must come out again: none may be dropped or fail.
#include "oxlibavlib.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = init_aac_libav_library() == 1;
    (void)ready;
    if (size < 1)
        return 0;
    const std::string path = "/tmp/fuzz_aac_" + std::to_string(getpid()) + (data[0] & 1 ? ".m4a" : ".aac");
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);

    OxFindAacGainsBitrate_s* records = nullptr;
    OxMPEG4AudioConfig config{};
    long long count = 0;
    void* handle = find_aac_gains_offsets(path.c_str(), &records, &config, &count);
    long long total = 0;
    for (long long i = 0; i < count; ++i) {
        if (records[i].end_offset <= (i ? records[i - 1].end_offset : 0))
            std::abort();
        total += records[i].global_gain + records[i].end_offset;
    }
    // Damaged places in file order, in front of a frame or behind the last;
    // ADTS frames and the damaged bytes around them are parts of the file.
    const OxAacDamagedPlace_s* places = nullptr;
    const long long placeCount = aac_damaged_places(handle, &places);
    long long damaged = 0;
    for (long long k = 0; k < placeCount; ++k) {
        if (places[k].bytes <= 0 || places[k].frame > count || (k > 0 && places[k].frame <= places[k - 1].frame))
            std::abort();
        damaged += places[k].bytes;
    }
    if (count > 0 && !(data[0] & 1) && records[count - 1].end_offset + damaged > static_cast<long long>(size - 1))
        std::abort();
    if (count > 0) {
        const long long window = count < 16 ? count : 16;
        void* writer = init_aac_write_next_file_frames(nullptr, handle, "", 0, window, 1, &config);
        // Larger than any frame an input of the fuzzer's length can hold.
        static unsigned char out[1 << 20];
        int length = 0;
        for (long long i = 0; writer && i < window; ++i) {
            const bool gainKnown = !(records[i].flags & OX_AAC_FRAME_GAIN_UNKNOWN);
            if (aac_write_next_frame(writer, i & 1 ? 40 : -40, i == 3 && gainKnown, out, sizeof(out), &length) != 1
                || length <= 0)
                std::abort();
        }
        close_aac_handle(writer);
    }
    close_aac_handle(handle);
    std::remove(path.c_str());
    return total == -1 ? 1 : 0;
}
