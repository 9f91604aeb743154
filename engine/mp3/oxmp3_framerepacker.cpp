/*
 * Reads source frames into the input ring and writes queued frames out of the output ring.
 * oxmp3_read_frame parses one frame, appends its slot to the input ring and finds where its main
 * data begins; the scan turns that result into the frame's record, and the repacker uses it to
 * move the data on. FillOutputWithRepackDataPtr then writes the oldest queued frame, at most one a
 * call, and can stop in the middle of a slot and go on later. Ring positions grow past the ring
 * size and are moved back by it, so positions that belong together must move together.
 */
#include "oxmp3_framerepacker.h"

#include "OxAssert.h"
#include "OxMP3FrameSizeInfo.h"
#include "OxMP3FramesItem.h"
#include "OxMP3GainChangeInfo.h"
#include "OxMP3GainFrameInfo.h"
#include "OxMP3RepackInfo.h"
#include "oxmp3_encode_header.h"
#include "oxmp3_get_main_data_size.h"
#include "pvmp3_decode_header.h"
#include "pvmp3_get_side_info.h"
#include "pvmp3_tables.h"

#include <algorithm>
#include <cstring>

namespace {

// MPEG-1 (version index 0) has two granules in a Layer III frame, the lower sample rates one.
int32_t granuleCount(const mp3Header& header)
{
    return header.version_x == 0 ? 2 : 1;
}

int32_t channelCount(const mp3Header& header)
{
    return header.mode == 3 ? 1 : 2;
}

// Stereo and joint stereo frames mix freely within a stream; dual channel
// and single channel only with their own kind.
int32_t channelLayout(int32_t mode)
{
    return mode == 1 ? 0 : mode;
}

// Bit rate, padding, protection and the mode extension may change from frame to frame and are not
// compared.
bool belongsToStream(const mp3Header& header, const OxMP3FrameSizeInfo& format)
{
    return header.version_x == format.m_version && header.sampling_frequency == format.m_samplingIndex
        && channelLayout(header.mode) == channelLayout(format.m_mode);
}

// kbit/s by bitrate_index of Layer I (MPEG-1, then MPEG-2, which MPEG-2.5
// shares) and of MPEG-1 Layer II; Layer II of MPEG-2 has the Layer III
// values.
const int16_t kLayer1Bitrate[2][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
};
// Like the table above it has no entry for index 15, so the header must have passed the decoder
// first.
const int16_t kLayer2Bitrate[15] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};

// Frame length in bytes of a valid header of any layer.
int32_t anyLayerFrameLength(const mp3Header& header)
{
    const int32_t rate = mp3_s_freq[header.version_x][header.sampling_frequency];
    const int32_t row = header.version_x == 0 ? 0 : 1;
    switch (header.layer_description) {
    case 1:
        return (12000 * kLayer1Bitrate[row][header.bitrate_index] / rate + header.padding) * 4;
    case 2: {
        const int32_t kbps = row == 0 ? kLayer2Bitrate[header.bitrate_index] : mp3_bitrate[1][header.bitrate_index];
        // Layer II at 192 kbit/s and 44100 Hz: 27648000 / 44100 gives 626 bytes, 627 with padding.
        return 144000 * kbps / rate + header.padding;
    }
    default:
        return oxmp3_frame_length(header.version_x, header.sampling_frequency, header.bitrate_index,
                                  header.padding);
    }
}

} // namespace

