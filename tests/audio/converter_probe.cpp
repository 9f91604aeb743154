// Makes two converters (an MP3 decoder, then an AAC encoder) and prints one
// line each: the FFmpeg libraries loaded before, the outcome of each
// converter ("made" or its creation error as the program shows it), and
// the FFmpeg libraries loaded after. Nothing else is loaded or linked, so
// the lines show what the converter itself brings in.
#include "CAAudioConverter.h"

#include <QStringList>

#include <cstdio>
#include <link.h>

namespace {

QStringList loadedFFmpeg()
{
    QStringList names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const QString name = QString::fromLocal8Bit(info->dlpi_name).section('/', -1);
            if (name.startsWith("libav") || name.startsWith("libsw") || name.startsWith("libpostproc"))
                static_cast<QStringList*>(data)->append(name);
            return 0;
        },
        &names);
    names.sort();
    return names;
}

class Probe : public CAAudioConverter
{
public:
    using CAAudioConverter::CAAudioConverter;

protected:
    OxStatus ProvideInput(quint32& ioPackets, OxAudioBuffer&, OxAudioStreamPacketDescription**) override
    {
        ioPackets = 0;
        return 0;
    }
};

QString make(const OxAudioStreamBasicDescription& input, const OxAudioStreamBasicDescription& output)
{
    try {
        Probe converter(input, output);
        return "made";
    } catch (const CAXException& e) {
        return e.operation() + ": " + CAAudioConverter::StatusText(e.status());
    }
}

void print(const QString& line)
{
    std::printf("%s\n", line.toLocal8Bit().constData());
}

} // namespace

int main()
{
    OxAudioStreamBasicDescription pcm;
    pcm.mSampleRate = 44100;
    pcm.mFormatID = kAudioFormatLinearPCM;
    pcm.mFormatFlags = kLinearPCMFormatFlagIsSignedInteger | kLinearPCMFormatFlagIsPacked;
    pcm.mBytesPerPacket = pcm.mBytesPerFrame = 4;
    pcm.mFramesPerPacket = 1;
    pcm.mChannelsPerFrame = 2;
    pcm.mBitsPerChannel = 16;
    OxAudioStreamBasicDescription mp3;
    mp3.mSampleRate = 44100;
    mp3.mFormatID = kAudioFormatMPEGLayer3;
    mp3.mFramesPerPacket = 1152;
    mp3.mChannelsPerFrame = 2;
    OxAudioStreamBasicDescription aac = mp3;
    aac.mFormatID = kAudioFormatMPEG4AAC;
    aac.mFramesPerPacket = 1024;

    print("before: " + loadedFFmpeg().join(' '));
    print("decoder: " + make(mp3, pcm));
    print("encoder: " + make(pcm, aac));
    print("after: " + loadedFFmpeg().join(' '));
    std::fflush(stdout);
    return 0;
}
