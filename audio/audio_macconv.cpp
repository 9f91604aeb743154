/*
 * Answers a converter's requests for compressed audio with one reader call each, then describes
 * the bytes as packets. MP3 data is cut at its frame headers; other data forms a single packet.
 * The buffer and the descriptions are reused, so pointers to them hold only until the next
 * request.
 */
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
    // At the end of the data no packet was described, so the count is 0 with a success status,
    // unlike after a failed read.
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
        // Fewer than 4 bytes, or no usable header, make the rest one packet. With 417-byte frames,
        // 1000 bytes split into 417, 417 and 166.
        const int32_t frame = length >= 4 ? oxmp3_header_frame_length(m_buffer.data() + offset) : 0;
        if (frame > 0)
            length = std::min<qint64>(length, frame);
        m_descriptions.push_back(OxAudioStreamPacketDescription{offset, 0, static_cast<quint32>(length)});
        offset += length;
    }
}