namespace {

// The frame step's code for the header at bytes against the stream format:
// done when it belongs to the stream.
int32_t headerCode(const uint8_t* bytes, int32_t length, const OxMP3FrameSizeInfo& format)
{
    if (length < 4)
        return OxMP3FrameInputShort;
    tmp3Bits in = {const_cast<uint8_t*>(bytes), 0, 4, 0};
    mp3Header header;
    uint32_t crc = 0;
    // The decoder can pass over bytes in front of a sync word; more than 32 used bits mean the
    // header was not at the first byte.
    if (pvmp3_decode_header(&in, &header, &crc) != NO_DECODING_ERROR || in.usedBits != 32)
        return OxMP3FrameBadHeader;
    if (header.layer_description != 3)
        return OxMP3FrameNotLayer3;
    return belongsToStream(header, format) ? OxMP3FrameDone : OxMP3FrameForeign;
}

// What decoders refuse: more than 576 values, Huffman tables 4 and 14
// (not defined), a window switch to the long block type, regions past the
// scale-factor bands.
bool granuleValid(const granuleInfo& gr)
{
    // big_values counts pairs, so 288 is the full 576 values of a granule.
    if (gr.big_values > 288)
        return false;
    // A granule with window switching carries only two table numbers; the third is not part of its
    // side information.
    const int32_t regions = gr.window_switching_flag ? 2 : 3;
    // Without big values no table is used, so its number does not matter.
    for (int32_t r = 0; r < regions; ++r)
        if (gr.big_values > 0 && (gr.table_select[r] == 4 || gr.table_select[r] == 14))
            return false;
    if (gr.window_switching_flag)
        return gr.block_type != 0;
    // Each count is stored less one. Counts 13 and 7 make 22 bands and pass; 15 and 7 make 24 and
    // are refused.
    return gr.region0_count + gr.region1_count + 2 <= 22;
}

} // namespace

// Everything in the ring so far counts as lost: a later frame whose main data begins before this
// point is reported with dataMissing.
void oxmp3_mark_lost_slot(oxtmp3dec_file* pVars)
{
    pVars->mainDataValidFrom = pVars->mainDataStream.offset;
}

// Checks one place in a byte buffer without touching any decoder state. Returns 0 where no header
// stands, else the frame length, even for a frame that fails the checks; plausible is set only
// when they all pass.
int32_t oxmp3_frame_at(const uint8_t* bytes, int32_t available, mp3Header* header, bool* plausible)
{
    *plausible = false;
    if (available < 4)
        return 0;
    tmp3Bits in = {const_cast<uint8_t*>(bytes), 0, available, 0};
    uint32_t crc = 0;
    if (pvmp3_decode_header(&in, header, &crc) != NO_DECODING_ERROR || in.usedBits != 32
        || header->layer_description > 3)
        return 0;
    const int32_t length = anyLayerFrameLength(*header);
    // A frame cut off by the end of the buffer cannot be checked, so plausible stays false and the
    // caller learns from the length how many bytes are needed.
    if (length > available)
        return length;
    if (header->layer_description != 3) {
        *plausible = true;
        return length;
    }
    // The CRC word lies between header and side information, so it has to be taken before the side
    // information is read.
    const uint32_t crcField = header->error_protection ? getNbits(&in, 16) : 0;
    mp3SideInfo sideInfo;
    if (pvmp3_get_side_info(&in, &sideInfo, header, &crc) != NO_DECODING_ERROR)
        return length;
    if (header->error_protection && crc != crcField)
        return length;
    // Main data may use the bytes main_data_begin reaches back over plus the frame's own slot.
    // With 100 and 381 bytes the limit is 3848 bits.
    int32_t bits = 0;
    for (int32_t gr = 0; gr < granuleCount(*header); ++gr)
        for (int32_t ch = 0; ch < channelCount(*header); ++ch) {
            if (!granuleValid(sideInfo.ch[ch].gran[gr]))
                return length;
            bits += sideInfo.ch[ch].gran[gr].part2_3_length;
        }
    *plausible = bits <= (sideInfo.main_data_begin + oxmp3_main_data_size(header)) * 8;
    return length;
}

// Compares two headers including the layer, unlike belongsToStream, which is reached only with
// Layer III.
bool oxmp3_same_stream(const mp3Header& a, const mp3Header& b)
{
    return a.version_x == b.version_x && a.layer_description == b.layer_description
        && a.sampling_frequency == b.sampling_frequency && channelLayout(a.mode) == channelLayout(b.mode);
}

