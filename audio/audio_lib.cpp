/*
 * Carries 16-bit PCM between the caller and a codec's worker methods, applying gain, channel
 * mapping and, when needed, SoundTouch for rate, pitch and tempo. Decoding collects the worker's
 * PCM in m_staging and ProcessDecoded turns it into output; encoding processes the caller's PCM
 * into m_outputStaging and passes that to encodeMP3Worker. SetBlockSizes has to come before
 * InitMP3, which sizes the buffers from it and must succeed before PCM can flow either way. Peaks
 * are measured while decoding and handed on by SetNextMaxVol.
 */
#include "audio_lib.h"

#include "CAAudioConverter.h"
#include "OxAudioFrameReader.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Clamps before the cast, since converting a float outside the range of qint16 is undefined. The
// range is symmetric, so -32768 does not come out; fractions are cut towards zero.
qint16 to16(float x)
{
    const float v = x * 32767.0f;
    if (v < -32767.0f)
        return -32767;
    if (v >= 32767.0f)
        return 32767;
    return static_cast<qint16>(v);
}

} // namespace

audio_lib::audio_lib(boost::shared_ptr<OxAudioFrameReader> reader)
    : m_pReader(std::move(reader))
{
}

audio_lib::~audio_lib() = default;

bool audio_lib::AppendValidLib(QList<Ptr>& list, Ptr codec)
{
    const bool valid = codec->IsValid();
    if (valid)
        list.append(codec);
    return valid;
}

// Takes effect at the next InitMP3; buffers that exist already keep their size.
void audio_lib::SetBlockSizes(int inputBlock, int workBlock)
{
    m_inputBlock = inputBlock;
    m_workBlock = workBlock;
}

// The rate must match exactly: 44100 gives 4, while 44000 gives 15 and 0 gives 13.
int audio_lib::SamplingIndex(int sampleRate)
{
    static const int rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
    for (int i = 0; i < 13; ++i)
        if (rates[i] == sampleRate)
            return i;
    return sampleRate == 0 ? 13 : 15;
}

bool audio_lib::InitMP3(int channels, int, int sampleRate, int, bitrate_mode, int, int, double rateFactor,
                        int outChannels, int resampleRate, bool encoding)
{
    m_rateFactor = rateFactor;
    m_inChannels = channels;
    m_outChannels = outChannels > 0 ? outChannels : channels;
    m_resampleRate = resampleRate;
    // Equal counts and stereo to mono work both ways; more output than input channels is allowed
    // only when decoding. Six channels to two, for example, is refused.
    const bool combination = m_outChannels == m_inChannels || (m_inChannels == 2 && m_outChannels == 1)
                          || (!encoding && m_outChannels > m_inChannels);
    if (!combination || m_inChannels <= 0 || m_outChannels <= 0 || m_inputBlock == 0 || m_workBlock == 0)
        return false;

    // A codec may serve one stream after another: nothing of the last one
    // is left, its end included.
    m_bGotInput = false;
    m_bFlushed = false;
    m_stagingFill = 0;
    m_pendingOutput = 0;
    // The work block counts 16-bit samples over all channels, so the staging buffer needs two
    // bytes for each.
    m_stagingCapacity = 2 * m_workBlock;
    // Counted in samples, not bytes. Slower tempo and the rate factor lengthen the output, so
    // there is room for six times the plain amount and a reserve. A work block of 4096 with two
    // channels in and out and factor 1 gives 2 * 6 * 4096 / 2 + 1000 = 25576.
    m_receiveCapacity = static_cast<int>(double(m_outChannels) * 6 * m_workBlock * rateFactor / m_inChannels + 1000.0);
    m_staging.assign(m_stagingCapacity, 0);
    m_outputStaging.assign(m_receiveCapacity, 0);
    m_conversion.assign(2 * m_workBlock, 0.0f);
    m_receive.assign(m_receiveCapacity, 0.0f);

    m_pSoundTouch.reset(new soundtouch::SoundTouch);
    m_pSoundTouch->setChannels(ProcessChannels());
    m_pSoundTouch->setSampleRate(sampleRate);
    // SoundTouch's rate is a playback speed, the inverse of the factor: factor 2 sets 0.5 and
    // yields twice as many frames.
    m_pSoundTouch->setRate(static_cast<float>(1.0 / rateFactor));
    m_pSoundTouch->setPitchSemiTones(0);
    m_pSoundTouch->setTempoChange(0);
    // Without a rate change the samples bypass SoundTouch until PitchChanged or TempoChanged
    // engages it.
    m_bSoundTouchEngaged = rateFactor != 1.0;
    m_bInitialised = true;
    return true;
}

