/*
 * Puts the decoder state back to its start in two independent halves: parsing with both rings, and
 * the output queue. A full restart needs both, because a discard count left over from before would
 * eat bytes of the newly filled output ring.
 */
#include "oxs_tmp3dec_file.h"

#include <cstring>

void oxtmp3dec_reset(oxtmp3dec_file* pVars)
{
    pVars->num_channels = 0;
    pVars->frame_length = 0;
    std::memset(pVars->mainDataBuffer, 0, sizeof(pVars->mainDataBuffer));
    // The stream points into this very struct, so a state copied elsewhere needs a reset of its
    // own.
    pVars->mainDataStream = tmp3Bits{pVars->mainDataBuffer, 0, 0, 0};
    pVars->mainDataValidFrom = 0;
    pVars->inputStream = tmp3Bits{nullptr, 0, 0, 0};
    pVars->first_frame = true;
    std::memset(pVars->outputBuffer, 0, sizeof(pVars->outputBuffer));
    pVars->outputStream = tmp3Bits{pVars->outputBuffer, 0, 0, 0};
    pVars->end_of_input = false;
    // Silenced frames carry no main data; scfsi and preflag set as in a
    // coded silent frame.
    pVars->silentSideInfo = mp3SideInfo();
    for (channelInfo& ch : pVars->silentSideInfo.ch) {
        for (int32_t& scfsi : ch.scfsi)
            scfsi = 1;
        for (granuleInfo& gr : ch.gran)
            gr.preflag = 1;
    }
}

void oxtmp3dec_reset_queue(oxtmp3dec_file* pVars)
{
    for (OxMP3FrameRepackData& slot : pVars->queue)
        slot.ResetData();
    pVars->scratch.ResetData();
    pVars->outputIndex = 0;
    pVars->inputIndex = 0;
    pVars->outputDiscard = 0;
}