// Each failing return comes before the slot is appended, so after an error the ring and the
// caller's input position are as before and the call can be repeated with more input.
int32_t oxmp3_read_frame(tPVMP3RepackerExternal* pExt, oxtmp3dec_file* pVars, OxMP3FrameInput* frame,
                         int32_t realignBufferedBytes)
{
    const int32_t available = pExt->inputBufferCurrentLength - pExt->inputBufferUsedLength;
    tmp3Bits* in = &pVars->inputStream;
    *in = tmp3Bits{pExt->pInputBuffer + pExt->inputBufferUsedLength, 0, available, 0};

    mp3Header& header = frame->header;
    uint32_t crc = 0;
    if (pvmp3_decode_header(in, &header, &crc) != NO_DECODING_ERROR)
        return OxMP3FrameBadHeader;
    if (header.layer_description != 3)
        return OxMP3FrameNotLayer3;

    // The header decoder needs only four bytes; everything read after it lies
    // inside the frame, so the whole frame must be in the input first.
    const int32_t frameStart = static_cast<int32_t>(in->usedBits >> 3) - 4;
    frame->slotSize = oxmp3_get_main_data_size(&header, pVars);
    const int32_t frameEnd = frameStart + pVars->frame_length;
    if (frameEnd > available)
        return OxMP3FrameInputShort;

    uint32_t crcField = 0;
    if (header.error_protection)
        crcField = getNbits(in, 16);
    if (pvmp3_get_side_info(in, &frame->sideInfo, &header, &crc) != NO_DECODING_ERROR)
        return OxMP3FrameBadHeader;
    // A mismatch counts only when StartL was asked to check; otherwise the frame is used as it is.
    frame->crcMismatch = header.error_protection && pExt->crcEnabled && crc != crcField;
    pVars->num_channels = channelCount(header);

    // The slot is the rest of the frame behind the side information.
    tmp3Bits* ring = &pVars->mainDataStream;
    // Where this slot begins in the ring. Each shift of the ring positions below has to be applied
    // to it too.
    uint32_t appendedBefore = ring->offset;
    fillMainDataBuf(ring, in->pBuffer + frameEnd - frame->slotSize, frame->slotSize);
    if (realignBufferedBytes >= 0) {
        // Both indices move by the ring size together where needed, so the
        // read position never falls below 0.
        if (ring->offset < static_cast<uint32_t>(realignBufferedBytes)) {
            ring->offset += kMp3RingSize;
            appendedBefore += kMp3RingSize;
            pVars->mainDataValidFrom += kMp3RingSize;
        }
        // Places the read position so that this many bytes lie between it and the end of the slot
        // just appended.
        ring->usedBits = (ring->offset - static_cast<uint32_t>(realignBufferedBytes)) * 8;
    }
    // Taken before the rounding below, so a partly used byte still counts. It is the same measure
    // that realignBufferedBytes takes, which lets a scanned value be given back later.
    frame->bufferedBytes = static_cast<int32_t>(ring->offset - (ring->usedBits >> 3));

    // Main data begins on a byte boundary, while the data before may have ended inside a byte.
    ring->usedBits = (ring->usedBits + 7) & ~7u;
    if (ring->usedBits >= kMp3RingSize * 8) {
        ring->usedBits -= kMp3RingSize * 8;
        ring->offset -= kMp3RingSize;
        appendedBefore -= kMp3RingSize;
        pVars->mainDataValidFrom -= std::min(pVars->mainDataValidFrom, kMp3RingSize);
    }
    const uint32_t mainDataBegin = static_cast<uint32_t>(frame->sideInfo.main_data_begin);
    // The bytes left unused between the previous frame's data and this one's. With the slot at
    // 1000 and the read position at 900, main_data_begin 80 gives 20 bytes skipped; 120 gives -20,
    // an overlap.
    frame->reservoirSkip = static_cast<int32_t>(appendedBefore - (ring->usedBits >> 3))
                         - static_cast<int32_t>(mainDataBegin);

    // Only granules and channels the frame really has are added up; other entries need not hold
    // values of this frame.
    frame->mainDataBits = 0;
    for (int32_t gr = 0; gr < granuleCount(header); ++gr)
        for (int32_t ch = 0; ch < channelCount(header); ++ch)
            frame->mainDataBits += frame->sideInfo.ch[ch].gran[gr].part2_3_length;

    frame->dataMissing = false;
    frame->sideInfoInvalid = false;
    for (int32_t gr = 0; gr < granuleCount(header); ++gr)
        for (int32_t ch = 0; ch < channelCount(header); ++ch)
            frame->sideInfoInvalid |= !granuleValid(frame->sideInfo.ch[ch].gran[gr]);
    // Main data ends inside the frame's own slot at the latest.
    frame->sideInfoInvalid |= static_cast<uint32_t>(frame->mainDataBits) > (mainDataBegin + static_cast<uint32_t>(frame->slotSize)) * 8;
    if (frame->crcMismatch || frame->sideInfoInvalid) {
        // Its side information cannot be trusted, so neither can the place
        // or length of its main data.
        frame->mainDataStart = ring->usedBits;
    } else {
        // The comparison must come before the subtraction below, which is unsigned and would wrap.
        if (appendedBefore < mainDataBegin) {
            // The data would begin before the ring's first byte.
            ring->offset += kMp3RingSize;
            ring->usedBits += kMp3RingSize * 8;
            appendedBefore += kMp3RingSize;
            pVars->mainDataValidFrom += kMp3RingSize;
        }
        const uint32_t start = appendedBefore - mainDataBegin;
        if (frame->reservoirSkip < 0) {
            // The data overlaps what the frames before used: bytes are
            // missing in front of this slot, and every later frame's
            // reference to bytes before it is off by as many.
            pVars->mainDataValidFrom = appendedBefore;
        }
        // Tested after both adjustments of mainDataValidFrom, so it covers bytes lost earlier as
        // well as an overlap found just now.
        frame->dataMissing = start < pVars->mainDataValidFrom;
        frame->mainDataStart = start * 8;
        // The read position goes to the end of this data, often inside a byte; the next call
        // rounds it up.
        ring->usedBits = start * 8 + static_cast<uint32_t>(frame->mainDataBits);
    }

    // Ancillary bytes up to the end of the frame are skipped.
    in->usedBits = static_cast<uint32_t>(frameEnd) * 8;
    // frameEnd includes bytes passed over in front of the header, so the next call starts right
    // behind this frame.
    pExt->inputBufferUsedLength += frameEnd;
    pExt->totalNumberOfBitsUsed += static_cast<int64_t>(frameEnd) * 8;
    pExt->num_channels = static_cast<int16_t>(pVars->num_channels);
    pExt->version = static_cast<int16_t>(header.version_x);
    pExt->samplingRate = mp3_s_freq[header.version_x][header.sampling_frequency];
    pExt->bitRate = mp3_bitrate[header.version_x][header.bitrate_index];
    return OxMP3FrameDone;
}

