// OxMP3_Repacker: turns the frames of an edit list back into a valid MP3
// stream without decoding audio.
//
// Each input frame is parsed (header, CRC, side information), its main data
// is taken out of the source's bit reservoir, and its output frame is
// written with the bitrate_index and main_data_begin the output sizing chose,
// a recomputed CRC, changed global gains and a main-data slot in the output
// reservoir's layout. A frame waits in a queue until the main data of the
// frames after it (which its slot lends them) has arrived; the queue holds
// as many frames as the deepest bit reservoir spans.
//
// Protocol: after a call that answers OxMP3OutputQueued the caller calls
// FillL instead of giving a new frame, until the answer changes; so the
// output ring is empty whenever a new frame arrives and the reset at each
// fragment start loses no output byte. At the end of the list the caller
// calls FlushRepacker until it reports no completed frame.
#pragma once

#include "oxmp3_framerepacker.h"

#include <memory>

class OxMP3_Repacker
{
public:
    static OxMP3_Repacker* NewL();

    // Initialises the decoder state; the caller supplies the input buffer.
    int32_t StartL(tPVMP3RepackerExternal* pExt, bool ownInputBuffer, bool extraBuffer, bool checkCrc);
    // The frame step for the frame at the caller's input position: 0 a frame
    // was completed and no output waits, -11 completed with output waiting,
    // -8 none completed yet, -6/-3/-10 unreadable, not Layer III, short input.
    int32_t ExecuteL(tPVMP3RepackerExternal* pExt, out3Bits* pStream, OxMP3FramesItem& item,
                     OxMP3FrameSizeInfo* format);
    // Appends the main-data slot of a frame that is not parsed (a verbatim
    // frame, whose records tell all the stream needs) to the input ring, as
    // the frame step does; returns the ring's byte index at which the
    // frame's main data begins, mainDataBegin bytes before the slot.
    uint32_t AppendSlotL(const uint8_t* slot, int32_t size, int32_t mainDataBegin);
    // Queues a verbatim frame (its source bytes, frame and length) behind
    // frames that wait; its main data, from mainDataStart in the input ring,
    // and its stuffing go to the output ring for the frames before it. The
    // codes of ExecuteL.
    int32_t ExecuteVerbatimL(out3Bits* pStream, OxMP3FramesItem& item, const uint8_t* frame, int32_t length,
                             uint32_t mainDataStart);
    // Accounts for a verbatim frame written by the caller while nothing
    // waits: the output bytes its slot covers are not taken from the ring.
    void SkipVerbatimL(OxMP3FramesItem& item);
    // Whether frames wait in the queue for their output.
    bool HasQueuedFrames() const;
    // The output pass alone.
    int32_t FillL(tPVMP3RepackerExternal* pExt, out3Bits* pStream, OxMP3FramesItem& item);
    // At the end of the list; true when a frame was completed.
    bool FlushRepacker(out3Bits* pStream);
    // Empties the rings at a fragment start; the queue stays.
    void ResetDecoderL();
    void StopL();
    void TerminateDecoderL();
    void SetForceJointStereo(bool force);
    // Generated silent frames carry the copyright, original and emphasis
    // bits of this header (0 until it is set).
    void SetSilentHeaderBits(const mp3Header& source);

private:
    OxMP3_Repacker() = default;

    std::unique_ptr<oxtmp3dec_file> m_pVars;
    mp3Header m_silentHeaderBits = {};
};

// bitrate_index of generated silent frames.
int silent_bitrate_index(OxMP3FrameSizeInfo* format);