// When SoundTouch is engaged, ProcessDecoded moves all whole frames out of m_staging, so only what
// SoundTouch has finished counts.
int audio_lib::ReadyFrames() const
{
    return m_bSoundTouchEngaged ? int(m_pSoundTouch->numSamples()) : m_stagingFill / (m_inChannels * 2);
}

int audio_lib::ProcessChannels() const
{
    // Stereo for mono output is mixed by ToFloat before SoundTouch, which then has one channel to
    // process. In the other cases WriteFloatOutput maps the channels afterwards.
    return m_inChannels == 2 && m_outChannels == 1 ? 1 : m_inChannels;
}

void audio_lib::Engage()
{
    // Stays set until the next InitMP3, even when pitch and tempo return to neutral: samples still
    // held by SoundTouch would be left behind on the direct path.
    m_bSoundTouchEngaged = true;
}

void audio_lib::ToFloat(const qint16* in, int frames, float* out) const
{
    const float g = static_cast<float>(m_volumeGain);
    // The mix is the average of both channels, so it cannot be louder than the louder one: 1000
    // and 3000 at gain 1 give 2000 / 32767.
    if (m_inChannels == 2 && m_outChannels == 1) {
        for (int i = 0; i < frames; ++i)
            out[i] = (float(in[2 * i]) + float(in[2 * i + 1])) * g / 32767.0f * 0.5f;
        return;
    }
    const int samples = frames * m_inChannels;
    for (int i = 0; i < samples; ++i)
        out[i] = float(in[i]) * g / 32767.0f;
}

void audio_lib::WriteFloatOutput(const float* in, int frames, int channels, qint16* out) const
{
    for (int j = 0; j < frames; ++j) {
        const float* frame = in + j * channels;
        qint16* target = out + j * m_outChannels;
        for (int k = 0; k < m_outChannels; ++k) {
            if (k < channels)
                target[k] = to16(frame[k]);
            else
                target[k] = channels == 1 && k == 1 ? target[0] : 0;
        }
    }
}

// Copies without a detour through float, so each value survives, -32768 included. The caller must
// keep stereo to mono away from here, as the loop would take the left channel alone.
void audio_lib::WriteExactOutput(const qint16* in, int frames, qint16* out) const
{
    if (m_inChannels == m_outChannels) {
        std::memcpy(out, in, size_t(frames) * m_inChannels * 2);
        return;
    }
    for (int j = 0; j < frames; ++j) {
        const qint16* frame = in + j * m_inChannels;
        qint16* target = out + j * m_outChannels;
        for (int k = 0; k < m_outChannels; ++k) {
            if (k < m_inChannels)
                target[k] = frame[k];
            else
                target[k] = m_inChannels == 1 && k == 1 ? frame[0] : 0;
        }
    }
}