// Reads one frame and fills the item's m_pGainFrameInfo. The first readable frame defines the
// stream format, and later ones must match it; as long as reading fails, first_frame stays set and
// the next frame gets the chance.
int32_t oxmp3_scan_frame(tPVMP3RepackerExternal* pExt, oxtmp3dec_file* pVars, const OxMP3FramesItem* item,
                         OxMP3FrameSizeInfo* format, bool* crcMismatch)
{
    const bool first = pVars->first_frame;
    // A frame of another format is refused before it touches the reservoir.
    if (!first) {
        const int32_t code = headerCode(pExt->pInputBuffer + pExt->inputBufferUsedLength,
                                        pExt->inputBufferCurrentLength - pExt->inputBufferUsedLength, *format);
        // The other codes fall through to the full read, which can pass over leading bytes and
        // gives its own answer.
        if (code == OxMP3FrameForeign || code == OxMP3FrameNotLayer3)
            return code;
    }
    OxMP3FrameInput frame;
    const int32_t code = oxmp3_read_frame(pExt, pVars, &frame);
    if (code != OxMP3FrameDone)
        return code;
    if (crcMismatch)
        *crcMismatch = frame.crcMismatch;
    const mp3Header& header = frame.header;

    if (first) {
        format->m_version = header.version_x;
        format->m_samplingIndex = header.sampling_frequency;
        format->m_sampleRate = mp3_s_freq[header.version_x][header.sampling_frequency];
        format->m_mode = header.mode;
        format->m_samplesPerFrame = mp3_samples_per_frame[header.version_x];
        format->m_header = header;
        format->m_bVariableBitrate = false;
        format->m_bJointStereo = false;
        // -1 stands for no bit rate seen yet, as 0 is itself an index.
        format->m_firstBitrateIndex = -1;
        format->m_bitrateSum = 0;
    }

    OxMP3GainFrameInfo* record = item->m_pGainFrameInfo;
    for (int32_t ch = 0; ch < channelCount(header); ++ch) {
        // The decoded gain is 210 below the stream's field, so adding 210 gives the field again:
        // -30 is recorded as 180. The louder granule counts. For a mono frame the second channel's
        // entry is not written.
        int32_t gain = 0;
        for (int32_t gr = 0; gr < granuleCount(header); ++gr)
            gain = std::max(gain, frame.sideInfo.ch[ch].gran[gr].global_gain + 210);
        record->maxGain[ch] = static_cast<int16_t>(gain);
    }
    record->bufferedBytes = static_cast<int16_t>(frame.bufferedBytes);
    record->slotSize = static_cast<int16_t>(frame.slotSize);
    record->mainDataBegin = static_cast<int16_t>(frame.sideInfo.main_data_begin);
    uint16_t flags = static_cast<uint16_t>(header.bitrate_index << OxMP3GainFrameInfo::BitrateShift);
    if (header.padding)
        flags |= OxMP3GainFrameInfo::Padding;
    if (header.error_protection)
        flags |= OxMP3GainFrameInfo::Protected;
    if (header.mode == 1)
        flags |= OxMP3GainFrameInfo::JointStereo;

    // One of the three is enough. The repacker then writes zeros in place of the frame's main
    // data.
    if (frame.crcMismatch || frame.sideInfoInvalid || frame.dataMissing)
        flags |= OxMP3GainFrameInfo::Unusable;
    // Nothing stands before the first frame, so its reference to earlier bytes is recorded as
    // none.
    if (first && frame.dataMissing)
        record->mainDataBegin = 0;
    if (frame.mainDataBits == 0)
        flags |= OxMP3GainFrameInfo::NoMainData;
    record->flags = flags;
    // Rounded up to whole bytes: 3001 bits take 376.
    record->dataLength = static_cast<int16_t>((frame.mainDataBits + 7) / 8);

    // Reached only by accepted frames, so refused ones neither add to the sum nor make the stream
    // variable.
    format->m_bitrateSum += mp3_bitrate[header.version_x][header.bitrate_index];
    if (format->m_firstBitrateIndex < 0)
        format->m_firstBitrateIndex = header.bitrate_index;
    else if (header.bitrate_index != format->m_firstBitrateIndex)
        format->m_bVariableBitrate = true;
    // One joint stereo frame marks the whole stream; later plain stereo frames do not take it
    // back.
    if (header.mode == 1)
        format->m_bJointStereo = true;

    pVars->first_frame = false;
    return OxMP3FrameDone;
}

