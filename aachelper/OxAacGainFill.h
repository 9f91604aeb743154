// The second half of a scan: the full level of every frame whose first look
// read only the first channel's gain.
//
// Reading a stereo frame's level means walking the first channel's spectral
// data to reach the second channel's gain, which is most of a scan's work.
// The scan therefore records positions, sizes and the first channel's gain
// at once, and this fill reads each remaining frame's bytes again by its
// position and walks it in full on worker threads, while the program goes
// on. Each worker runs its own filter chain, set up as the scan's was, so
// the records end up exactly as one sequential walk makes them. The fill
// reads through a duplicate of the scan's descriptor, so it reads the same
// file even when its path changes meanwhile. A demuxer may report positions
// that miss the frame's bytes (a parser's frames in MPEG-TS); a fingerprint
// of each frame tells, and such a file is walked again in full instead,
// through the same descriptor.
#pragma once

#include "OxAacSourceFile.h"
#include "OxBitstreamFilterChain.h"
#include "oxlibavlib.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Where the demuxer found a frame: its byte position (negative when the
// demuxer does not tell) and its timestamp.
struct OxAacFramePosition {
    int64_t pos;
    int64_t dts;
};

class OxAacGainFill {
public:
    OxAacGainFill() = default;
    ~OxAacGainFill();
    OxAacGainFill(const OxAacGainFill&) = delete;
    OxAacGainFill& operator=(const OxAacGainFill&) = delete;

    // Takes a duplicate of the scan's descriptor for the workers and makes
    // their chains; false when that fails (the scan then reads every level
    // itself).
    bool Open(int fd);
    // Binds the workers' chains as the scan binds its own; negative FFmpeg
    // error on failure.
    int Bind(const AVStream* stream, const OxMPEG4AudioConfig& config);
    // A sequential walk of the whole file, read through the descriptor
    // given, with full levels, into the records given; false when it fails
    // or was cancelled.
    using FullWalk = std::function<bool(int fd, std::vector<OxFindAacGainsBitrate_s>&, int (*cancel)(void))>;

    // What the scan keeps of a frame's bytes to find them again.
    static uint32_t Fingerprint(const uint8_t* data, int size);

    // Starts the workers over the records that hold only a first look (any
    // with a known position and a readable gain). The workers never touch
    // the records: their results go into them when Wait returns, so the
    // records may be read meanwhile, and must stay where they are, as must
    // the positions and fingerprints. walk runs when a frame is not where
    // its position says.
    void Start(std::vector<OxFindAacGainsBitrate_s>* records, const std::vector<OxAacFramePosition>* positions,
               const std::vector<uint32_t>* fingerprints, FullWalk walk);
    // Returns once every record is complete (at once when nothing runs).
    // Any thread may wait.
    void Wait();
    // Asks the workers to stop and waits for them; the records keep their
    // first look.
    void Stop();

private:
    // A measured frame's result: kMeasured | flags << 8 | level.
    static constexpr uint16_t kMeasured = 0x8000;

    // Runs the workers, then the full walk when one of them missed a frame.
    void Run(FullWalk walk);
    void Work(size_t first, size_t last, OxBitstreamFilterChain* chain);
    // Waits for the run and lets go of the file; under m_joinMutex.
    void Join();
    // Filters the frame's bytes as the scan does; false when they cannot be read.
    bool Measure(size_t index, OxBitstreamFilterChain* chain, AVPacket* pkt, std::vector<uint8_t>& block,
                 int64_t& blockStart, int16_t* level, uint8_t* flags);
    void Close();

    OxAacSourceFile m_file;
    std::vector<OxBitstreamFilterChain> m_chains;
    std::vector<OxFindAacGainsBitrate_s>* m_pRecords = nullptr;
    const std::vector<OxAacFramePosition>* m_pPositions = nullptr;
    const std::vector<uint32_t>* m_pFingerprints = nullptr;
    std::vector<uint16_t> m_results;
    std::thread m_thread;
    std::mutex m_joinMutex;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_misplaced{false};
};
