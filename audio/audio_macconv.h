// audio_macconv: the decoders' converter, fed from the edit list's frame
// reader.
//
// Each time the converter needs input it reads once from the reader, which
// hands out the next compressed frames of the edit list. An MP3 read may hold
// several frames (the repacker completes them together at the end of a
// list); they are handed over as one packet each, split by their headers, so
// that a frame the decoder rejects is replaced by exactly one frame of
// silence. A failed read ends the stream with kOxConverterErr_InputFailed.
#pragma once

#include "CAAudioConverter.h"

#include <boost/shared_ptr.hpp>

#include <vector>

class OxAudioFrameReader;

class audio_macconv : public CAAudioConverter
{
public:
    audio_macconv(const OxAudioStreamBasicDescription& input, const OxAudioStreamBasicDescription& output,
                  boost::shared_ptr<OxAudioFrameReader> reader, const QByteArray& decoderConfig);

protected:
    OxStatus ProvideInput(quint32& ioPackets, OxAudioBuffer& data,
                          OxAudioStreamPacketDescription** descriptions) override;

private:
    // Describes the MP3 frames in the first `size` bytes of the buffer.
    void SplitMp3Frames(qint64 size);

    static const int kInputSize = 262144;
    std::vector<uchar> m_buffer;
    std::vector<OxAudioStreamPacketDescription> m_descriptions;
    boost::shared_ptr<OxAudioFrameReader> m_pReader;
};