int audio_lib::ProcessDecoded(uchar* out, int outCap)
{
    const int frameBytes = m_inChannels * 2;
    int frames = m_stagingFill / frameBytes;
    // Limited by the caller's buffer and by m_receive. An outCap of 4096 with two channels allows
    // 1024 frames.
    const int outFrames = std::min(outCap / m_outChannels / 2, m_receiveCapacity / m_outChannels);
    const auto* in = reinterpret_cast<const qint16*>(m_staging.data());
    auto* target = reinterpret_cast<qint16*>(out);
    int produced = 0;

    if (m_bSoundTouchEngaged) {
        if (frames > 0) {
            // Measured on the decoded samples, ahead of gain and effects, so the levels do not
            // follow the volume control.
            FindMaxVols(m_currentPeaks, reinterpret_cast<const char*>(in), m_inChannels, qint64(frames) * frameBytes);
            ToFloat(in, frames, m_conversion.data());
            m_pSoundTouch->putSamples(m_conversion.data(), frames);
            m_samplesPut += frames;
        } else if (m_bGotInput && !m_bFlushed && int(m_pSoundTouch->numSamples()) < outFrames) {
            // The input has ended (and what SoundTouch holds falls short).
            m_pSoundTouch->flush();
            // Flushing fills up with silence to push the last samples out, so it must happen once
            // per stream; a repeat would add more silence.
            m_bFlushed = true;
        }
        // What does not fit stays in SoundTouch for the next call. std::max keeps a negative count
        // from turning into a huge unsigned one.
        produced = static_cast<int>(m_pSoundTouch->receiveSamples(m_receive.data(), std::max(outFrames, 0)));
        m_samplesReceived += produced;
        WriteFloatOutput(m_receive.data(), produced, ProcessChannels(), target);
    } else {
        // Neutral settings: the samples go out as they came, only the gain
        // and the channel mapping apply.
        frames = std::max(std::min(frames, outFrames), 0);
        FindMaxVols(m_currentPeaks, reinterpret_cast<const char*>(in), m_inChannels, qint64(frames) * frameBytes);
        if (m_volumeGain == 1.0 && !(m_inChannels == 2 && m_outChannels == 1)) {
            WriteExactOutput(in, frames, target);
        } else {
            ToFloat(in, frames, m_conversion.data());
            WriteFloatOutput(m_conversion.data(), frames, ProcessChannels(), target);
        }
        m_samplesPut += frames;
        m_samplesReceived += frames;
        produced = frames;
    }

    // SoundTouch has taken all whole frames, the direct path only those that fit into out. The
    // rest moves to the front, where the worker appends to it: of 10 stereo bytes 8 are consumed
    // and 2 move.
    const int consumed = frames * frameBytes;
    m_stagingFill -= consumed;
    if (m_stagingFill > 0 && consumed > 0)
        std::memmove(m_staging.data(), m_staging.data() + consumed, m_stagingFill);
    return produced;
}

int audio_lib::decodeMP3(const uchar* in, int inLen, uchar* out, int outCap, int* outLen)
{
    *outLen = 0;
    if (!m_bInitialised)
        return -1;
    int got = 0;
    const int result =
        decodeMP3Worker(in, inLen, m_staging.data() + m_stagingFill, m_stagingCapacity - m_stagingFill, &got);
    if (result < 0)
        return result;
    m_stagingFill += got;
    if (got > 0)
        m_bGotInput = true;
    *outLen = ProcessDecoded(out, outCap) * m_outChannels * 2;
    SetNextMaxVol();
    return 0;
}

int audio_lib::readDecodedMP3(char* out, int outCap)
{
    if (!m_bInitialised)
        return 0;
    // The worker decodes only when what waits cannot fill the request:
    // decoding further ahead would only delay what follows (another range,
    // new effect settings).
    if (ReadyFrames() < outCap / m_outChannels / 2) {
        // Writes behind the bytes left from the last call, so a frame split between two reads is
        // joined again.
        const int got = readDecodedMP3Worker(reinterpret_cast<char*>(m_staging.data()) + m_stagingFill,
                                             m_stagingCapacity - m_stagingFill);
        if (got > 0) {
            m_stagingFill += got;
            m_bGotInput = true;
        }
    }
    // Noted before ProcessDecoded empties the buffer. Input that waited but gave no output returns
    // -1, so that the caller does not take it for the 0 that means nothing is left. The peaks then
    // wait in m_currentPeaks for the next call.
    const bool pending = m_stagingFill >= 2 * m_inChannels;
    const int frames = ProcessDecoded(reinterpret_cast<uchar*>(out), outCap);
    if (frames == 0 && pending)
        return -1;
    SetNextMaxVol();
    return frames * m_outChannels * 2;
}