namespace {

// Side-information fields go either into the CRC word (no writer) or, a
// byte at a time, into the writer: side information starts and ends on a
// byte boundary, so it is gathered here instead of field by field.
class SideInfoSink
{
public:
    SideInfoSink(out3Bits* pStream, uint32_t* crc)
        : m_pStream(pStream)
        , m_crc(crc)
    {
        // Bytes are stored directly at the write position, so a writer standing inside a byte
        // would have its bits overwritten.
        OX_ASSERT(!pStream || (pStream->writtenBits & 7) == 0);
    }
    // Bits left over would mean that the field widths do not add up to whole bytes, and they would
    // be missing from the output.
    ~SideInfoSink() { OX_ASSERT(m_bits == 0); }

    // With neither writer nor CRC word the value is dropped. Values are cut to n bits, so one that
    // is too large cannot spill into the fields before it.
    void put(uint32_t value, int32_t n)
    {
        value &= (1u << n) - 1;
        if (!m_pStream) {
            if (m_crc)
                calculate_crc(value, static_cast<uint32_t>(n), m_crc);
            return;
        }
        // Bits already written stay above the new ones and are cut off by the cast to a byte. A
        // 9-bit field put first stores one byte and keeps one bit for the next call.
        m_acc = (m_acc << n) | value;
        m_bits += n;
        uint8_t* out = m_pStream->pBuffer + m_pStream->startOffset + (m_pStream->writtenBits >> 3);
        while (m_bits >= 8) {
            m_bits -= 8;
            *out++ = static_cast<uint8_t>(m_acc >> m_bits);
            m_pStream->writtenBits += 8;
        }
    }

private:
    out3Bits* m_pStream;
    uint32_t* m_crc;
    uint64_t m_acc = 0;
    int32_t m_bits = 0;
};

// The gain field to write: the source's field plus the channel's change, held within 8 bits. A
// field of 200 raised by 60 becomes 255, not 4. Without an item or a change record, or for a frame
// without main data, it is 0.
uint32_t outputGain(const granuleInfo& gr, const OxMP3FramesItem* item, int32_t ch)
{
    if (!item || !item->m_pGainChangeInfo || (item->m_pGainFrameInfo->flags & OxMP3GainFrameInfo::NoMainData))
        return 0;
    const int32_t gain = gr.global_gain + 210 + item->m_pGainChangeInfo->gainChange[ch];
    return static_cast<uint32_t>(std::min(255, std::max(0, gain)));
}

// Writes 59 bits for MPEG-1 and 63 otherwise; both window branches take 22. With the fields in
// front, MPEG-1 stereo comes to 9 + 3 + 8 + 4 * 59 = 256 bits, or 32 bytes, so a changed width
// breaks the byte boundary.
void putGranule(SideInfoSink& sink, const granuleInfo& gr, uint32_t gain, bool mpeg1)
{
    sink.put(static_cast<uint32_t>(gr.part2_3_length), 12);
    sink.put(static_cast<uint32_t>(gr.big_values), 9);
    sink.put(gain, 8);
    sink.put(static_cast<uint32_t>(gr.scalefac_compress), mpeg1 ? 4 : 9);
    sink.put(static_cast<uint32_t>(gr.window_switching_flag), 1);
    if (gr.window_switching_flag) {
        sink.put(static_cast<uint32_t>(gr.block_type), 2);
        sink.put(static_cast<uint32_t>(gr.mixed_block_flag), 1);
        sink.put(static_cast<uint32_t>(gr.table_select[0]), 5);
        sink.put(static_cast<uint32_t>(gr.table_select[1]), 5);
        for (int32_t w = 0; w < 3; ++w)
            sink.put(static_cast<uint32_t>(gr.subblock_gain[w]), 3);
    } else {
        for (int32_t r = 0; r < 3; ++r)
            sink.put(static_cast<uint32_t>(gr.table_select[r]), 5);
        sink.put(static_cast<uint32_t>(gr.region0_count), 4);
        sink.put(static_cast<uint32_t>(gr.region1_count), 3);
    }
    if (mpeg1)
        sink.put(static_cast<uint32_t>(gr.preflag), 1);
    sink.put(static_cast<uint32_t>(gr.scalefac_scale), 1);
    sink.put(static_cast<uint32_t>(gr.count1table_select), 1);
}

// Compares in bits, so a partly read last byte does not count as empty.
bool ringEmpty(const tmp3Bits& ring)
{
    return ring.usedBits == ring.offset * 8;
}

// Moves count bytes from the output ring into the writer; when the ring runs
// dry the rest is zero at the end of input, else as much as it holds.
int32_t copyFromRing(oxtmp3dec_file* pVars, out3Bits* pStream, int32_t count)
{
    tmp3Bits& ring = pVars->outputStream;
    int32_t copied = getAlignedBytes(&ring, pStream, count);
    if (ring.usedBits >= kMp3RingSize * 8) {
        ring.usedBits -= kMp3RingSize * 8;
        ring.offset -= kMp3RingSize;
    }
    // After the last frame no more data comes to fill the slot, yet it must keep its size or the
    // following header would stand in the wrong place.
    for (; copied < count && pVars->end_of_input; ++copied)
        putAligned8bits(0, pStream);
    return copied;
}

} // namespace

