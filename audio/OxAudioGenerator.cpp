/*
 * Turns a range of the edit list into PCM for whoever reads the device, and turns played time back
 * into a frame number. start() only notes a range; the next readData() applies it through
 * start_gen(), hands over a changed tempo in CheckTempoChanged(), then pulls from the decoder.
 * start_gen() and CheckTempoChanged() append to m_records, which GetTotalFramesPlayed() searches
 * and trims. The reading side and the position side may run at different moments, so they share
 * this state under m_mutex.
 */
#include "OxAudioGenerator.h"

#include "OxAssert.h"
#include "OxAudioFrameReader.h"
#include "OxAudioListFileIO.h"
#include "OxAudioOutput.h"
#include "OxFileTypeFactory.h"
#include "OxFrameSizeInfo.h"
#include "OxRepackInfo.h"
#include "OxRepackInfoPtrList.h"

#include <QMutexLocker>

#include <algorithm>
#include <climits>
#include <cstdio>

OxAudioGenerator::OxAudioGenerator(OxAudioOutput* output, OxRepackInfoPtrListPtr list, double rateFactor,
                                   int outChannels, QObject* parent, bool playback)
    : QIODevice(parent)
    , m_pFragmentsIn(std::move(list))
    , m_pOutput(output)
    , m_rateFactor(rateFactor)
    , m_outChannels(outChannels)
    , m_bPlayback(playback)
{
    // The first fragment's format stands for the whole list: sample rate, channels and frame
    // length are read from it alone.
    const auto first_it = m_pFragmentsIn->GetStdList()->begin();
    // Without frames (a failed assertion) the stream does not open and
    // start_gen fails before it needs the format.
    if (OX_ASSERT(first_it != m_pFragmentsIn->GetStdList()->end()))
        m_pFormat = (*first_it)->GetFramesSizeInfo();
}

OxAudioGenerator::~OxAudioGenerator()
{
    // stop() nulls m_pStream after closing it, so a stopped generator does not close the stream
    // twice here.
    if (m_pStream)
        OxRepackInfoPtrList::fclose(m_pStream);
}

bool OxAudioGenerator::start(qint64 startFrame, qint64 numFrames)
{
    QMutexLocker lock(&m_mutex);
    // A second start() before the next read overwrites the first, so only the latest of several
    // quick scrubs is decoded.
    m_pendingStart = startFrame;
    m_pendingCount = numFrames;
    if (!isOpen())
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return true;
}

bool OxAudioGenerator::Fail(const QString& text)
{
    // Returns false so that start_gen() can report a failure and leave in one statement.
    m_errorText = text;
    m_bEndOfData = true;
    return false;
}

