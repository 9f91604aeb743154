// The packet filters a scan or a writer runs, in order, built from a
// comma-separated list of names ("aac_adtstoasc,aac_volchange"). The name
// "aac_volchange" is the library's own step; other names are FFmpeg's.
#pragma once

#include "OxBitstreamFilter.h"

#include <memory>
#include <vector>

class OxBitstreamFilterChain {
public:
    // An empty chain when a name is unknown.
    static OxBitstreamFilterChain AllocBitstreamFilters(const char* list);

    // Binds every step to the stream; negative FFmpeg error on failure.
    int Bind(const AVStream* stream, const OxMPEG4AudioConfig& config);

    const std::vector<std::unique_ptr<OxBitstreamFilter>>& Filters() const { return m_filters; }

private:
    std::vector<std::unique_ptr<OxBitstreamFilter>> m_filters;
};
