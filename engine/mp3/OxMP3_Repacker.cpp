/*
 * Runs the frame step. A source frame is parsed or a silent one made up, its main data moves with
 * its stuffing from the input ring to the output ring, and an output pass then writes what the
 * oldest queued frame can already take. Both rings, the queue and its two indices live in m_pVars,
 * which StartL creates, so it has to come before the frame calls. Frames enter the queue at
 * inputIndex and leave at outputIndex. A verbatim frame takes the same way while others wait;
 * otherwise only its effect on the output stream is booked.
 */
#include "OxMP3_Repacker.h"

#include "OxAssert.h"
#include "OxMP3FrameSizeInfo.h"
#include "OxMP3GainChangeInfo.h"
#include "OxMP3GainFrameInfo.h"
#include "OxMP3RepackInfo.h"
#include "oxmp3_get_main_data_size.h"

#include <algorithm>
#include <cstring>

namespace {

// Appends the queued frame's main data (from mainDataStart, a byte index of
// the input ring; zeros when it is unusable or silenced) and the stuffing
// behind it to the output ring, which holds the output's main-data stream as
// it will be laid out; each slot then simply takes its size in bytes.
void appendOutput(oxtmp3dec_file* pVars, OxMP3FrameRepackData* slot, uint32_t mainDataStart)
{
    const OxMP3FramesItem& item = slot->m_item;
    // Has to run before the stuffing is appended, whose length is read from the item's
    // m_outputSpareBytes.
    OxMP3RepackInfo::CalcNewSpareBytes(slot->m_item, true);
    const int32_t length = item.getActualFrameDataLen();
    const OxMP3GainChangeInfo* record = item.m_pGainChangeInfo;
    const bool silenced = record->flags & (OxMP3GainChangeInfo::MakeSilent | OxMP3GainChangeInfo::SilentLargeFrame);
    const bool copy = !silenced && !(item.m_pGainFrameInfo->flags & OxMP3GainFrameInfo::Unusable);
    tmp3Bits& in = pVars->mainDataStream;
    tmp3Bits& out = pVars->outputStream;
    // Exactly length bytes are appended either way. The slots behind are cut from this stream by
    // size alone, so a shorter piece here would shift the data of every later frame.
    if (copy)
        fillMainDataBufFromRing(&out, &in, mainDataStart, length);
    else
        fillMainDataBufValue(&out, 0, length);
    fillMainDataBufValue(&out, silenced ? 0 : 0x55, item.m_outputSpareBytes);
    // Bytes that verbatim frames wrote already.
    oxmp3_drop_output(pVars, 0);
}

} // namespace

int silent_bitrate_index(OxMP3FrameSizeInfo*)
{
    return 1;
}

OxMP3_Repacker* OxMP3_Repacker::NewL()
{
    return new OxMP3_Repacker;
}

// Zeroes the caller's counters but leaves pInputBuffer alone. A second start replaces the whole
// state, so frames still queued are lost.
int32_t OxMP3_Repacker::StartL(tPVMP3RepackerExternal* pExt, bool, bool, bool checkCrc)
{
    pExt->inputBufferCurrentLength = 0;
    pExt->inputBufferUsedLength = 0;
    pExt->totalNumberOfBitsUsed = 0;
    pExt->crcEnabled = checkCrc ? 1 : 0;
    m_pVars.reset(new oxtmp3dec_file);
    m_pVars->force_joint_stereo = false;
    oxtmp3dec_reset_queue(m_pVars.get());
    oxtmp3dec_reset(m_pVars.get());
    return 0;
}

// Writes into the state, so it belongs after StartL, which also sets the flag back to false.
void OxMP3_Repacker::SetForceJointStereo(bool force)
{
    m_pVars->force_joint_stereo = force;
}

void OxMP3_Repacker::SetSilentHeaderBits(const mp3Header& source)
{
    m_silentHeaderBits = source;
}

void OxMP3_Repacker::ResetDecoderL()
{
    oxtmp3dec_reset(m_pVars.get());
}

void OxMP3_Repacker::StopL()
{
    if (m_pVars)
        oxtmp3dec_reset(m_pVars.get());
}

// StopL may still follow, since it tests the pointer; the frame calls need a new StartL first.
void OxMP3_Repacker::TerminateDecoderL()
{
    m_pVars.reset();
}

int32_t OxMP3_Repacker::ExecuteL(tPVMP3RepackerExternal* pExt, out3Bits* pStream, OxMP3FramesItem& item,
                                 OxMP3FrameSizeInfo* format)
{
    oxtmp3dec_file* pVars = m_pVars.get();
    OxMP3FrameRepackData* pWriteFrameData = &pVars->scratch;
    // A pre-frame is read only for what it leaves in the input ring, so it uses the scratch
    // record, takes no queue slot and appends no output.
    if (!item.m_bPreFrame) {
        pWriteFrameData = &pVars->queue[pVars->inputIndex];
        OX_ASSERT(pWriteFrameData->IsReset());
        pVars->inputIndex = (pVars->inputIndex + 1) % oxtmp3dec_file::kQueueSize;
    }
    pWriteFrameData->SetData(item);

    uint32_t mainDataStart = pVars->mainDataStream.usedBits;
    if (item.m_bSilent) {
        // Generated silence: nothing is read, the header follows the format.
        mp3Header& header = pWriteFrameData->m_header;
        header = mp3Header();
        header.version_x = format->m_version;
        header.layer_description = 3;
        header.sampling_frequency = format->m_samplingIndex;
        header.mode = format->m_mode;
        header.bitrate_index = silent_bitrate_index(format);
        header.copyright = m_silentHeaderBits.copyright;
        header.original = m_silentHeaderBits.original;
        header.emphasis = m_silentHeaderBits.emphasis;
        pWriteFrameData->m_sideInfo = mp3SideInfo();
    } else {
        OxMP3FrameInput frame;
        // The first pre-frame sets the ring's read position from the count of buffered bytes in
        // its scan record; -1 leaves the position as it is.
        const int32_t realign = item.m_bFirstPreFrame ? item.m_pGainFrameInfo->bufferedBytes : -1;
        const int32_t code = oxmp3_read_frame(pExt, pVars, &frame, realign);
        if (code != OxMP3FrameDone) {
            pWriteFrameData->ResetData();
            return code;
        }
        pWriteFrameData->m_header = frame.header;
        pWriteFrameData->m_sideInfo = frame.sideInfo;
        mainDataStart = frame.mainDataStart;
    }

    // The ring position is in bits and appendOutput wants bytes: bit 8000 is byte 1000.
    if (!item.m_bPreFrame)
        appendOutput(pVars, pWriteFrameData, mainDataStart >> 3);

    // Works on the oldest queued frame, which need not be the one just read, and runs after a
    // pre-frame as well.
    const int32_t code = FillOutputWithRepackDataPtr(pVars, pStream);
    pVars->first_frame = false;
    return code;
}

