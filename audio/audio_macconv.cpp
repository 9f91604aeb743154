#include "audio_macconv.h"

#include "OxAudioFrameReader.h"
#include "oxmp3_get_main_data_size.h"

#include <algorithm>

audio_macconv::audio_macconv(const OxAudioStreamBasicDescription& input, const OxAudioStreamBasicDescription& output,
                             boost::shared_ptr<OxAudioFrameReader> reader, const QByteArray& decoderConfig)
    : CAAudioConverter(input, output, decoderConfig)
    , m_buffer(kInputSize)
    , m_pReader(std::move(reader))
{
}

OxStatus audio_macconv::ProvideInput(quint32& ioPackets, OxAudioBuffer& data,
                                     OxAudioStreamPacketDescription** descriptions)
{
    const qint64 size = m_pReader ? m_pReader->fread(m_buffer.data(), kInputSize, 1) : 0;
    if (size < 0) {
        ioPackets = 0;
        return kOxConverterErr_InputFailed;
    }
    data.mData = m_buffer.data();
    data.mDataByteSize = static_cast<quint32>(size);
    data.mNumberChannels = InputFormat().mChannelsPerFrame;
    m_descriptions.clear();
    if (size > 0 && InputFormat().mFormatID == kAudioFormatMPEGLayer3)
        SplitMp3Frames(size);
    else if (size > 0)
        m_descriptions.push_back(OxAudioStreamPacketDescription{0, 0, static_cast<quint32>(size)});
    ioPackets = static_cast<quint32>(m_descriptions.size());
    if (descriptions)
        *descriptions = m_descriptions.data();
    return 0;
}

void audio_macconv::SplitMp3Frames(qint64 size)
{
    qint64 offset = 0;
    while (offset < size) {
        qint64 length = size - offset;
        const uchar* h = m_buffer.data() + offset;
        if (length >= 4 && h[0] == 0xff && (h[1] & 0xe0) == 0xe0) {
            static const int versions[4] = {2, -1, 1, 0}; // 2.5, reserved, 2, 1
            const int version = versions[(h[1] >> 3) & 3];
            const int bitrateIndex = h[2] >> 4;
            const int samplingIndex = (h[2] >> 2) & 3;
            if (version >= 0 && bitrateIndex > 0 && bitrateIndex < 15 && samplingIndex < 3)
                length = std::min<qint64>(length, oxmp3_frame_length(version, samplingIndex, bitrateIndex, (h[2] >> 1) & 1));
        }
        m_descriptions.push_back(OxAudioStreamPacketDescription{offset, 0, static_cast<quint32>(length)});
        offset += length;
    }
}
