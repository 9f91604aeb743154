// Times the helper library's frame scan of a long m4a against ffmpeg's
// stream copy of the same file (`ffmpeg -i FILE -c copy -f null -`) and
// prints the ratio. The goal is a scan within 2x the stream copy.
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
    double scanBest = 1e9, copyBest = 1e9;
    long long frames = 0;
    for (int run = 0; run < runs; ++run) {
        auto start = std::chrono::steady_clock::now();
        OxFindAacGainsBitrate_s* records = nullptr;
        OxMPEG4AudioConfig config{};
        void* handle = find_aac_gains_offsets(path.c_str(), &records, &config, &frames);
        scanBest = std::min(scanBest, Seconds(start));
        close_aac_handle(handle);

        start = std::chrono::steady_clock::now();
        const std::string copy = "ffmpeg -nostdin -v error -i '" + path + "' -c copy -f null -";
        if (std::system(copy.c_str()) != 0) {
            std::fprintf(stderr, "ffmpeg stream copy failed\n");
            return 1;
        }
        copyBest = std::min(copyBest, Seconds(start));
    }
    std::printf("file: %s\nframes: %lld\nscan (best of %d): %.3f s\nffmpeg -c copy -f null (best of %d): %.3f s\n"
                "ratio scan / copy: %.2f (goal <= 2.00)\n",
                path.c_str(), frames, runs, scanBest, runs, copyBest, scanBest / copyBest);
    return frames > 0 ? 0 : 1;
}
