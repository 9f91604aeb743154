/*
 * Lends the caller's PCM block to the converter by pointer, uncopied: SetInput or EndInput sets
 * the state that the next ProvideInput call answers from.
 */
#include "audio_macrconv.h"

audio_macrconv::audio_macrconv(const OxAudioStreamBasicDescription& input, const OxAudioStreamBasicDescription& output)
    : CAAudioConverter(input, output)
{
}

void audio_macrconv::SetInput(const void* pcm, int frames)
{
    m_pPcm = pcm;
    m_frames = frames;
}

void audio_macrconv::EndInput()
{
    m_pPcm = nullptr;
    m_frames = 0;
    m_bEnded = true;
}

OxStatus audio_macrconv::ProvideInput(quint32& ioPackets, OxAudioBuffer& data,
                                      OxAudioStreamPacketDescription** descriptions)
{
    if (descriptions)
        *descriptions = nullptr;
    ioPackets = 0;
    if (m_frames > 0) {
        ioPackets = static_cast<quint32>(m_frames);
        data.mData = const_cast<void*>(m_pPcm);
        data.mNumberChannels = InputFormat().mChannelsPerFrame;
        data.mDataByteSize = ioPackets * InputFormat().mBytesPerFrame;
        // Clearing the count makes the block go out once.
        m_frames = 0;
        return 0;
    }
    // Zero packets with status 0 mean the end of input, while kOxConverterNeedInput is only a
    // pause.
    return m_bEnded ? 0 : kOxConverterNeedInput;
}
