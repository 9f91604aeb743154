/*
 * Measures the full level of the records in slices on worker threads and merges the results into
 * the records later. Open, Bind and Start must come in that order, since Start does nothing
 * without an open file and chains. Run splits the records between the chains, Work calls Measure
 * for each frame, and a frame whose fingerprint differs sends Run into one sequential walk.
 * Workers write only to their own entries of m_results, so they need no lock. Wait or Stop then
 * joins the run under m_joinMutex and releases file and chains.
 */
#include "OxAacGainFill.h"

#include "OxAacVolChange.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {
constexpr const char* kFilterList = "aac_adtstoasc,aac_volchange";
// Frames are read in blocks of at least this many bytes.
constexpr int64_t kBlockSize = 1 << 20;
// Workers; CI machines may have two cores.
constexpr unsigned kMaxWorkers = 4;

struct PacketDeleter {
    // av_packet_free takes the address of a pointer and nulls it; the by-value parameter gives it
    // a local copy to null.
    void operator()(AVPacket* pkt) const { av_packet_free(&pkt); }
};

unsigned Workers()
{
    // hardware_concurrency may return 0 when the count is not known, and the clamp turns that into
    // one worker.
    return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxWorkers);
}

// The full walk's cancel test reads the stop flag of the fill it runs for.
thread_local const std::atomic<bool>* t_stop = nullptr;
int StopRequested()
{
    return t_stop && *t_stop ? 1 : 0;
}
} // namespace