int32_t OxMP3_Repacker::FillL(tPVMP3RepackerExternal*, out3Bits* pStream, OxMP3FramesItem&)
{
    return FillOutputWithRepackDataPtr(m_pVars.get(), pStream);
}

// With 1000 bytes in the ring, a slot of 381 bytes and mainDataBegin 100, the slot lies at 1000 to
// 1380 and the answer is 900.
uint32_t OxMP3_Repacker::AppendSlotL(const uint8_t* slot, int32_t size, int32_t mainDataBegin)
{
    oxtmp3dec_file* pVars = m_pVars.get();
    tmp3Bits* ring = &pVars->mainDataStream;
    uint32_t appendedBefore = ring->offset;
    fillMainDataBuf(ring, slot, size);
    // Nothing of the ring is read in order here; the indices move back by the
    // ring size as the frame step moves them.
    ring->usedBits = ring->offset * 8;
    // All positions move back together, so their distances stay the same; mainDataValidFrom stops
    // at 0 because it is unsigned.
    if (ring->usedBits >= kMp3RingSize * 8) {
        ring->usedBits -= kMp3RingSize * 8;
        ring->offset -= kMp3RingSize;
        appendedBefore -= kMp3RingSize;
        pVars->mainDataValidFrom -= std::min(pVars->mainDataValidFrom, kMp3RingSize);
    }
    // The data begins before index 0, in bytes that still lie at the ring's upper end. Adding the
    // ring size to every position names the same bytes and keeps the subtraction below from
    // wrapping.
    if (appendedBefore < static_cast<uint32_t>(mainDataBegin)) {
        ring->offset += kMp3RingSize;
        ring->usedBits += kMp3RingSize * 8;
        appendedBefore += kMp3RingSize;
        pVars->mainDataValidFrom += kMp3RingSize;
    }
    pVars->first_frame = false;
    return appendedBefore - static_cast<uint32_t>(mainDataBegin);
}

int32_t OxMP3_Repacker::ExecuteVerbatimL(out3Bits* pStream, OxMP3FramesItem& item, const uint8_t* frame,
                                         int32_t length, uint32_t mainDataStart)
{
    oxtmp3dec_file* pVars = m_pVars.get();
    OxMP3FrameRepackData* slot = &pVars->queue[pVars->inputIndex];
    OX_ASSERT(slot->IsReset());
    pVars->inputIndex = (pVars->inputIndex + 1) % oxtmp3dec_file::kQueueSize;
    slot->SetData(item);
    slot->m_verbatim.assign(frame, frame + length);
    appendOutput(pVars, slot, mainDataStart);
    return FillOutputWithRepackDataPtr(pVars, pStream);
}

void OxMP3_Repacker::SkipVerbatimL(OxMP3FramesItem& item)
{
    OX_ASSERT(!HasQueuedFrames());
    OxMP3RepackInfo::CalcNewSpareBytes(item, true);
    // The frame's slot is written; its own main data and stuffing would have
    // filled this much of the output stream.
    const int32_t advance = item.getActualFrameDataLen() + item.m_outputSpareBytes;
    // A slot of 417 bytes with 380 bytes of data and 20 of stuffing leaves 17 bytes that belong to
    // later frames. The caller has written those already, so the next 17 bytes appended are
    // dropped. A later frame whose data reaches back into earlier slots lowers the count again.
    m_pVars->outputDiscard += item.m_pGainChangeInfo->newMainDataSize - advance;
    OX_ASSERT(m_pVars->outputDiscard >= 0);
}

// Slots are freed in the order they were filled, so an empty oldest slot means an empty queue.
bool OxMP3_Repacker::HasQueuedFrames() const
{
    return !m_pVars->queue[m_pVars->outputIndex].IsReset();
}

bool OxMP3_Repacker::FlushRepacker(out3Bits* pStream)
{
    oxtmp3dec_file* pVars = m_pVars.get();
    const OxMP3FrameRepackData& oldest = pVars->queue[pVars->outputIndex];
    // A frame whose header is out but which is not complete waits for main data that will not come
    // any more; from here on the output pass fills such slots with zeros.
    if (!oldest.IsReset() && oldest.m_bHeaderWritten)
        pVars->end_of_input = true;
    const int32_t code = FillOutputWithRepackDataPtr(pVars, pStream);
    return code == OxMP3OutputDone || code == OxMP3OutputQueued;
}
