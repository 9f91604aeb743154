/*
 * Adapts the MP3 decoder class to AAC by overriding its format and decoder configuration hooks,
 * which the inherited InitMP3 calls.
 */
#include "audio_macfilelib.h"

#include "CAAudioConverter.h"
#include "OxAudioSpecificConfig.h"

audio_macfilelib::audio_macfilelib(boost::shared_ptr<OxAudioFrameReader> reader)
    : audio_maclib(std::move(reader))
{
}

QString audio_macfilelib::GetCodecName()
{
    return QStringLiteral("Core Audio AAC Decoder");
}

quint32 audio_macfilelib::InputFormatID(int framesPerPacket)
{
    return framesPerPacket == 1024 ? kAudioFormatMPEG4AAC : kAudioFormatMPEG4AAC_HE;
}

QByteArray audio_macfilelib::DecoderConfig(int channels, int sampleRate)
{
    OxMPEG4AudioConfig config = AACStreamDescription();
    // Object type 0 is the zero-initialised state, so no description was set. The fallback, with 2
    // for AAC LC, fills a local copy and leaves the stored description unchanged.
    if (config.object_type == 0) {
        config.object_type = 2;
        config.sampling_index = SamplingIndex(sampleRate);
        config.sample_rate = sampleRate;
        config.channels = channels;
    }
    uint8_t bytes[2];
    OxAudioSpecificConfig::ox_put_audio_specific_config(config, bytes);
    return QByteArray(reinterpret_cast<const char*>(bytes), 2);
}
