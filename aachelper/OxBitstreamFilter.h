// One step of a packet filter chain. The chain mixes FFmpeg's own bitstream
// filters (aac_adtstoasc) with the library's gain step, so both sit behind
// this interface; a step filters a packet in place.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "oxlibavlib.h"

class OxBitstreamFilter {
public:
    virtual ~OxBitstreamFilter() = default;
    virtual const char* Name() const = 0;
    // Prepares the step for packets of this stream; negative FFmpeg error on failure.
    virtual int Bind(const AVStream* stream, const OxMPEG4AudioConfig& config) = 0;
    // Replaces pkt by the step's output; 0, or a negative FFmpeg error.
    virtual int Filter(AVPacket* pkt) = 0;
};