// Serves two passes: without a writer the fields go into the CRC, without a CRC word they go to
// the output. Both must get the same arguments, or the CRC does not match what is written.
int32_t oxmp3_set_side_info(out3Bits* pStream, const mp3SideInfo* si, const mp3Header* info,
                            const OxMP3FramesItem* item, uint32_t* crc)
{
    const bool mpeg1 = info->version_x == 0;
    const int32_t channels = channelCount(*info);
    // The value chosen by the output sizing replaces the source's. Its field holds up to 511 for
    // MPEG-1 and 255 otherwise.
    const uint32_t mainDataBegin =
        item && item->m_pGainChangeInfo ? static_cast<uint32_t>(item->m_pGainChangeInfo->newMainDataBegin) : 0;
    SideInfoSink sink(pStream, crc);
    sink.put(mainDataBegin, mpeg1 ? 9 : 8);
    sink.put(static_cast<uint32_t>(si->private_bits), mpeg1 ? (channels == 1 ? 5 : 3) : (channels == 1 ? 1 : 2));
    // scfsi lets the second granule share scale factors of the first, so only frames with two
    // granules have it.
    if (mpeg1) {
        for (int32_t ch = 0; ch < channels; ++ch)
            for (int32_t band = 0; band < 4; ++band)
                sink.put(static_cast<uint32_t>(si->ch[ch].scfsi[band]), 1);
    }
    for (int32_t gr = 0; gr < granuleCount(*info); ++gr)
        for (int32_t ch = 0; ch < channels; ++ch)
            putGranule(sink, si->ch[ch].gran[gr], outputGain(si->ch[ch].gran[gr], item, ch), mpeg1);
    return 0;
}