uint32_t OxAacGainFill::Fingerprint(const uint8_t* data, int size)
{
    // The size, and the bytes at both ends (an ADTS header alone is alike
    // in every frame).
    uint32_t hash = 2166136261u ^ static_cast<uint32_t>(size);
    const int ends = std::min(size, 8);
    for (int i = 0; i < ends; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    // Starting at the later of the two bounds hashes no byte twice: a 12-byte frame adds bytes 0
    // to 7, then 8 to 11, and a 5-byte frame has nothing left here.
    for (int i = std::max(ends, size - 8); i < size; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    return hash;
}

OxAacGainFill::~OxAacGainFill()
{
    // The thread must be joined before the members go, as destroying a joinable std::thread ends
    // the program.
    Stop();
}

bool OxAacGainFill::Open(int fd)
{
    Stop();
    if (m_file.Open(nullptr, fd) < 0)
        return false;
    for (unsigned i = 0; i < Workers(); ++i) {
        m_chains.push_back(OxBitstreamFilterChain::AllocBitstreamFilters(kFilterList));
        if (m_chains.back().Filters().empty()) {
            Close();
            return false;
        }
    }
    return true;
}

void OxAacGainFill::Close()
{
    m_chains.clear();
    m_file.Close();
}

int OxAacGainFill::Bind(const AVStream* stream, const OxMPEG4AudioConfig& config)
{
    for (OxBitstreamFilterChain& chain : m_chains) {
        const int ret = chain.Bind(stream, config);
        if (ret < 0)
            return ret;
    }
    return 0;
}

void OxAacGainFill::Start(std::vector<OxFindAacGainsBitrate_s>* records,
                          const std::vector<OxAacFramePosition>* positions, const std::vector<uint32_t>* fingerprints,
                          FullWalk walk)
{
    // Returning early below leaves m_pRecords null, so a later Wait finds nothing to merge.
    std::lock_guard<std::mutex> lock(m_joinMutex);
    if (!m_file.IsOpen() || m_chains.empty() || records->empty())
        return;
    m_pRecords = records;
    m_pPositions = positions;
    m_pFingerprints = fingerprints;
    m_stop = false;
    m_misplaced = false;
    m_results.assign(records->size(), 0);
    m_thread = std::thread(&OxAacGainFill::Run, this, std::move(walk));
}

void OxAacGainFill::Run(FullWalk walk)
{
    const size_t count = m_results.size();
    const size_t workers = std::min(m_chains.size(), count);
    std::vector<std::thread> threads;
    // Adjoining slices cover every record once: 10 records over 4 workers give 0-2, 2-5, 5-7 and
    // 7-10, upper bounds excluded. This thread takes the first slice itself.
    for (size_t w = 1; w < workers; ++w)
        threads.emplace_back(&OxAacGainFill::Work, this, count * w / workers, count * (w + 1) / workers,
                             &m_chains[w]);
    Work(0, count / workers, &m_chains[0]);
    for (std::thread& t : threads)
        t.join();
    if (!m_misplaced || m_stop)
        return;
    std::vector<OxFindAacGainsBitrate_s> full;
    t_stop = &m_stop;
    const bool walked = walk(m_file.Fd(), full, StopRequested);
    t_stop = nullptr;
    const std::vector<OxFindAacGainsBitrate_s>& records = *m_pRecords;
    // The walk replaces the workers' results only when it found the same frames, by count and by
    // every end offset; otherwise their results stand.
    if (!walked || full.size() != count)
        return;
    for (size_t i = 0; i < count; ++i) {
        if (full[i].end_offset != records[i].end_offset)
            return;
    }
    for (size_t i = 0; i < count; ++i)
        m_results[i] = static_cast<uint16_t>(kMeasured | (full[i].flags & OX_AAC_FRAME_GAIN_UNKNOWN) << 8
                                             | full[i].global_gain);
}

void OxAacGainFill::Join()
{
    if (m_thread.joinable())
        m_thread.join();
    // Workers use the chains and the descriptor until they are joined, so closing has to come
    // after.
    Close();
}

void OxAacGainFill::Wait()
{
    std::lock_guard<std::mutex> lock(m_joinMutex);
    Join();
    // With several waiters the first one merges and clears the pointer; the others get the mutex
    // later and leave here.
    if (!m_pRecords)
        return;
    std::vector<OxFindAacGainsBitrate_s>& records = *m_pRecords;
    for (size_t i = 0; i < m_results.size(); ++i) {
        // An entry still 0 was skipped or never reached, and its record keeps the first look.
        if (m_results[i] & kMeasured) {
            records[i].global_gain = static_cast<uint8_t>(m_results[i] & 0xff);
            records[i].flags |= static_cast<uint8_t>((m_results[i] >> 8) & 0x7f);
        }
    }
    m_pRecords = nullptr;
    m_results = std::vector<uint16_t>();
}

void OxAacGainFill::Stop()
{
    // Set before the mutex is taken, because a Wait in progress holds it while joining; the flag
    // lets that join end early.
    m_stop = true;
    std::lock_guard<std::mutex> lock(m_joinMutex);
    Join();
    m_pRecords = nullptr;
    m_results = std::vector<uint16_t>();
}

void OxAacGainFill::Work(size_t first, size_t last, OxBitstreamFilterChain* chain)
{
    std::unique_ptr<AVPacket, PacketDeleter> pkt(av_packet_alloc());
    std::vector<uint8_t> block;
    int64_t blockStart = -1;
    const std::vector<OxFindAacGainsBitrate_s>& records = *m_pRecords;
    int16_t level = 0;
    uint8_t flags = 0;
    // The scan's chain had passed the first frame before any other; a
    // chain that starts further on does the same, so that the ADTS step
    // treats the frames alike.
    if (first > 0)
        Measure(0, chain, pkt.get(), block, blockStart, &level, &flags);
    for (size_t i = first; i < last && !m_stop; ++i) {
        if ((records[i].flags & OX_AAC_FRAME_GAIN_UNKNOWN) || (*m_pPositions)[i].pos < 0)
            continue;
        flags = 0;
        // Bytes that can no longer be read leave a frame that is copied as it is.
        if (!Measure(i, chain, pkt.get(), block, blockStart, &level, &flags)) {
            level = 0;
            flags = OX_AAC_FRAME_GAIN_UNKNOWN;
        }
        m_results[i] = static_cast<uint16_t>(kMeasured | (flags & 0x7f) << 8 | (level & 0xff));
    }
}

bool OxAacGainFill::Measure(size_t index, OxBitstreamFilterChain* chain, AVPacket* pkt, std::vector<uint8_t>& block,
                            int64_t& blockStart, int16_t* level, uint8_t* flags)
{
    const std::vector<OxFindAacGainsBitrate_s>& records = *m_pRecords;
    const int64_t pos = (*m_pPositions)[index].pos;
    // end_offset is a running total of frame sizes: ends of 400 and 750 make the second frame 350
    // bytes long.
    const int64_t size = records[index].end_offset - (index > 0 ? records[index - 1].end_offset : 0);
    if (pos < 0 || size <= 0 || size > INT32_MAX)
        return false;
    // A frame must lie wholly inside the block. With a block of 1048576 bytes from 0, a frame of
    // 300 bytes at 1048400 ends past it, so a new block is read from 1048400.
    if (blockStart < 0 || pos < blockStart || pos + size > blockStart + static_cast<int64_t>(block.size())) {
        block.resize(static_cast<size_t>(std::max(kBlockSize, size)));
        const int64_t got = OxAacSourceFile::ReadAt(m_file.Fd(), pos, block.data(), block.size());
        // Near the end of the file a short read is normal and only has to cover this frame. On
        // failure -1 marks the block's contents as unusable for the next call.
        if (got < size) {
            blockStart = -1;
            return false;
        }
        block.resize(static_cast<size_t>(got));
        blockStart = pos;
    }
    av_packet_unref(pkt);
    if (av_new_packet(pkt, static_cast<int>(size)) < 0)
        return false;
    std::memcpy(pkt->data, block.data() + (pos - blockStart), static_cast<size_t>(size));
    if (Fingerprint(pkt->data, pkt->size) != (*m_pFingerprints)[index]) {
        m_misplaced = true;
        return false;
    }
    // As the scan does it.
    *level = 0;
    for (const auto& filter : chain->Filters()) {
        set_vol_initial(1, filter.get());
        const int ret = filter->Filter(pkt);
        const bool gainStep = get_vol_initial(level, filter.get()) == 0;
        // The step for which get_vol_initial returns 0 may fail and only leaves the gain unknown;
        // a failure in another step gives up the frame.
        if (ret < 0 && !gainStep)
            return false;
        if (ret < 0) {
            *flags |= OX_AAC_FRAME_GAIN_UNKNOWN;
            *level = 0;
        }
    }
    av_packet_unref(pkt);
    return true;
}
