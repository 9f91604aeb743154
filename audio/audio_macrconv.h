// audio_macrconv: the AAC encoder's converter, fed with the PCM the encoder
// is given.
//
// The encoder sets a block of PCM before it asks for packets; the block is
// handed to the converter once, after which the converter hears that more
// input is needed (kOxConverterNeedInput) until the next block or the end.
#pragma once

#include "CAAudioConverter.h"

class audio_macrconv : public CAAudioConverter
{
public:
    audio_macrconv(const OxAudioStreamBasicDescription& input, const OxAudioStreamBasicDescription& output);

    // The PCM the next request takes; it must stay valid until then.
    void SetInput(const void* pcm, int frames);
    // No more PCM will come: the encoder is drained.
    void EndInput();

protected:
    OxStatus ProvideInput(quint32& ioPackets, OxAudioBuffer& data,
                          OxAudioStreamPacketDescription** descriptions) override;

private:
    const void* m_pPcm = nullptr;
    int m_frames = 0;
    bool m_bEnded = false;
};