bool OxAudioGenerator::start_gen()
{
    if (m_pendingStart < 0)
        return true;
    const qint64 start = m_pendingStart;
    qint64 count = m_pendingCount;
    // Cleared before anything below can fail, so a range that cannot be opened is not tried again
    // at each read.
    m_pendingStart = m_pendingCount = -1;
    // With 1000 frames in the list and a start of 400, a count of -1 becomes 600.
    if (count == -1)
        count = m_pFragmentsIn->GetTotalFrames() - start;
    // Every frame the decoder was given of the previous range plays before
    // the new range: where that range ends, in the records' frames.
    double previousEnd = double(m_currentStart);
    // Has to be read before the old stream is closed below. A range begun at frame 100 with 40
    // frames decoded ends at 140.
    if (auto* previous = dynamic_cast<OxAudioListFileIO*>(m_pStream))
        previousEnd += double(previous->GetLastDecodedFrames());
    m_currentStart = start;
    m_currentCount = count;

    OxRepackInfoPtrListPtr copy = m_pFragmentsIn->Select(start, count);
    if (!m_bPlayback)
        OxRepackInfoPtrList::CalcNewFrameSizes(copy, false);
    if (m_pStream)
        OxRepackInfoPtrList::fclose(m_pStream);
    m_pStream = OxRepackInfoPtrList::fopen("rb", copy, m_bPlayback ? 100 : 0);
    auto* stream = dynamic_cast<OxAudioListFileIO*>(m_pStream);
    // Done even when opening failed and stream is null, so the reader does not keep pointing at
    // the stream just closed.
    if (m_pReader)
        m_pReader->SetNewStream(stream);
    if (!stream) {
        std::printf("cannot open 'fragment list' input file\n");
        return Fail(QStringLiteral("cannot open 'fragment list' input file"));
    }

    const bool firstRange = !m_pDecoder;
    if (firstRange) {
        m_pReader.reset(new OxAudioFrameReader(stream));
        m_decoders = audio_lib::AudioLibFactory(m_pReader, false, OxAudioType_Factory(m_pFragmentsIn));
        if (m_decoders.isEmpty())
            return Fail(tr("No audio decoder is available."));
        m_pDecoder = m_decoders.first();
        m_samplesPerFrame = m_pFormat->GetSamplesPerFrame();
        m_channels = m_pFormat->GetChannels();
        m_sampleRate = m_pFormat->GetSampleRate();
        m_bytesPerFrame = qint64(m_samplesPerFrame) * m_channels * 2;
        // Time per sample at the output rate: a 44100 Hz source with a factor of 48000/44100 gives
        // about 20.83 microseconds.
        m_usPerOutputSample = 1000000.0 / m_sampleRate / m_rateFactor;
    }
    // Reset before the decoder is initialised, because a Fail() further down must leave
    // m_bEndOfData set.
    m_emptyReadAllowance = 3;
    m_bEndOfData = false;
    if (firstRange) {
        if (OxMPEG4AudioConfig* config = GetAACType_Factory(m_pFormat))
            m_pDecoder->SetAACStreamDescription(*config);
        if (!m_pDecoder->InitMP3(m_channels, 16, m_sampleRate, m_samplesPerFrame, bitrate_mode_vbr, 0, 0, m_rateFactor,
                                 m_outChannels, 0, false)) {
            const QString reason = m_pDecoder->errorText();
            return Fail(reason.isEmpty() ? tr("Unable to initialize the audio decoder.") : reason);
        }
    }
    // Values set while there was no decoder were only stored, so they are handed over here.
    m_pDecoder->VolumeChanged(m_volume);
    m_pDecoder->PitchChanged(m_pitch);
    m_pDecoder->TempoChanged(m_requestedTempo);

    // The new range is heard once the previous one has played to its end.
    PositionRecord record{double(start), 0.0, 0.0, m_requestedTempo};
    // The first record starts at output time 0. A later one starts where the old range's audio
    // runs out: 40 frames of 1152 samples at 48000 Hz add 960000 microseconds at tempo 1, or
    // 480000 at tempo 2.
    if (!m_records.empty() && m_pOutput) {
        const PositionRecord& last = m_records.back();
        const double samples = (previousEnd - last.frame) * m_samplesPerFrame;
        record.samplesPut = last.samplesPut + samples;
        record.outputTime = last.outputTime + samples * 1000000.0 / m_sampleRate / last.tempo;
    }
    m_records.push_back(record);
    // Marks the tempo as delivered, so the CheckTempoChanged() that follows in readData() adds no
    // second record.
    m_handedTempo = m_requestedTempo;
    return true;
}

void OxAudioGenerator::stop()
{
    {
        // The lock ends with this block, before close(): aboutToClose() runs connected slots
        // directly, and one that asks for errorText() would deadlock on the non-recursive mutex.
        QMutexLocker lock(&m_mutex);
        if (m_pStream)
            OxRepackInfoPtrList::fclose(m_pStream);
        m_pStream = nullptr;
        if (m_pDecoder)
            m_pDecoder->ExitMP3();
        m_pDecoder.reset();
        m_decoders.clear();
        m_pReader.reset();
    }
    close();
}

void OxAudioGenerator::CheckTempoChanged()
{
    if (!m_pDecoder || m_requestedTempo == m_handedTempo)
        return;
    // Both counts are taken before the decoder gets the new tempo, so everything up to here is
    // credited to the old one.
    const double put = double(m_pDecoder->getTotalPutSamples());
    const double received = double(m_pDecoder->getTotalReceivedSamples());
    PositionRecord record{double(m_currentStart), put, 0.0, m_requestedTempo};
    if (!m_records.empty()) {
        const PositionRecord& last = m_records.back();
        // From a record at frame 100, 11520 further input samples at 1152 per frame give frame
        // 110.
        record.frame = last.frame + (put - last.samplesPut) / m_samplesPerFrame;
        record.outputTime = received * m_usPerOutputSample;
    }
    m_records.push_back(record);
    m_pDecoder->TempoChanged(m_requestedTempo);
    m_handedTempo = m_requestedTempo;
}

