/*
 * Turns an edit list into PCM on a worker thread and either feeds it to an encoder sink or only
 * measures its peaks. The constructor sizes the frames on the caller's thread; run() then builds
 * the generator and the sink and loops over reading a chunk, writing it and reporting progress.
 * The owner steers that loop through an atomic pause flag and a semaphore polled between chunks.
 */
#include "OxDecodeThread.h"

#include "AudioInfo.h"
#include "OxAssert.h"
#include "OxAudioGenerator.h"
#include "OxFrameSizeInfo.h"
#include "OxRepackInfoPtrList.h"

#include <QByteArray>
#include <QTemporaryFile>

OxDecodeThread::OxDecodeThread(OxRepackInfoPtrListPtr list, QAudioFormat format, boost::shared_ptr<audio_lib> encoder,
                               bitrate_mode mode, int bitrate, int quality, double rateFactor, int outChannels,
                               int resampleRate, bool encode, double tempo, double pitch, QObject* parent)
    : QThread(parent)
    , m_pList(std::move(list))
    , m_format(format)
    , m_pEncoder(std::move(encoder))
    , m_mode(mode)
    , m_bitrate(bitrate)
    , m_quality(quality)
    , m_rateFactor(rateFactor)
    , m_outChannels(outChannels)
    , m_resampleRate(resampleRate)
    , m_bEncode(encode)
    , m_tempo(tempo)
    , m_pitch(pitch)
{
    if (!m_bEncode)
        return;
    // Sizing happens here, ahead of run(), whose own comparison of the count starts later and
    // would not notice these failures.
    const unsigned checks = oxFailedChecks();
    OxRepackInfoPtrList::CalcNewFrameSizes2(m_pList);
    m_bSizingChecksFailed = oxFailedChecks() != checks;
}

OxDecodeThread::~OxDecodeThread() = default;

void OxDecodeThread::setSuspendAudio(bool suspend)
{
    m_bPaused = suspend;
}

void OxDecodeThread::cancel()
{
    // The encoder is told first because run() may be held up inside a sink write, where it does
    // not poll the semaphore; the permit then ends the loop at its next poll.
    if (m_pEncoder)
        m_pEncoder->CancelEncoding();
    m_stopSemaphore.release();
}

boost::shared_ptr<QTemporaryFile> OxDecodeThread::getDestFile()
{
    return m_pSink ? m_pSink->tempFile() : boost::shared_ptr<QTemporaryFile>();
}

qint64 OxDecodeThread::getTotalBytesWritten()
{
    return m_pSink ? m_pSink->bytesAccepted() : 0;
}

void OxDecodeThread::run()
{
    const unsigned checks = oxFailedChecks();
    const OxFrameSizeInfoPtr format = m_pList->GetFirstFramesSizeInfo();
    std::unique_ptr<OxAudioGenerator> generator;
    if (format) {
        generator.reset(new OxAudioGenerator(nullptr, m_pList, 1.0, m_outChannels, nullptr, false));
        generator->start(0, -1);
        if (!generator->start_gen()) {
            m_errorText = generator->errorText();
            return;
        }
    }
    // With 1152 samples per frame and 2 channels, a chunk is 1152 * 2 * 16 = 36864 bytes.
    const qint64 chunk = format ? qint64(format->GetSamplesPerFrame()) * format->GetChannels() * 16 : 0;
    const qint64 total = generator ? generator->bytesAvailable() : 0;
    emit decodeProgress(0);

    if (m_bEncode) {
        m_pSink.reset(new AudioInfo(m_pEncoder, m_format, m_mode, m_bitrate, m_quality, m_rateFactor, m_outChannels,
                                    m_resampleRate, nullptr));
        m_errorText = m_pSink->errorText();
        if (!m_errorText.isEmpty())
            return;
        m_pSink->start();
        m_errorText = m_pSink->errorText();
        if (!m_errorText.isEmpty())
            return;
    }

    short left = 0;
    short right = 0;
    if (!generator) {
        // Nothing to decode is all decoded.
        emit decodeProgress(100);
    } else {
        generator->TempoChanged(m_tempo);
        generator->PitchChanged(m_pitch);
        QByteArray buffer(int(chunk), Qt::Uninitialized);
        int percent = 0;
        // A permit released before this point skips decoding altogether, but the sink and the
        // generator are still stopped below.
        if (!m_stopSemaphore.tryAcquire()) {
            for (;;) {
                if (generator->DataEnded())
                    break;
                if (m_bPaused) {
                    msleep(50);
                    if (m_stopSemaphore.tryAcquire())
                        break;
                    continue;
                }
                const qint64 read = generator->read(buffer.data(), chunk);
                // The first failed write ends the conversion: its text is the result.
                if (read > 0 && m_pSink && m_pSink->write(buffer.constData(), read) < 0) {
                    m_errorText = m_pSink->errorText();
                    break;
                }
                generator->getDecodedMaxVol(left, right);
                // Progress is what has left the generator: with total 2000 and 500 bytes still
                // available, 1500 * 100 / 2000 gives 75. A total of 0 counts as 100, which avoids
                // the division.
                const int now = total > 0 ? int((total - generator->bytesAvailable()) * 100 / total) : 100;
                if (now != percent) {
                    percent = now;
                    emit decodeProgress(percent);
                }
                // 32767 is the largest short, so no later sample can raise that channel's peak; an
                // encoding run goes on, since it needs all the PCM.
                if (!m_bEncode && (left == 32767 || right == 32767))
                    break;
                if (m_stopSemaphore.tryAcquire())
                    break;
            }
        }
        // Later errors only fill an empty text, so a failed write outranks the decoder, and the
        // decoder outranks what stopping the sink reports.
        if (m_errorText.isEmpty())
            m_errorText = generator->errorText();
    }

    if (m_pSink) {
        // stop() also ends the encoder here, on the thread that drove it: an
        // encoder program is this thread's child.
        m_pSink->stop();
        if (m_errorText.isEmpty())
            m_errorText = m_pSink->errorText();
    }
    if (generator) {
        // A failed write leaves the loop before the peaks are fetched, so they are read once more
        // before the generator is stopped.
        generator->getDecodedMaxVol(left, right);
        generator->stop();
    }
    // Audio made while a check failed (sizing, or decoding and encoding on
    // this thread) may be broken.
    if (m_bEncode && m_errorText.isEmpty() && (m_bSizingChecksFailed || oxFailedChecks() != checks))
        m_errorText = tr("An internal check failed while converting");
    emit MaxVolumes(left, right);
}