int audio_lib::encodeMP3(const uchar* in, int inLen, uchar* out, int outCap, int* outLen)
{
    *outLen = 0;
    if (!m_bInitialised)
        return -1;
    // The worker gets the caller's bytes as they are, without gain or staging, and the sample
    // counters stand still. An inLen of 0 passes through as the end of the stream.
    if (m_rateFactor == 1.0 && m_inChannels == m_outChannels) {
        const int result = encodeMP3Worker(in, inLen, out, outCap, outLen);
        if (result >= 0)
            m_bytesEncoded += inLen;
        return result;
    }

    const int frameBytes = m_inChannels * 2;
    const int channels = ProcessChannels();
    // m_conversion limits one pass; longer input goes round the loop again.
    const int maxFrames = static_cast<int>(m_conversion.size()) / m_inChannels;
    int done = 0;
    for (;;) {
        const int frames = std::min((inLen - done) / frameBytes, maxFrames);
        // The capacity counts samples and m_pendingOutput bytes, hence the halving. Bytes are left
        // from before only when the worker failed; they are then sent again ahead of the new ones.
        const int room = (m_receiveCapacity - m_pendingOutput / 2) / m_outChannels;
        qint16* pending = m_outputStaging.data() + m_pendingOutput / 2;
        const auto* source = reinterpret_cast<const qint16*>(in + done);
        int produced = 0;
        if (m_bSoundTouchEngaged) {
            if (frames > 0) {
                ToFloat(source, frames, m_conversion.data());
                m_pSoundTouch->putSamples(m_conversion.data(), frames);
                m_samplesPut += frames;
            }
            if (inLen == 0 && !m_bFlushed) {
                m_pSoundTouch->flush();
                m_bFlushed = true;
            }
            // Takes no more than there is room for. At the end of the input a rest may stay in
            // SoundTouch; the worker's final call is then put off, and the caller has to come
            // again with a length of 0.
            produced = static_cast<int>(m_pSoundTouch->receiveSamples(m_receive.data(), room));
            m_samplesReceived += produced;
            WriteFloatOutput(m_receive.data(), produced, channels, pending);
            done += frames * frameBytes;
        } else {
            // Factor 1 with stereo input and mono output: mixed, not stretched.
            produced = std::min(frames, room);
            ToFloat(source, produced, m_conversion.data());
            WriteFloatOutput(m_conversion.data(), produced, channels, pending);
            m_samplesPut += produced;
            m_samplesReceived += produced;
            done += produced * frameBytes;
        }
        m_pendingOutput += produced * m_outChannels * 2;

        if (m_pendingOutput > 0) {
            int written = 0;
            const int result = encodeMP3Worker(reinterpret_cast<const uchar*>(m_outputStaging.data()), m_pendingOutput,
                                               out + *outLen, outCap - *outLen, &written);
            if (result < 0)
                return result;
            *outLen += written;
            m_bytesEncoded += m_pendingOutput;
            m_pendingOutput = 0;
        }
        // Bytes short of a whole frame are not kept for the next call, so callers should pass
        // whole frames.
        if (inLen - done < frameBytes)
            break;
    }

    // The end reaches the encoder once SoundTouch has given everything.
    if (inLen == 0 && (!m_bSoundTouchEngaged || m_pSoundTouch->numSamples() == 0)) {
        // Each further call with a length of 0 gets here again once SoundTouch is empty, so the
        // worker must accept repeated end calls. Its bytes go behind those written above.
        int written = 0;
        const int result = encodeMP3Worker(reinterpret_cast<const uchar*>(m_outputStaging.data()), 0, out + *outLen,
                                           outCap - *outLen, &written);
        if (result < 0)
            return result;
        *outLen += written;
    }
    return 0;
}

