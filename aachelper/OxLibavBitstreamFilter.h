// An FFmpeg bitstream filter as a chain step, driven through av_bsf_*. Bind
// (re)creates the filter context for the stream the packets come from, since
// a writer reads from one source after another.
#pragma once

#include "OxBitstreamFilter.h"

extern "C" {
#include <libavcodec/bsf.h>
}

class OxLibavBitstreamFilter : public OxBitstreamFilter {
public:
    explicit OxLibavBitstreamFilter(const AVBitStreamFilter* filter) : m_pFilter(filter) {}
    ~OxLibavBitstreamFilter() override;
    OxLibavBitstreamFilter(const OxLibavBitstreamFilter&) = delete;
    OxLibavBitstreamFilter& operator=(const OxLibavBitstreamFilter&) = delete;

    const char* Name() const override { return m_pFilter->name; }
    int Bind(const AVStream* stream, const OxMPEG4AudioConfig& config) override;
    int Filter(AVPacket* pkt) override;

private:
    const AVBitStreamFilter* m_pFilter;
    AVBSFContext* m_pContext = nullptr;
};
