// The frame step of the MP3 frame repacker and of the frame scan.
//
// Both walk the frames of a source in order through one decoder state
// (oxtmp3dec_file). oxmp3_read_frame is the input side they share: header,
// CRC field, side information and CRC check, slot size and frame length,
// appending the slot to the main-data ring, locating the frame's main data
// through main_data_begin and stepping over it and over any ancillary bytes.
// oxmp3_scan_frame is the scan's step: the input side, then the frame's
// record and the stream format. The repacker (OxMP3_Repacker) adds to the
// same input side the output pass below, which writes each queued frame with
// its new header and side information and fills its main-data slot in the
// output reservoir layout.
#pragma once

#include "oxs_tmp3dec_file.h"
#include "pvmp3_header.h"

#include <cstdint>

class OxMP3FramesItem;
class OxMP3FrameRepackData;
class OxMP3FrameSizeInfo;
struct OxMP3GainFrameInfo;

// The caller's side of a repacker: the input buffer and what the last frame
// step consumed and found.
struct tPVMP3RepackerExternal
{
    uint8_t* pInputBuffer;
    int32_t inputBufferCurrentLength;  // valid bytes
    int32_t inputBufferUsedLength;     // bytes consumed so far
    int32_t inputBufferMaxLength;
    int16_t num_channels;              // of the last frame
    int16_t version;
    int32_t samplingRate;
    int32_t bitRate;                   // kbit/s
    int32_t crcEnabled;
    int64_t totalNumberOfBitsUsed;
};

// Codes of the frame step.
enum OxMP3FrameStepCode
{
    OxMP3FrameDone = 0,
    OxMP3FrameNotLayer3 = -3,
    OxMP3FrameBadHeader = -6,    // header or side information
    OxMP3FrameForeign = -7,      // a frame of another version, rate or channel layout (scan only)
    OxMP3FrameInputShort = -10   // the input holds less than the frame length
};

// What the input side found in one frame.
struct OxMP3FrameInput
{
    mp3Header header;
    mp3SideInfo sideInfo;
    bool crcMismatch;         // protected, checking on, and the CRC differs
    int32_t slotSize;         // main-data slot bytes
    int32_t bufferedBytes;    // ring bytes from the read position (rounded down) to the end of this slot
    int32_t reservoirSkip;    // negative: main_data_begin reaches before the data the ring holds
    bool dataMissing;         // the frame's main data lies in bytes the stream lost
    bool sideInfoInvalid;     // side information no encoder writes (data past the slot's end, too many values)
    uint32_t mainDataStart;   // ring read position (bits) of the frame's main data
    int32_t mainDataBits;     // sum of the frame's part2_3_length values
};

// Parses the frame at the caller's input position and consumes it. Each
// frame's main data is located where its main_data_begin says, whatever the
// frames before it used: a frame whose data reaches into bytes the stream
// lost (a frame cut out, a stream entered in its middle) is marked as
// missing its data, and so is every later frame whose data begins before
// that frame's slot; the others keep theirs. A frame that fails its CRC, or
// whose side information no encoder writes, moves nothing. With
// realignBufferedBytes of 0 or more (the source's buffered byte count of the
// frame), the ring's read position is first set back to where the source's
// reservoir stood, so that a stream entered in its middle resolves
// main_data_begin as the source did.
int32_t oxmp3_read_frame(tPVMP3RepackerExternal* pExt, oxtmp3dec_file* pVars, OxMP3FrameInput* frame,
                         int32_t realignBufferedBytes = -1);

// The scan's frame step: parses the frame and fills its record
// (item->m_pGainFrameInfo) and, for the first frame after a reset, the
// stream format. A frame whose version, sample rate or channel layout
// differs from the stream format's is refused as foreign
// (OxMP3FrameForeign). crcMismatch, when given, tells whether a protected
// frame failed its CRC.
int32_t oxmp3_scan_frame(tPVMP3RepackerExternal* pExt, oxtmp3dec_file* pVars, const OxMP3FramesItem* item,
                         OxMP3FrameSizeInfo* format, bool* crcMismatch = nullptr);

// Tells the state that the slot of a frame is missing in front of the next
// frame (a frame mpg123 passed over as damaged): data before that frame's
// slot no longer lines up.
void oxmp3_mark_lost_slot(oxtmp3dec_file* pVars);

// The MPEG audio frame (any layer) whose header stands exactly at bytes,
// judged on its own: its length in bytes, or 0 when there is no valid
// header there. plausible tells whether the whole frame lies in the
// available bytes and, for Layer III, its side information is one an
// encoder writes and a protected frame's CRC matches; frames of other
// layers are judged by their header alone. Random bytes with a false sync
// almost never pass.
int32_t oxmp3_frame_at(const uint8_t* bytes, int32_t available, mp3Header* header, bool* plausible);
// Whether two headers are of one stream: version, layer, sample rate and
// channel layout (stereo and joint stereo mix).
bool oxmp3_same_stream(const mp3Header& a, const mp3Header& b);

// Codes of the output pass.
enum OxMP3OutputCode
{
    OxMP3OutputDone = 0,       // a frame was completed and the output ring is empty
    OxMP3OutputNeedInput = -8, // no frame could be completed
    OxMP3OutputQueued = -11    // a frame was completed and output bytes remain
};

// Writes (or, without writer, only feeds into the CRC word) the side
// information of one output frame: the item's new main_data_begin and the
// global gains changed by its gain changes.
int32_t oxmp3_set_side_info(out3Bits* pStream, const mp3SideInfo* si, const mp3Header* info,
                            const OxMP3FramesItem* item, uint32_t* crc);
// Writes header, CRC and side information of the queued frame.
int32_t oxmp3_write_header_side_info(oxtmp3dec_file* pVars, out3Bits* pStream, OxMP3FrameRepackData* data);
// Drops count bytes, and any still to drop, from the front of the output
// ring; what it does not hold yet is dropped as it arrives.
void oxmp3_drop_output(oxtmp3dec_file* pVars, int32_t count);
// Fills the oldest queued frame from the output ring (a verbatim frame
// writes its source bytes and drops its slot's bytes from the ring); the
// codes above, or OxMP3FrameBadHeader when its header cannot be written.
int32_t FillOutputWithRepackDataPtr(oxtmp3dec_file* pVars, out3Bits* pStream);