int32_t oxmp3_write_header_side_info(oxtmp3dec_file* pVars, out3Bits* pStream, OxMP3FrameRepackData* data)
{
    const OxMP3GainChangeInfo* record = data->m_item.m_pGainChangeInfo;
    // A copy, so the queued header keeps the source's bit rate index.
    mp3Header header = data->m_header;
    header.bitrate_index = record->bitrateIndex();
    uint32_t crc = 0;
    if (oxmp3_encode_header(&header, pStream, &crc) != 0)
        return OxMP3FrameBadHeader;
    const bool silenced = record->flags & (OxMP3GainChangeInfo::MakeSilent | OxMP3GainChangeInfo::SilentLargeFrame);
    // A silenced frame gets the shared silent side information, in the CRC as well as in the
    // output.
    const mp3SideInfo* si = silenced ? &pVars->silentSideInfo : &data->m_sideInfo;
    if (header.error_protection) {
        // The CRC word stands before the side information it covers, so the fields are run through
        // once before they are written. The source's CRC no longer fits, as bit rate,
        // main_data_begin and gains may have changed.
        oxmp3_set_side_info(nullptr, si, &header, &data->m_item, &crc);
        putNbits(crc & 0xffff, pStream, 16);
    }
    return oxmp3_set_side_info(pStream, si, &header, &data->m_item, nullptr);
}

