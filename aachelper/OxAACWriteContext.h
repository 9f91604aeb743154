// The library's one handle: a scanned AAC input (demuxer, decoder, per-frame
// records) and/or a writer (muxer into a file or into memory). A writer reads
// frames from a source handle, which may be itself; a writer without an input
// writes silent frames or frames its caller encoded.
//
// Positions: the scan records every frame's byte position and timestamp, and
// a writer seeks its source near a window's first frame and then reads until
// the packet matches that record, so encoder priming (edit lists) or a
// leading ID3v2 tag never shift a window. ADTS frames the scan finds itself
// (OxAdtsFrameReader), and a writer reads them where the scan found them.
#pragma once

#include "OxAacGainFill.h"
#include "OxAacSourceFile.h"
#include "OxAdtsFrameReader.h"
#include "OxBitstreamFilterChain.h"
#include "oxlibavlib.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <memory>
#include <string>
#include <vector>

class OxAACWriteContext {
public:
    OxAACWriteContext();
    ~OxAACWriteContext();
    OxAACWriteContext(const OxAACWriteContext&) = delete;
    OxAACWriteContext& operator=(const OxAACWriteContext&) = delete;

    static int InitLibrary();

    // Scans the file's AAC frames; the frame count, or 0 / a negative FFmpeg
    // error when the file cannot be used. With background, a stereo file's
    // records get their full levels on worker threads after the return
    // (WaitForGains); without, the scan walks every frame itself. With fd,
    // the file is read through a duplicate of that descriptor, and path
    // only names it.
    long long FindGainsOffsets(const char* path, OxFindAacGainsBitrate_s** records, OxMPEG4AudioConfig* config,
                               int (*cancel)(void), bool background = true, int fd = -1);
    // Returns once the records of the last scan are complete; any thread.
    void WaitForGains();
    // The damaged places the last scan passed over, in file order.
    const std::vector<OxAacDamagedPlace_s>& DamagedPlaces() const { return m_damagedPlaces; }
    static void FreeGainsOffsets(OxFindAacGainsBitrate_s* records);

    // Opens the output when needed and positions on the window.
    bool InitAppendAACFileFragments(OxAACWriteContext* source, const char* path, long long start, long long count,
                                    int raw, OxMPEG4AudioConfig* config);
    // The next frame of the window; in raw mode a frame larger than outSize
    // is kept (OXLIBAV_BUFFER_TOO_SMALL) and handed out by the next call.
    int WriteNextFrame(int gainChange, int makeSilent, unsigned char* out, int outSize, int* outLength);
    int WriteFrame(const unsigned char* frame, int length, unsigned char* out, int outSize, int* outLength);
    // Finishes the output; 0, or -1 when the trailer or the final writes
    // failed (the output is closed either way).
    int CloseWriteContext();
    // 1 when the scanned file was written since the scan opened it (a
    // writer reading it then fails), 0 when not, -1 when there is none.
    int SourceChanged() const;

private:
    using FramePosition = OxAacFramePosition;

    // Opens the demuxer over the source file, which it opens first when it
    // is not open yet (by path, or as a duplicate of fd).
    int input_aac_open(const char* path, int fd = -1);
    // Closes the demuxer; the source file stays open.
    void CloseInput();
    // Parses the stream's config (object type 0 when there is none).
    void ReadInputConfig(const AVPacket* first);
    void get_compare_type(OxMPEG4AudioConfig* config) const;
    bool IsAdtsInput() const;

    int output_aac_open(const std::string& path);
    void CloseOutput();
    bool CreateCustomIo();
    int WriteOutputPacket(AVPacket* pkt);
    // Writes one frame at the running timestamp and hands memory output to the
    // caller; 1, or -1 when the muxer refused it.
    int WriteCountedPacket(AVPacket* pkt, unsigned char* out, int outSize, int* outLength);
    void CopyOutMemory(unsigned char* out, int outSize, int* outLength);
    // Hands the kept raw frame to the caller when it fits.
    int DeliverRaw(unsigned char* out, int outSize, int* outLength);
    int FrameSamples() const;

    // Source side.
    int ReadSourcePacket(AVPacket* pkt);
    // Whether the packet is the scan's frame at index (always, without scan).
    bool IsRecordedFrame(const AVPacket* pkt, long long index) const;
    // Counts bytes a writer read from this source; false when the source
    // was found written over since its scan.
    bool ReadUnchanged(int bytes);
    // Whether the scan could not read the gain of frame index.
    bool GainUnknown(long long index) const;
    bool SeekToFrame(long long start);
    bool SeekTo(const FramePosition& position);
    bool ReadUntil(const FramePosition& target);

    static int aac_context_write_packet(void* opaque, uint8_t* buf, int size);
    static int64_t aac_context_seek(void* opaque, int64_t offset, int whence);

    AVFormatContext* m_pMuxer = nullptr;
    int64_t m_runningTimestamp = 0;
    bool m_headerWritten = false;
    long long m_windowStart = 0;
    long long m_windowCount = 0;
    long long m_position = 0;
    OxAacSourceFile m_source;
    AVIOContext* m_pInputIo = nullptr; // the demuxer's reads of m_source
    int64_t m_uncheckedBytesLeft = 0; // read by writers before the next check of m_source
    std::unique_ptr<OxAdtsFrameReader> m_pAdts; // ADTS input's frames, read from m_source
    long long m_nextAdtsFrame = 0;
    AVFormatContext* m_pDemuxer = nullptr;
    AVStream* m_pInputStream = nullptr;
    int m_inputStreamIndex = -1;
    std::string m_inputPath;
    std::string m_outputPath;
    AVIOContext* m_pCustomIo = nullptr;
    std::vector<uint8_t> m_memory;
    int m_memoryUsed = 0;
    AVStream* m_pOutputStream = nullptr;
    OxBitstreamFilterChain m_chain;
    bool m_raw = false;
    OxMPEG4AudioConfig* m_pConfig = nullptr;
    std::vector<OxFindAacGainsBitrate_s> m_records;
    std::vector<OxAacDamagedPlace_s> m_damagedPlaces;
    OxAACWriteContext* m_pSource = nullptr;

    AVCodecContext* m_pDecoder = nullptr;
    OxMPEG4AudioConfig m_inputConfig{};
    std::vector<FramePosition> m_positions;
    std::vector<uint32_t> m_fingerprints; // while a fill runs
    AVPacket* m_pPending = nullptr; // the source packet a seek stopped on
    AVPacket* m_pUndelivered = nullptr; // a finished raw frame the caller's buffer could not take
    OxAacGainFill m_fill;
};
