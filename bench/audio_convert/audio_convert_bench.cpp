// One conversion as the program does it: open the source, decode it through
// OxDecodeThread into the encoder sink, put the result into place (or only
// scan the peaks), with the settings users get by default: m4a is AAC at
// 160 kbit/s, mp3lib and mp3prog encode MP3 at LAME's VBR quality 4 with the
// LAME library or the lame program found in their default places. Prints
// the wall time and the peak memory.
// usage: audio_convert_bench SOURCE OUTPUT wav|m4a|mp3lib|mp3prog|scan
#include "AudioInfo.h"
#include "BenchTools.h"
#include "OxDecodeThread.h"
#include "OxFrameSizeInfo.h"
#include "OxLibavLoad.h"
#include "audio_cmdlib.h"
#include "audio_dlllib.h"
#include "audio_lib.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryFile>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: audio_convert_bench SOURCE OUTPUT wav|m4a|mp3lib|mp3prog|scan\n");
        return 2;
    }
    gp_OxLibavLoad = new OxLibavLoad();
    const QString mode = argv[3];
    QElapsedTimer clock;
    clock.start();

    OxRepackInfoPtrListPtr list = openWholeSource(argv[1]);
    if (!list)
        return 1;
    const OxFrameSizeInfoPtr format = list->GetFirstFramesSizeInfo();
    const int rate = format->GetSampleRate();
    const int channels = format->GetChannels();

    const bool encode = mode != "scan";
    QAudioFormat pcm;
    audio_lib::Ptr encoder;
    if (encode) {
        pcm.setSampleRate(rate);
        pcm.setChannelCount(channels);
        pcm.setSampleSize(16);
        pcm.setSampleType(QAudioFormat::SignedInt);
        pcm.setByteOrder(QAudioFormat::LittleEndian);
        pcm.setCodec("audio/pcm");
        const boost::shared_ptr<OxAudioFrameReader> none;
        if (mode == "mp3lib") {
            encoder.reset(new audio_dlllib(none));
        } else if (mode == "mp3prog") {
            encoder.reset(new audio_cmdlib(none));
        } else {
            const QString type = mode == "wav" ? "wav" : "aac";
            for (const audio_lib::Ptr& codec : audio_lib::AudioLibFactory(none, true, "wav"))
                if (codec->GetFileType() == type)
                    encoder = codec;
        }
        if (!encoder || !encoder->IsValid()) {
            std::fprintf(stderr, "no encoder for %s\n", qPrintable(mode));
            return 1;
        }
    }
    const bool mp3 = mode.startsWith("mp3");
    OxDecodeThread thread(list, pcm, encoder, mp3 ? bitrate_mode_vbr : bitrate_mode_cbr, mp3 ? 0 : 160, mp3 ? 4 : 0,
                          encode ? 1.0 : 0.0, encode ? channels : 0, encode ? rate : 0, encode, 1.0, 0.0, nullptr);
    thread.start();
    thread.wait();
    if (!thread.m_errorText.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(thread.m_errorText));
        return 1;
    }
    if (encode) {
        const QString error = AudioInfo::CopyTempFileHeaderAndFrames(*thread.getDestFile(), argv[2], mode == "m4a", rate, channels);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
    std::printf("ms %lld\npeak_kb %ld\n", clock.elapsed(), peakKilobytes());
    return 0;
}
