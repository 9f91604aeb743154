// The frames of an ADTS file, found by the library itself.
//
// FFmpeg's ADTS demuxer syncs on the first header it meets in damaged data
// and trusts the length written there, so a false header in junk passes
// for a frame and swallows the real frames behind it. Here a frame counts
// only where what follows it fits. Right behind the last frame, a tag or at
// the start of the file, that is the next header of the stream, unless
// headers of the stream begin inside the frame (a false length over real
// frames, or junk made of headers); or else the frame's own syntax ending
// exactly at its length. Behind damage it is the frame's syntax, once one
// of the stream's first frames has shown that the syntax reads; otherwise
// the headers of several more frames behind it. A frame that reaches past
// the end of the file is none. A tag is passed over only when what follows
// it fits too. A header of another format starts a new stream only when
// several frames of that format follow one another, the first of them
// whole. The bytes passed over are damaged data, also behind the last
// frame, unless they begin with a tag.
#pragma once

#include "OxAdtsHeader.h"

extern "C" {
#include <libavcodec/packet.h>
}

#include <cstddef>
#include <cstdint>
#include <vector>

class OxAdtsFrameReader {
public:
    // Reads through the descriptor, which stays the caller's.
    explicit OxAdtsFrameReader(int fd);

    struct Frame {
        int64_t pos;
        int size; // the header included
        // Damaged bytes passed over in front of it; at the end of the file,
        // those behind the last frame.
        int64_t skipped;
    };
    enum Result { kFrame, kEnd, kNewFormat };

    // The next frame from where the last one ended: kEnd at the end of the
    // file, kNewFormat where a stream of another format begins.
    Result Next(Frame* frame);
    // The bytes of the frame at pos into pkt; false when they cannot be read.
    bool Read(int64_t pos, int size, AVPacket* pkt);

private:
    // The bytes from offset on: how many of at most length the file holds
    // there (length no more than the buffer).
    size_t Load(int64_t offset, size_t length, const uint8_t** bytes);
    // A header at pos, of the format unless that is 0.
    bool HeaderAt(int64_t pos, uint32_t format, OxAdtsHeader* header);
    bool IsFrame(int64_t pos, const OxAdtsHeader& header, bool expected);
    // Whether count frames of the format follow one another from pos on,
    // each whole, and behind the last the next header of the format, a tag
    // or the end of the file; a stream that ends sooner holds on.
    bool Follow(int64_t pos, uint32_t format, int count);
    // Whether the raw frame behind the header at pos ends exactly where
    // its length says, with the channels its header names.
    bool IsWhole(int64_t pos, const OxAdtsHeader& header);
    // Whether a header of the format begins inside (pos, end).
    bool HoldsHeaders(int64_t pos, int64_t end, uint32_t format);
    // The length of the ID3v2 tag at pos when what follows it fits; 0 when
    // there is none.
    int64_t TagLength(int64_t pos);
    // Whether a tag that TagLength takes, or the magic of another, is at pos.
    bool IsTag(int64_t pos);
    // The length an ID3v2 header at pos gives; 0 when there is none.
    int64_t Id3v2Length(int64_t pos);

    int m_fd;
    int64_t m_fileSize = 0;
    std::vector<uint8_t> m_buffer;
    int64_t m_bufferStart = 0;
    size_t m_bufferSize = 0;
    uint32_t m_format = 0; // the stream's fixed header bits; 0 before the first frame
    // Whether one of the stream's first frames was whole, and how many were looked at.
    bool m_syntaxReads = false;
    int m_syntaxChecks = 0;
    int64_t m_next = 0;    // where the last frame ended
};
