// OxAudioGenerator: a frame range of an edit list as a read-only stream of
// 16-bit PCM, decoded on demand.
//
// Playback's output device pulls from it; the decode thread reads it without
// a device. A range set by start() takes effect at the next read; a new
// range keeps the decoder (and its pitch and tempo state) and only swaps the
// compressed stream under it. Besides the PCM it keeps position records
// that map the device's played time back to a fractional frame of the edit
// list, across scrubs and tempo changes. Within a range the data ends after
// the fourth empty read, or at once when decoding fails (errorText()).
//
// Every entry point except getDecodedMaxVol takes the one mutex; the edit
// list is read without the document's lock, so the owner keeps it from
// being edited meanwhile.
#pragma once

#include "OxEngineTypes.h"
#include "audio_lib.h"

#include <QIODevice>
#include <QList>
#include <QMutex>

#include <deque>

class OxAudioFrameReader;
class OxAudioOutput;

class OxAudioGenerator : public QIODevice
{
    Q_OBJECT
public:
    // rateFactor: output rate / source rate; outChannels 0: as the source;
    // playback false for the decode thread (frame sizes computed up front).
    // The list must have a first fragment.
    OxAudioGenerator(OxAudioOutput* output, OxRepackInfoPtrListPtr list, double rateFactor, int outChannels,
                     QObject* parent, bool playback);
    ~OxAudioGenerator() override;

    // Sets the range the next read starts (count -1: to the end of the
    // list) and opens the device; true.
    bool start(qint64 startFrame, qint64 numFrames);
    // Applies a pending range now; true when there was none. False when the
    // range's stream cannot be opened or the decoder cannot be set up: the
    // data then ends and errorText() says why. Without the mutex: the owner
    // calls it once, before anything else can reach the generator.
    bool start_gen();
    // Closes stream and decoder and the device (aboutToClose()); the
    // generator is not used again.
    void stop();

    // Up to maxlen bytes of PCM, fewer (or none) when the data ended.
    qint64 readData(char* data, qint64 maxlen) override;
    bool isSequential() const override { return true; }
    // PCM bytes of the current range not yet decoded.
    qint64 bytesAvailable() const override;
    // No decoder or no stream, or the compressed stream has ended (PCM may
    // still wait in the decoder).
    bool atEnd() const override;

    // The position heard after playedUSecs of the device's output (its
    // OxAudioOutput::playedUSecs()) as a fractional frame, with the levels
    // since the previous call; -1 while nothing has been heard, the device
    // is suspended or nothing maps. A stopped device, or one that has
    // played everything after the data ended, gives the range end. Never
    // beyond the range end.
    double GetTotalFramesPlayed(double playedUSecs, short& volLeft, short& volRight);
    // The decoder's highest peaks so far; 0, 0 without a decoder.
    void getDecodedMaxVol(short& left, short& right);
    // The range's data has ended: the fourth empty read, or a failure.
    bool DataEnded() const;
    // Why the data ended early; empty when it did not.
    QString errorText() const;

public slots:
    void VolumeChanged(double value);
    void PitchChanged(double value);
    // A tempo factor; it reaches the decoder at the next read.
    void TempoChanged(double value);

protected:
    qint64 writeData(const char*, qint64) override { return 0; }

private:
    struct PositionRecord
    {
        double frame;       // fractional frame of the edit list
        double samplesPut;  // the decoder's input count when it was made
        double outputTime;  // microseconds of output from which it applies
        double tempo;       // tempo factor in force from then
    };

    // Hands a changed tempo to the decoder, with a record of where it starts.
    void CheckTempoChanged();
    bool Fail(const QString& text);
    // DataEnded() under the caller's lock.
    bool Ended() const;

    mutable QMutex m_mutex;
    OxRepackInfoPtrListPtr m_pFragmentsIn;
    OxAudioOutput* m_pOutput;
    double m_rateFactor;
    int m_outChannels;
    bool m_bPlayback;

    OxFrameSizeInfoPtr m_pFormat;
    int m_samplesPerFrame = 0;
    int m_channels = 0;
    int m_sampleRate = 0;
    qint64 m_bytesPerFrame = 0;
    double m_usPerOutputSample = 0;

    qint64 m_pendingStart = -1;
    qint64 m_pendingCount = -1;
    qint64 m_currentStart = 0;
    qint64 m_currentCount = 0;

    QIODevice* m_pStream = nullptr;
    boost::shared_ptr<OxAudioFrameReader> m_pReader;
    QList<audio_lib::Ptr> m_decoders;
    audio_lib::Ptr m_pDecoder;

    double m_volume = 1.0;
    double m_pitch = 0.0;
    double m_requestedTempo = 1.0;
    double m_handedTempo = 1.0;
    int m_emptyReadAllowance = 3;
    bool m_bEndOfData = false;
    QString m_errorText;
    std::deque<PositionRecord> m_records;
};
