/*
 * Numbers the output formats that both LAME encoders offer and holds the small checks they share.
 * An index runs through three blocks in turn, CBR, ABR and VBR, and getSupportedFormat turns it
 * into a rate, a bit rate or a quality. The tables' order and lengths decide what each index
 * means, so a change to them shifts the formats behind it.
 */
#include "audio_lamelib.h"

#include <QSettings>

namespace {

constexpr int kHighRates[3] = {48000, 44100, 32000};
constexpr int kHighBitRates[14] = {320, 256, 224, 192, 160, 128, 112, 96, 80, 64, 56, 48, 40, 32};
constexpr int kMidRates[3] = {24000, 22050, 16000};
constexpr int kMidBitRates[14] = {160, 144, 128, 112, 96, 80, 64, 56, 48, 40, 32, 24, 16, 8};
constexpr int kLowRates[3] = {12000, 11025, 8000};
constexpr int kLowBitRates[8] = {64, 56, 48, 40, 32, 24, 16, 8};
constexpr int kAbrBitRates[17] = {8, 10, 12, 14, 16, 20, 24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128};
// Each rate is paired with each bit rate of its group: 42 + 42 + 24 = 108.
constexpr int kCbrFormats = 3 * 14 + 3 * 14 + 3 * 8;
constexpr int kAbrFormats = 17;
constexpr int kVbrFormats = 10;

// Index n of the CBR block: its rate and bit rate.
void CbrFormat(int n, int& rate, int& kbps)
{
    // The bit rate changes fastest. For n = 60, 60 - 42 = 18 gives 18 / 14 = 1, so 22050 Hz, and
    // 18 % 14 = 4, so 96 kbps.
    if (n < 42) {
        rate = kHighRates[n / 14];
        kbps = kHighBitRates[n % 14];
    } else if (n < 84) {
        rate = kMidRates[(n - 42) / 14];
        kbps = kMidBitRates[(n - 42) % 14];
    } else {
        rate = kLowRates[(n - 84) / 8];
        kbps = kLowBitRates[(n - 84) % 8];
    }
}

QString VbrNote(int quality)
{
    switch (quality) {
    case 0:
        return QStringLiteral(" (best)");
    case 2:
        return QStringLiteral(" (recommended)");
    case 4:
        return QStringLiteral(" (default)");
    case 9:
        return QStringLiteral(" (smallest)");
    default:
        return QString();
    }
}

} // namespace

audio_lamelib::audio_lamelib(boost::shared_ptr<OxAudioFrameReader> reader)
    : audio_lib(std::move(reader))
{
}

QString audio_lamelib::ConfiguredLocation()
{
    return QSettings().value(QStringLiteral("Settings/LameAppLocation")).toString();
}

supported_format* audio_lamelib::getSupportedFormat(int index)
{
    if (index < 0 || index >= kCbrFormats + kAbrFormats + kVbrFormats || Location().isEmpty())
        return nullptr;
    // Made anew on each call, and no pointer to it is kept here.
    auto* format = new supported_format;
    format->index = index;
    format->channels = 0;
    format->accepts24Bit = Accepts24Bit();
    format->vbrQuality = -1;
    if (index < kCbrFormats) {
        CbrFormat(index, format->sampleRate, format->bitrate);
        format->mode = bitrate_mode_cbr;
        // arg() fills the lowest marker first, so the bit rate goes to %1 although it is printed
        // second: index 0 reads "48000Hz, 320 kbps".
        format->description =
            QStringLiteral("LAME encoder: %2Hz, %1 kbps (CBR)").arg(format->bitrate).arg(format->sampleRate);
    } else if (index < kCbrFormats + kAbrFormats) {
        format->sampleRate = 0;
        format->bitrate = kAbrBitRates[index - kCbrFormats];
        format->mode = bitrate_mode_abr;
        format->description = QStringLiteral("LAME encoder: %1 kbps (ABR)").arg(format->bitrate);
    } else {
        const int quality = index - kCbrFormats - kAbrFormats;
        // A rate of 0 stands for the input's rate, and a bit rate of -1 for none fixed.
        format->sampleRate = 0;
        format->bitrate = -1;
        format->mode = bitrate_mode_vbr;
        format->vbrQuality = quality;
        format->description = QStringLiteral("LAME encoder: VBR quality %1").arg(quality) + VbrNote(quality);
    }
    return format;
}

bool audio_lamelib::CanEncode(int channels, int outChannels, bool encoding)
{
    // Zero input channels are refused, as audio_dlllib divides by the count when it encodes.
    return encoding && channels != 0 && (outChannels == channels || outChannels == 0);
}

// Adding 0.5 before the cast rounds to the nearest rate: 44100 with a factor of 1.1 is 40090.9 and
// gives 40091.
int audio_lamelib::InputRate(int sampleRate, double rateFactor)
{
    // A factor of 0 or less would not be a rate change at all.
    return static_cast<int>(sampleRate / (rateFactor > 0 ? rateFactor : 1.0) + 0.5);
}
