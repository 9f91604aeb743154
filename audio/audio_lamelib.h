// audio_lamelib: what the two LAME encoders share.
//
// Both take the LAME location from "Settings/LameAppLocation" when they are
// made, bypass the base PCM pipeline (LAME gets the true input rate and
// resamples itself) and offer the same 135 output formats: CBR at nine
// rates, ABR and VBR at the input's rate. Subclasses supply the encoding:
// audio_dlllib through the libmp3lame library, audio_cmdlib through the lame
// program.
#pragma once

#include "audio_lib.h"

class audio_lamelib : public audio_lib
{
public:
    explicit audio_lamelib(boost::shared_ptr<OxAudioFrameReader> reader);

    QString GetFileType() override { return QStringLiteral("mp3"); }
    bool IsPullDecoder() override { return false; }
    // Formats 0..134 (null otherwise, and null while no location is known):
    // CBR 0..107, ABR 108..124, VBR quality 0..9 at 125..134.
    supported_format* getSupportedFormat(int index) override;

    // The location the user configured; empty when none.
    static QString ConfiguredLocation();

protected:
    // The location this codec uses; empty when LAME was not found.
    virtual QString Location() const = 0;
    // Whether the encoder takes 24-bit input.
    virtual bool Accepts24Bit() const = 0;

    // LAME encodes only with as many output channels as input channels (0
    // counts as the same); false otherwise.
    static bool CanEncode(int channels, int outChannels, bool encoding);
    // The true input rate: the sink's rate before the rate factor.
    static int InputRate(int sampleRate, double rateFactor);

    int decodeMP3Worker(const uchar*, int, uchar*, int, int*) override { return -1; }
    int encodeMP3Worker(const uchar*, int, uchar*, int, int*) override { return -1; }
    int readDecodedMP3Worker(char*, int) override { return 0; }
};