// Drops count bytes from the output ring, now or as they arrive. If 417 are due and the ring holds
// 300, the remaining 117 stay in outputDiscard and are taken from the next data appended; a call
// with 0 only settles what is owed.
void oxmp3_drop_output(oxtmp3dec_file* pVars, int32_t count)
{
    tmp3Bits& ring = pVars->outputStream;
    pVars->outputDiscard += count;
    const uint32_t n = std::min(ring.offset - (ring.usedBits >> 3), static_cast<uint32_t>(pVars->outputDiscard));
    ring.usedBits += n * 8;
    pVars->outputDiscard -= static_cast<int32_t>(n);
    if (ring.usedBits >= kMp3RingSize * 8) {
        ring.usedBits -= kMp3RingSize * 8;
        ring.offset -= kMp3RingSize;
    }
}

int32_t FillOutputWithRepackDataPtr(oxtmp3dec_file* pVars, out3Bits* pStream)
{
    OxMP3FrameRepackData* data = &pVars->queue[pVars->outputIndex];
    if (data->IsReset())
        return OxMP3OutputNeedInput;
    // A verbatim frame contains its slot already, so it is copied whole and the same number of
    // bytes leaves the ring. It does not wait for later main data; bytes not there yet are owed.
    if (!data->m_verbatim.empty()) {
        OX_ASSERT((pStream->writtenBits & 7) == 0);
        std::memcpy(pStream->pBuffer + pStream->startOffset + (pStream->writtenBits >> 3), data->m_verbatim.data(),
                    data->m_verbatim.size());
        pStream->writtenBits += static_cast<uint32_t>(data->m_verbatim.size()) * 8;
        oxmp3_drop_output(pVars, data->m_item.m_pGainChangeInfo->newMainDataSize);
        data->ResetData();
        pVars->outputIndex = (pVars->outputIndex + 1) % oxtmp3dec_file::kQueueSize;
        // Bytes left in the ring may complete the next frame, so the caller is sent round again.
        // At the end of input the answer stays Queued until the empty queue answers NeedInput,
        // which ends the flushing.
        return ringEmpty(pVars->outputStream) && !pVars->end_of_input ? OxMP3OutputDone : OxMP3OutputQueued;
    }
    if (!data->m_bHeaderWritten) {
        // Joint stereo with extension 0 uses neither intensity nor mid/side coding, so the audio
        // decodes the same. Has to happen before the header is written.
        if (pVars->force_joint_stereo && data->m_header.mode == 0 && data->m_header.mode_ext == 0)
            data->m_header.mode = 1;
        if (oxmp3_write_header_side_info(pVars, pStream, data) != 0)
            return OxMP3FrameBadHeader;
        // Keeps a later call for the same frame from writing the header again; it goes on with the
        // slot.
        data->m_bHeaderWritten = true;
    }

    const int32_t size = data->m_item.m_pGainChangeInfo->newMainDataSize;
    // The slot may be filled over several calls. With 381 bytes due and 300 there, m_written
    // becomes 300 and the next call asks for 81.
    data->m_written += copyFromRing(pVars, pStream, size - data->m_written);
    if (data->m_written < size)
        return OxMP3OutputNeedInput;

    // Frees the slot before the index moves on; the repacker asserts that a slot is reset when it
    // comes round again.
    data->ResetData();
    pVars->outputIndex = (pVars->outputIndex + 1) % oxtmp3dec_file::kQueueSize;
    return ringEmpty(pVars->outputStream) && !pVars->end_of_input ? OxMP3OutputDone : OxMP3OutputQueued;
}