qint64 OxAudioGenerator::readData(char* data, qint64 maxlen)
{
    if (maxlen <= 0)
        return 0;
    QMutexLocker lock(&m_mutex);
    if (!start_gen())
        return 0;
    CheckTempoChanged();
    if (!m_pDecoder || !m_pStream)
        return 0;

    // Whole output frames only: a smaller remainder could never be filled.
    const int frameBytes = 2 * (m_outChannels > 0 ? m_outChannels : m_channels);
    qint64 delivered = 0;
    while (maxlen - delivered >= frameBytes) {
        const int got = m_pDecoder->readDecodedMP3(data + delivered, int(std::min<qint64>(maxlen - delivered, INT_MAX)));
        if (got > 0) {
            delivered += got;
            continue;
        }
        // A negative result uses up none of the empty-read allowance; the decoder is simply asked
        // again.
        if (got < 0)
            continue;
        if (!m_pDecoder->errorText().isEmpty()) {
            // PCM already delivered in this call is still returned; the error shows through
            // DataEnded() and errorText().
            Fail(m_pDecoder->errorText());
            break;
        }
        // Empty reads add up over the whole range: a successful read in between does not refill
        // the allowance.
        if (m_emptyReadAllowance > 0) {
            --m_emptyReadAllowance;
            continue;
        }
        m_bEndOfData = true;
        break;
    }
    return delivered;
}

qint64 OxAudioGenerator::bytesAvailable() const
{
    QMutexLocker lock(&m_mutex);
    qint64 bytes = m_currentCount * m_bytesPerFrame;
    if (m_pDecoder)
        bytes -= 2 * qint64(m_channels)
               * (m_pDecoder->getTotalPutSamples() - qint64(m_pDecoder->NumUnprocessedSamples()));
    return std::max<qint64>(bytes, 0);
}

bool OxAudioGenerator::atEnd() const
{
    QMutexLocker lock(&m_mutex);
    return !m_pDecoder || !m_pStream || OxRepackInfoPtrList::oxfeof(m_pStream);
}

double OxAudioGenerator::GetTotalFramesPlayed(double playedUSecs, short& volLeft, short& volRight)
{
    QMutexLocker lock(&m_mutex);
    if (!m_pOutput || !m_pDecoder)
        return -1;
    const double rangeEnd = double(m_currentStart + m_currentCount);
    const QAudio::State state = m_pOutput->state();
    if (state == QAudio::StoppedState || (Ended() && playedUSecs >= double(m_pOutput->processedUSecs())))
        return rangeEnd;
    // Idle: an underrun, or the data has ended; what was given still plays.
    if (state != QAudio::ActiveState && state != QAudio::IdleState)
        return -1;

    const double t = playedUSecs;
    double value = -1;
    auto found = m_records.end();
    if (t > 0) {
        // Searched from the newest record back, for the latest one already audible at t. Records
        // of a range or tempo still queued in the device are passed over.
        for (auto it = m_records.end(); it != m_records.begin();) {
            --it;
            if (it->outputTime <= t) {
                found = it;
                break;
            }
        }
    }
    if (found != m_records.end()) {
        // With a record at frame 100, time 1000000 and tempo 2, t = 1240000 is 11520 samples at
        // 48000 Hz, or 10 frames of 1152; doubled by the tempo this gives 120, reported as 120.5.
        const double position =
            found->frame + m_sampleRate * ((t - found->outputTime) / 1000000.0 / m_samplesPerFrame) * found->tempo;
        value = position + 0.5;
        // Played time does not run backwards, so older records are finished with. The found one
        // stays, as later times still map from it.
        m_records.erase(m_records.begin(), found);
    }
    m_pDecoder->getDecodedVolLevels(volLeft, volRight);
    return std::min(value, rangeEnd);
}

void OxAudioGenerator::getDecodedMaxVol(short& left, short& right)
{
    left = right = 0;
    if (m_pDecoder)
        m_pDecoder->getDecodedMaxVol(left, right);
}

bool OxAudioGenerator::DataEnded() const
{
    QMutexLocker lock(&m_mutex);
    return Ended();
}

// Takes no lock itself, since GetTotalFramesPlayed() calls it with the mutex already held.
bool OxAudioGenerator::Ended() const
{
    return m_bEndOfData || m_emptyReadAllowance <= 0;
}

QString OxAudioGenerator::errorText() const
{
    QMutexLocker lock(&m_mutex);
    return m_errorText;
}

void OxAudioGenerator::VolumeChanged(double value)
{
    QMutexLocker lock(&m_mutex);
    if (m_pDecoder && value != m_volume)
        m_pDecoder->VolumeChanged(value);
    m_volume = value;
}

void OxAudioGenerator::PitchChanged(double value)
{
    QMutexLocker lock(&m_mutex);
    if (m_pDecoder && value != m_pitch)
        m_pDecoder->PitchChanged(value);
    m_pitch = value;
}

void OxAudioGenerator::TempoChanged(double value)
{
    QMutexLocker lock(&m_mutex);
    // Not passed to the decoder here, unlike volume and pitch: a tempo change bends the mapping
    // from time to frames, so CheckTempoChanged() must record the decoder's counts at the same
    // moment.
    m_requestedTempo = value;
}
