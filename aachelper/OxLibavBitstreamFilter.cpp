/*
 * Runs one FFmpeg bitstream filter on packets in place, with a context that Bind replaces for each
 * stream.
 */
#include "OxLibavBitstreamFilter.h"

OxLibavBitstreamFilter::~OxLibavBitstreamFilter()
{
    av_bsf_free(&m_pContext);
}

int OxLibavBitstreamFilter::Bind(const AVStream* stream, const OxMPEG4AudioConfig&)
{
    av_bsf_free(&m_pContext);
    int ret = av_bsf_alloc(m_pFilter, &m_pContext);
    if (ret < 0)
        return ret;
    ret = avcodec_parameters_copy(m_pContext->par_in, stream->codecpar);
    if (ret < 0)
        return ret;
    m_pContext->time_base_in = stream->time_base;
    // The filter reads its input parameters and time base during init, so both are set before it.
    ret = av_bsf_init(m_pContext);
    if (ret < 0)
        av_bsf_free(&m_pContext);
    return ret;
}

int OxLibavBitstreamFilter::Filter(AVPacket* pkt)
{
    if (!m_pContext)
        return AVERROR(EINVAL);
    // A successful send takes the packet's contents and leaves pkt blank, ready to receive the
    // output.
    int ret = av_bsf_send_packet(m_pContext, pkt);
    if (ret < 0)
        return ret;
    // The filters used here give one packet per packet.
    return av_bsf_receive_packet(m_pContext, pkt);
}