bool audio_lib::oxfeof()
{
    // A codec without a reader counts as being at the end.
    return !m_pReader || m_pReader->oxfeof() != 0;
}

qint64 audio_lib::getTotalPutSamples()
{
    return m_samplesPut;
}

qint64 audio_lib::getTotalReceivedSamples()
{
    return m_samplesReceived;
}

void audio_lib::FindMaxVols(short* peaks, const char* pcm, int channels, long long bytes)
{
    // Continues from the values in peaks, so several blocks add up to one maximum. Only the first
    // two channels count, and mono leaves peaks[1] alone. Working in int lets -32768 become 32768,
    // which is then cut to fit a short.
    const auto* samples = reinterpret_cast<const qint16*>(pcm);
    const long long frames = bytes / channels / 2;
    // The peaks are kept in locals: the compiler must assume that peaks may
    // alias the samples and would store them for every sample.
    int left = peaks[0];
    int right = channels > 1 ? peaks[1] : 0;
    for (long long i = 0; i < frames; ++i) {
        left = std::max(left, std::abs(int(samples[i * channels])));
        if (channels > 1)
            right = std::max(right, std::abs(int(samples[i * channels + 1])));
    }
    peaks[0] = static_cast<short>(std::min(left, 32767));
    if (channels > 1)
        peaks[1] = static_cast<short>(std::min(right, 32767));
}

void audio_lib::SetNextMaxVol()
{
    // Feeds two maxima from one block: m_levelPeaks starts over whenever getDecodedVolLevels reads
    // it, while getDecodedMaxVol leaves m_maxPeaks standing.
    for (int c = 0; c < 2; ++c) {
        m_levelPeaks[c] = std::max(m_levelPeaks[c], m_currentPeaks[c]);
        m_maxPeaks[c] = std::max(m_maxPeaks[c], m_currentPeaks[c]);
        m_currentPeaks[c] = 0;
    }
}

void audio_lib::getDecodedVolLevels(short& left, short& right)
{
    left = m_levelPeaks[0];
    right = m_inChannels == 2 ? m_levelPeaks[1] : m_levelPeaks[0];
    // The next block lifts this to at least 0, so a result of -1 means that nothing was decoded
    // since the last reading.
    m_levelPeaks[0] = m_levelPeaks[1] = -1;
}

void audio_lib::getDecodedMaxVol(short& left, short& right)
{
    left = m_maxPeaks[0];
    right = m_maxPeaks[1];
}

void audio_lib::VolumeChanged(double value)
{
    // Maps the control linearly to decibels: 1.0 is 0 dB, 0.5 is -30 dB or a gain of about 0.032.
    // The formula would leave -60 dB at 0, so that value is made silent explicitly.
    m_volumeGain = value == 0.0 ? 0.0 : std::pow(10.0, (1.0 - value) * -60.0 / 20.0);
}

void audio_lib::PitchChanged(double semitones)
{
    // Before InitMP3 the value is dropped, and InitMP3 itself starts from neutral, so pitch and
    // tempo have to be set again for each stream.
    if (!m_pSoundTouch)
        return;
    if (semitones != 0.0)
        Engage();
    m_pSoundTouch->setPitchSemiTones(static_cast<float>(semitones));
}

void audio_lib::TempoChanged(double tempo)
{
    if (!m_pSoundTouch)
        return;
    // A neutral tempo does not engage SoundTouch but is still set below, which takes an engaged
    // stream back to normal speed.
    if (tempo != 1.0)
        Engage();
    m_pSoundTouch->setTempo(static_cast<float>(tempo));
}

unsigned audio_lib::NumUnprocessedSamples()
{
    // Input that SoundTouch holds but has not processed yet, unlike the finished output that
    // ReadyFrames counts.
    return m_pSoundTouch ? m_pSoundTouch->numUnprocessedSamples() : 0;
}
