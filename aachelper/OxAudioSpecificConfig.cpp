/*
 * Decodes a stream description from an AudioSpecificConfig's bits or an ADTS header into one
 * config struct, and packs such a struct back into two bytes. Both parsers fill a local copy and
 * hand it over only on success, so a failed call leaves the caller's struct as it was. Both refuse
 * core sampling indexes above 12, which keeps the rate lookup inside its table.
 */
#include "OxAudioSpecificConfig.h"

#include "OxAdtsHeader.h"
#include "OxBitReader.h"

#include <cstring>

namespace {
constexpr int kSampleRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                  22050, 16000, 12000, 11025, 8000,  7350};
constexpr int kChannels[14] = {0, 1, 2, 3, 4, 5, 6, 8, 0, 0, 0, 7, 8, 24};
constexpr int AOT_SBR = 5;
constexpr int AOT_PS = 29;

int ReadObjectType(OxBitReader& r)
{
    // 31 is an escape: six more bits count on from 32, so 31 followed by 10 reads as type 42.
    const int type = r.Read(5);
    return type == 31 ? 32 + static_cast<int>(r.Read(6)) : type;
}

int ReadSampleRate(OxBitReader& r, int* index)
{
    *index = r.Read(4);
    // Index 15 is followed by the rate itself in 24 bits; 13 and 14 have no table entry and give
    // 0.
    return *index == 15 ? static_cast<int>(r.Read(24)) : OxAudioSpecificConfig::SampleRate(*index);
}
} // namespace

int OxAudioSpecificConfig::SampleRate(int samplingIndex)
{
    return samplingIndex >= 0 && samplingIndex < 13 ? kSampleRates[samplingIndex] : 0;
}

bool OxAudioSpecificConfig::ParseAudioSpecificConfig(const uint8_t* data, size_t size, OxMPEG4AudioConfig* c)
{
    if (!data || size < 2)
        return false;
    OxMPEG4AudioConfig parsed{};
    OxBitReader r(data, size);
    // The bytes 0x12 0x10 split into 00010, 0100 and 0010: type 2, index 4 (44100 Hz), channel
    // configuration 2.
    parsed.object_type = ReadObjectType(r);
    parsed.sample_rate = ReadSampleRate(r, &parsed.sampling_index);
    // An explicit rate (index 15) cannot be written back into the two-byte
    // configuration or an ADTS header.
    if (parsed.sampling_index > 12)
        return false;
    parsed.chan_config = r.Read(4);
    // Four bits reach 15 but the table has 14 entries, so this check must come before the lookup.
    if (parsed.chan_config >= 14)
        return false;
    parsed.channels = kChannels[parsed.chan_config];
    parsed.sbr = -1;
    parsed.ps = -1;
    // The MP3onMP4 draft reuses object type 29; its config starts differently.
    const bool ps = parsed.object_type == AOT_PS && !((r.Peek(3) & 3) && !(r.Peek(9) & 0x3f));
    if (parsed.object_type == AOT_SBR || ps) {
        if (ps)
            parsed.ps = 1;
        parsed.ext_object_type = AOT_SBR;
        parsed.sbr = 1;
        parsed.ext_sample_rate = ReadSampleRate(r, &parsed.ext_sampling_index);
        // The first type was only the SBR or PS signal; the core's own type follows the extension
        // rate and replaces it.
        parsed.object_type = ReadObjectType(r);
    }
    // Backward-compatible signalling: a sync extension somewhere behind the
    // core's specific config.
    while (r.SizeBits() > r.Position() + 15) {
        if (r.Peek(11) != 0x2b7) {
            r.Skip(1);
            continue;
        }
        r.Skip(11);
        parsed.ext_object_type = ReadObjectType(r);
        // A 0 bit records SBR as absent, which differs from -1. An extension rate equal to the
        // core's puts sbr back to unknown.
        if (parsed.ext_object_type == AOT_SBR && (parsed.sbr = r.Read(1)) == 1) {
            parsed.ext_sample_rate = ReadSampleRate(r, &parsed.ext_sampling_index);
            if (parsed.ext_sample_rate == parsed.sample_rate)
                parsed.sbr = -1;
        }
        if (r.SizeBits() > r.Position() + 11 && r.Read(11) == 0x548)
            parsed.ps = r.Read(1);
        break;
    }
    // The reader gives zeros past the end, so a config cut off inside a field shows only here.
    if (r.Overrun())
        return false;
    parsed.frame_length = 1024;
    *c = parsed;
    return true;
}

bool OxAudioSpecificConfig::ParseAdtsHeader(const uint8_t* data, size_t size, OxMPEG4AudioConfig* c)
{
    OxAdtsHeader header;
    if (!OxAdtsHeader::Parse(data, size, &header))
        return false;
    OxMPEG4AudioConfig parsed{};
    parsed.object_type = header.objectType;
    parsed.sampling_index = header.samplingIndex;
    // Parse let through no index above 12, and a three-bit channel configuration stays below 8, so
    // both lookups are in range.
    parsed.sample_rate = SampleRate(header.samplingIndex);
    parsed.chan_config = header.channelConfig;
    parsed.channels = kChannels[header.channelConfig];
    parsed.sbr = -1;
    parsed.ps = -1;
    parsed.frame_length = 1024;
    *c = parsed;
    return true;
}

int OxAudioSpecificConfig::CoreChannels(const OxMPEG4AudioConfig& config)
{
    if (config.ps == 1 && config.chan_config == 1)
        return 1;
    return config.channels;
}

void OxAudioSpecificConfig::ox_put_audio_specific_config(const OxMPEG4AudioConfig& config, uint8_t out[2])
{
    int objectType = config.object_type;
    if (objectType == AOT_SBR || objectType == AOT_PS)
        objectType = 2;
    // Type 2, index 4 and one channel give 0x1000 + 0x200 + 0x08, stored high byte first as 0x12
    // 0x08.
    const unsigned bits = (unsigned(objectType & 31) << 11) | (unsigned(config.sampling_index & 15) << 7) |
                          (unsigned(CoreChannels(config) & 15) << 3);
    out[0] = static_cast<uint8_t>(bits >> 8);
    out[1] = static_cast<uint8_t>(bits);
}
