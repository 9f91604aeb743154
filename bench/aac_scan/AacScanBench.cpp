// Times the helper library's frame scan of a long m4a against ffmpeg's
// stream copy of the same file (`ffmpeg -i FILE -c copy -f null -`) and
// prints the ratios: until the scan returns (the document is usable: every
// frame's position, size and first gain are known), goal 0.75x; until the
// background fill of the remaining gains is complete, goal 1.25x.
// Usage: aac_scan_bench [FILE]; without FILE a 60-minute 128 kbit/s m4a is
// made next to the program on the first run.
#include "oxlibavlib.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {
double Seconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}
} // namespace

int main(int argc, char** argv)
{
    std::string path = argc > 1 ? argv[1] : std::string(AAC_SCAN_BENCH_DIR) + "/bench_60min_128k.m4a";
    if (!Exists(path)) {
        std::printf("making %s (60 minutes, 128 kbit/s)...\n", path.c_str());
        const std::string make = "ffmpeg -nostdin -v error -y -f lavfi -i \"anoisesrc=color=pink:amplitude=0.2:d=3600\" "
                                 "-f lavfi -i \"sine=frequency=330:duration=3600\" -filter_complex "
                                 "\"[0:a][1:a]amerge=inputs=2,pan=stereo|c0=c0+0.3*c1|c1=0.6*c0+c1\" "
                                 "-c:a aac -b:a 128k '" + path + "'";
        if (std::system(make.c_str()) != 0 || !Exists(path)) {
            std::fprintf(stderr, "could not make %s\n", path.c_str());
            return 1;
        }
    }
    init_aac_libav_library();

    const int runs = 3;
    double scanBest = 1e9, fillBest = 1e9, copyBest = 1e9;
    long long frames = 0;
    for (int run = 0; run < runs; ++run) {
        auto start = std::chrono::steady_clock::now();
        OxFindAacGainsBitrate_s* records = nullptr;
        OxMPEG4AudioConfig config{};
        void* handle = find_aac_gains_offsets_background(path.c_str(), &records, &config, &frames, nullptr);
        scanBest = std::min(scanBest, Seconds(start));
        wait_aac_gains_offsets(handle);
        fillBest = std::min(fillBest, Seconds(start));
        close_aac_handle(handle);

        start = std::chrono::steady_clock::now();
        const std::string copy = "ffmpeg -nostdin -v error -i '" + path + "' -c copy -f null -";
        if (std::system(copy.c_str()) != 0) {
            std::fprintf(stderr, "ffmpeg stream copy failed\n");
            return 1;
        }
        copyBest = std::min(copyBest, Seconds(start));
    }
    double load = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = 0;
        std::fclose(f);
    }
    std::printf("file: %s\nframes: %lld\nload average: %.2f\n"
                "scan until usable (best of %d): %.3f s\nscan and fill (best of %d): %.3f s\n"
                "ffmpeg -c copy -f null (best of %d): %.3f s\n"
                "usable / copy: %.2f (goal <= 0.75)\nfilled / copy: %.2f (goal <= 1.25)\n",
                path.c_str(), frames, load, runs, scanBest, runs, fillBest, runs, copyBest, scanBest / copyBest,
                fillBest / copyBest);
    return frames > 0 ? 0 : 1;
}
