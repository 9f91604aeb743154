/*
 * Turns a list of names into filter steps in list order, then binds them to a stream in that
 * order. Building only looks names up; FFmpeg's steps refuse packets until Bind has succeeded.
 */
#include "OxBitstreamFilterChain.h"

#include "OxAacVolChange.h"
#include "OxLibavBitstreamFilter.h"

#include <sstream>
#include <string>

OxBitstreamFilterChain OxBitstreamFilterChain::AllocBitstreamFilters(const char* list)
{
    OxBitstreamFilterChain chain;
    std::istringstream names(list ? list : "");
    std::string name;
    while (std::getline(names, name, ',')) {
        // Stray commas add no step: "a,,b" asks for two.
        if (name.empty())
            continue;
        if (name == OxAacVolChange::kName) {
            chain.m_filters.push_back(std::make_unique<OxAacVolChange>());
            continue;
        }
        const AVBitStreamFilter* filter = av_bsf_get_by_name(name.c_str());
        if (!filter) {
            av_log(nullptr, AV_LOG_FATAL, "Unknown bitstream filter %s\n", name.c_str());
            // Steps already built are dropped with the local chain, so no partial chain gets out.
            return OxBitstreamFilterChain();
        }
        chain.m_filters.push_back(std::make_unique<OxLibavBitstreamFilter>(filter));
    }
    return chain;
}

int OxBitstreamFilterChain::Bind(const AVStream* stream, const OxMPEG4AudioConfig& config)
{
    for (const auto& filter : m_filters) {
        // The first failure leaves the later steps unbound.
        const int ret = filter->Bind(stream, config);
        if (ret < 0)
            return ret;
    }
    return 0;
}
