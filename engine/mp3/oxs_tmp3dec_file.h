// oxtmp3dec_file: the decoder state of the frame repacker.
//
// The frame scan and the repacker parse frames through the same state: the
// main-data ring that the frames' slots are appended to and from which each
// frame's main data is located through main_data_begin (the bit reservoir),
// and the reader over the caller's input buffer. The ring's write index
// counts the bytes appended since the last reset; it and the read position
// are moved back together by the ring size whenever the read position passes
// the ring's end, so neither grows without bound. The repacker's output side
// keeps a second ring with the main data of the frames waiting in a queue
// until their output slots can be filled. Frames that go out as their
// source bytes (verbatim) write their whole output slot themselves: the
// output stream bytes they cover are dropped from the ring, or, when they
// have not arrived yet, as they arrive.
#pragma once

#include "OxMP3FrameRepackData.h"
#include "oxmp3_getbits.h"

#include <cstdint>

struct oxtmp3dec_file
{
    int32_t num_channels;
    int32_t frame_length;               // current frame in bytes, padding included
    tmp3Bits mainDataStream;            // input main-data ring: offset writes, usedBits reads
    uint32_t mainDataValidFrom;         // ring bytes before this no longer line up with later frames
    uint8_t mainDataBuffer[kMp3RingSize];
    tmp3Bits inputStream;               // over the caller's input buffer
    bool first_frame;                   // set by a reset, cleared after each frame

    // Output side, used by the repacker only.
    tmp3Bits outputStream;              // output main-data ring: offset writes, usedBits reads
    uint8_t outputBuffer[kMp3RingSize];
    bool force_joint_stereo;            // stereo frames go out as joint stereo
    bool end_of_input;                  // missing main-data bytes are written as 0
    int32_t outputDiscard;              // output-ring bytes still to drop: verbatim frames wrote them
    mp3SideInfo silentSideInfo;         // side information of silenced frames
    // A frame waits until the main data of the frames after it has filled
    // its slot. Their main data begins at most 511 bytes (main_data_begin's
    // 9 bits in MPEG-1, 8 in MPEG-2) before their own slots, and a slot
    // holds at least one byte (MPEG-2 at 24 kHz, 8 kbit/s, stereo with CRC):
    // so at most 511 frames wait, and one more slot takes the next frame.
    static constexpr int kQueueSize = 512;
    OxMP3FrameRepackData queue[kQueueSize];
    OxMP3FrameRepackData scratch;       // pre-frames: parsed, never output
    int32_t outputIndex;
    int32_t inputIndex;
};

// Empties both rings and the input reader and marks the next frame as the
// first after a reset; the output queue and the bytes still to drop from the
// output ring are not touched.
void oxtmp3dec_reset(oxtmp3dec_file* pVars);
// Frees every queue slot; nothing is left to drop from the output ring.
void oxtmp3dec_reset_queue(oxtmp3dec_file* pVars);
