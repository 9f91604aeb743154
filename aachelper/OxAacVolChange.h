// The "aac_volchange" step: reads or changes the global_gain of every channel
// stream of a raw AAC frame in place. Mode 1 reports the frame's level (the
// largest global_gain of its SCE, CPE and LFE channels) in the mode word;
// mode 2 adds the delta to every channel stream, cut back so that no
// scalefactor derived from global_gain leaves 0..255 and no noise energy
// leaves the range decoders keep it in, so a decoder never rejects the result.
// Any other mode leaves the frame alone. The step only touches the 8-bit gain
// fields, so the frame keeps its size. A level read may be cut short to the
// first channel's gain (a quick first look at a file; a frame with a second
// channel then needs the full read to tell its level).
#pragma once

#include "OxBitstreamFilter.h"

#include <cstdint>

class OxAacVolChange : public OxBitstreamFilter {
public:
    static constexpr const char* kName = "aac_volchange";

    const char* Name() const override { return kName; }
    int Bind(const AVStream* stream, const OxMPEG4AudioConfig& config) override;
    int Filter(AVPacket* pkt) override;

    // Delta that can be added to every channel stream of a parsed frame: the
    // wanted delta cut back into the range every derived value allows.
    static int BoundedDelta(const class OxAacRawFrameParser& frame, int delta);

private:
    friend int set_vol_initial(int16_t mode, OxBitstreamFilter* filter);
    friend int get_vol_initial(int16_t* value, OxBitstreamFilter* filter);
    friend int set_volchange_delta(int16_t delta, OxBitstreamFilter* filter);
// Whether mode 1 reads only the first channel's gain (the full level otherwise).
int set_vol_first_channel_only(bool firstOnly, OxBitstreamFilter* filter);
    friend int set_vol_first_channel_only(bool firstOnly, OxBitstreamFilter* filter);

    int16_t m_mode = 0;
    bool m_firstChannelOnly = false;
    int16_t m_delta = 0;
    int m_samplingIndex = -1;
    int m_coreChannels = 0;
};

// The library's accessors of the step's state; each tells the step from other
// filters by name.
int set_vol_initial(int16_t mode, OxBitstreamFilter* filter);
int get_vol_initial(int16_t* value, OxBitstreamFilter* filter);
int set_volchange_delta(int16_t delta, OxBitstreamFilter* filter);
// Whether mode 1 reads only the first channel's gain (the full level otherwise).
int set_vol_first_channel_only(bool firstOnly, OxBitstreamFilter* filter);
