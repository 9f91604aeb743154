/*
 * Takes PCM audio through the QIODevice interface, encodes it into a temporary file and keeps the
 * level of the latest block. The constructor sets up the encoder and the file, start() opens the
 * device, writeData() handles each block, and stop() drains the encoder through flush() before
 * releasing it. Failures go through RecordError(), and writeData() refuses blocks once
 * ErrorsDetected() holds. One mutex keeps writing, suspending and stopping apart. Saving is a
 * separate step that copies a given temporary file to its destination, as M4A, as WAV or byte for
 * byte.
 */
#include "AudioInfo.h"

#include "OxAACRepackInfoPtrList.h"
#include "OxAssert.h"
#include "OxSaveFile.h"
#include "audio_wavlib.h"

#include <QDir>
#include <QMutexLocker>
#include <QTemporaryFile>
#include <QtDebug>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>

namespace {

// Encoded output per channel that one write may produce.
const int kOutputBytesPerChannel = 24 * 1024 * 1024;

// The largest peak the format can report, which writeData() divides by to get the level. 0 marks a
// format that the constructor refuses, floating point and 32-bit integers among them.
int MaxAmplitude(const QAudioFormat& format)
{
    const bool isSigned = format.sampleType() == QAudioFormat::SignedInt;
    const bool isUnsigned = format.sampleType() == QAudioFormat::UnSignedInt;
    if (!isSigned && !isUnsigned)
        return 0;
    switch (format.sampleSize()) {
    case 8:
        return isSigned ? 127 : 255;
    case 16:
        return isSigned ? 32767 : 65535;
    case 24:
        return isSigned ? 8388607 : 16777215;
    default:
        return 0;
    }
}

} // namespace

int calcLevel24(const unsigned char* data, unsigned frames, unsigned channels)
{
    int highest = 0;
    int lowest = 0;
    const unsigned samples = frames * channels;
    for (unsigned i = 0; i < samples; ++i) {
        const unsigned char* s = data + 3 * i;
        // Three bytes, lowest first, are joined and then sign-extended by hand: FF FF FF reads as
        // 16777215 and becomes -1.
        int value = s[0] | (s[1] << 8) | (s[2] << 16);
        if (value & 0x800000)
            value -= 0x1000000;
        highest = std::max(highest, value);
        lowest = std::min(lowest, value);
    }
    // The most negative sample, -8388608, gives 8388608, one more than MaxAmplitude() allows;
    // writeData() caps it.
    return std::max(highest, -lowest);
}

AudioInfo::AudioInfo(boost::shared_ptr<audio_lib> encoder, const QAudioFormat& format, bitrate_mode mode, int bitrate,
                     int quality, double rateFactor, int outChannels, int resampleRate, QObject* parent)
    : QIODevice(parent)
    , m_pEncoder(std::move(encoder))
    , m_format(format)
    , m_maxAmplitude(MaxAmplitude(format))
{
    // Anything but 8, 16 or 24-bit integers would be dropped unencoded.
    if (m_maxAmplitude == 0) {
        RecordError(-1, tr("Unable to initialize audio encoder - Error:\n%1")
                            .arg(tr("Only 8, 16 and 24-bit integer samples can be encoded.")));
        return;
    }
    // Two channels get 50331648 bytes. A channel count of zero still gets the share of one.
    m_outputCapacity = std::max(format.channelCount(), 1) * kOutputBytesPerChannel;
    m_pOutput.reset(new uchar[m_outputCapacity]);

    if (!m_pEncoder
        || !m_pEncoder->InitMP3(format.channelCount(), format.sampleSize(), format.sampleRate(), 0, mode, bitrate,
                                quality, rateFactor, outChannels, resampleRate, true)) {
        const QString reason = m_pEncoder ? m_pEncoder->errorText() : QString();
        RecordError(-1, reason.isEmpty() ? tr("Unable to initialize audio encoder.")
                                         : tr("Unable to initialize audio encoder - Error:\n%1").arg(reason));
        return;
    }
    m_pTempFile.reset(new QTemporaryFile(QDir::tempPath() + QDir::separator() + "FLX_REC-XXXXXX.mp3"));
    if (!m_pTempFile->open()) {
        RecordError(0, tr("Unable to open recording output file in %1: %2")
                           .arg(QDir::toNativeSeparators(QDir::tempPath()), m_pTempFile->errorString()));
        // The encoder was already initialised, so it is released when there is no file to write
        // to.
        m_pEncoder->ExitMP3();
    }
}

// Only closes what is open. The encoder's remaining output is fetched by stop(), which has to run
// first if the end of the recording is wanted.
AudioInfo::~AudioInfo()
{
    if (isOpen())
        close();
    if (m_pTempFile && m_pTempFile->isOpen())
        m_pTempFile->close();
}

void AudioInfo::RecordError(int code, const QString& text)
{
    // Code and text are stored before the signal goes out, so a directly connected slot finds them
    // set. Such a slot runs while writeData() or stop() still holds m_mutex.
    m_errorCode = code;
    m_errorText = text;
    emit reportFatalError(text);
}

void AudioInfo::start()
{
    open(QIODevice::WriteOnly);
}

void AudioInfo::setSuspendAudio(bool suspend)
{
    // Waits for a block in progress, so suspending takes effect between blocks and never within
    // one.
    QMutexLocker lock(&m_mutex);
    m_bSuspended = suspend;
}

int AudioInfo::Peak(const char* data, qint64 len) const
{
    const int bytesPerSample = m_format.sampleSize() / 8;
    // Counts samples over all channels; bytes of an incomplete last sample are left out.
    const qint64 samples = len / bytesPerSample;
    const bool isSigned = m_format.sampleType() == QAudioFormat::SignedInt;
    const auto* bytes = reinterpret_cast<const uchar*>(data);
    if (bytesPerSample == 3)
        return isSigned ? calcLevel24(bytes, unsigned(samples / m_format.channelCount()), m_format.channelCount()) : 0;
    int peak = 0;
    if (bytesPerSample == 1) {
        // The cap matters for -128, whose absolute value 128 lies above the signed maximum of 127.
        for (qint64 i = 0; i < samples; ++i)
            peak = std::max(peak, std::min(isSigned ? std::abs(int(qint8(bytes[i]))) : int(bytes[i]), m_maxAmplitude));
        return peak;
    }
    // The format is asked once: a call for every sample cost more than the
    // scan itself.
    const bool bigEndian = m_format.byteOrder() == QAudioFormat::BigEndian;
    if (isSigned && !bigEndian) {
        // The usual format, in a loop without branches.
        for (qint64 i = 0; i < samples; ++i)
            peak = std::max(peak, std::abs(int(qFromLittleEndian<qint16>(bytes + 2 * i))));
        // Capped once after the loop instead of at each sample: -32768 counts as 32768 there and
        // leaves as 32767.
        return std::min(peak, 32767);
    }
    // What remains is 16-bit audio that is big-endian or unsigned.
    for (qint64 i = 0; i < samples; ++i) {
        const quint16 raw = bigEndian ? qFromBigEndian<quint16>(bytes + 2 * i) : qFromLittleEndian<quint16>(bytes + 2 * i);
        peak = std::max(peak, isSigned ? std::min(std::abs(int(qint16(raw))), 32767) : int(raw));
    }
    return peak;
}

bool AudioInfo::AppendToTempFile(int bytes)
{
    // A write cut short leaves no reason behind: the next one gives it.
    const char* data = reinterpret_cast<const char*>(m_pOutput.get());
    for (qint64 done = 0; done < bytes;) {
        // Offers only the unwritten rest: if 3000 of 5000 bytes were taken, the next turn offers
        // 2000 from offset 3000.
        const qint64 written = m_pTempFile->write(data + done, bytes - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

QString AudioInfo::TempFileFailure(const char* text) const
{
    // The callers mark their literals with QT_TR_NOOP and the lookup happens here. Both values go
    // into one arg() call, so a percent sign in the file name is not taken for a place marker.
    return tr(text).arg(QDir::toNativeSeparators(m_pTempFile->fileName()), m_pTempFile->errorString());
}

bool AudioInfo::WriteStreamHeader()
{
    // It takes the place of what the encoder reserved at the start; it
    // never reaches past what was written.
    const QByteArray header = m_pEncoder->EncodedStreamHeader();
    // Having no header to place counts as success, so the recording stays as it was encoded.
    if (header.isEmpty() || header.size() > m_pTempFile->size())
        return true;
    // Leaves the file position just behind the header, so nothing may be appended afterwards;
    // flush() therefore calls this after its last append.
    return m_pTempFile->seek(0) && m_pTempFile->write(header) == header.size();
}

qint64 AudioInfo::writeData(const char* data, qint64 len)
{
    QMutexLocker lock(&m_mutex);
    // Reports the whole block as taken although it is dropped, so the writer sees neither an error
    // nor a short write.
    if (m_bSuspended)
        return len;
    if (ErrorsDetected())
        return -1;
    // Peak() divides the sample size by 8 and needs whole bytes.
    if (!OX_ASSERT(m_format.sampleSize() % 8 == 0))
        return -1;
    const int peak = Peak(data, len);

    int outLen = 0;
    // An empty block also yields -1, but the check on len below keeps it from being an error; it
    // ends with a level of 0 and returns 0.
    const int result = m_pEncoder && len > 0
                           ? m_pEncoder->encodeMP3(reinterpret_cast<const uchar*>(data), int(len), m_pOutput.get(),
                                                   m_outputCapacity, &outLen)
                           : -1;
    // Counted before the result is looked at, while m_bytesAccepted grows only on success, so the
    // two differ by what was not encoded.
    m_bytesOffered += len;
    if (result < 0 && len > 0) {
        qWarning() << "Unable to use audio encoder! len=" << len << " out buffer len=" << m_outputCapacity
                   << " done=" << outLen;
        RecordError(result, tr("Error: Unable to use audio encoder! result=%1, len=%2").arg(result).arg(len));
        return -1;
    }
    if (result >= 0) {
        m_bytesAccepted += len;
        // An encoder call may succeed with no output, and then there is nothing to append.
        if (outLen > 0 && m_pTempFile && m_pTempFile->isOpen() && !AppendToTempFile(outLen)) {
            RecordError(-1,
                        TempFileFailure(QT_TR_NOOP("Error: WriteData(): Unable to write to temporary file %1: %2")));
            return -1;
        }
    }
    // Runs from 0 to 1: a 16-bit peak of 16384 gives about 0.5.
    m_level = double(std::min(peak, m_maxAmplitude)) / m_maxAmplitude;
    return len;
}

// Takes no lock itself; stop() calls it with m_mutex held. The temporary file and the device are
// closed at the end even after an error.
void AudioInfo::flush()
{
    if (m_pTempFile && m_pTempFile->isOpen() && !ErrorsDetected() && m_pEncoder) {
        // Gives the encoder a valid pointer to go with a length of zero.
        const uchar none[1] = {0};
        for (;;) {
            int outLen = 0;
            // Calls with no input fetch what the encoder still holds, until one returns no bytes.
            const int result = m_pEncoder->encodeMP3(none, 0, m_pOutput.get(), m_outputCapacity, &outLen);
            if (result < 0) {
                RecordError(result, tr("Error: Unable to use audio encoder! result=%1, len=%2").arg(result).arg(0));
                break;
            }
            if (outLen < 1)
                break;
            // The loop goes on after a failed append, and the ErrorsDetected() test keeps the
            // first error from being replaced.
            if (!AppendToTempFile(outLen) && !ErrorsDetected())
                RecordError(-1,
                            TempFileFailure(QT_TR_NOOP("Error: flush(): Unable to write to temporary file %1: %2")));
        }
        if (!ErrorsDetected() && !WriteStreamHeader())
            RecordError(-1, TempFileFailure(QT_TR_NOOP("Error: flush(): Unable to write to temporary file %1: %2")));
    }
    if (m_pTempFile && m_pTempFile->isOpen())
        m_pTempFile->close();
    close();
}

void AudioInfo::stop()
{
    QMutexLocker lock(&m_mutex);
    // Has to come before ExitMP3(), since it still encodes.
    flush();
    // A block arriving after the stop is swallowed by writeData() and does not reach the released
    // encoder.
    m_bSuspended = true;
    if (m_pEncoder)
        m_pEncoder->ExitMP3();
}

// Returns an empty string for success and the message to show otherwise. It works on the file
// passed in and touches no recording state. The M4A choice comes first, whatever the extension of
// dest.
QString AudioInfo::CopyTempFileHeaderAndFrames(QTemporaryFile& temp, const QString& dest, bool toM4a, int sampleRate,
                                              int channels, const OxSaveFile::BeforeCommit& beforeCommit)
{
    if (toM4a) {
        const QString name = temp.fileName();
        // Closing writes out buffered bytes before the repacking opens the file by its name.
        temp.close();
        return OxAACRepackInfoPtrList::CopyAACtoM4AFileHeaderAndFrames(name, dest, beforeCommit);
    }
    // A file that was never opened has no name and nothing to copy, which is not reported as an
    // error.
    if (temp.fileName().isEmpty())
        return QString();
    // Builds the message before closing, because close() can reset the file's error text.
    const auto unreadable = [&temp] {
        const QString text = tr("Error: Unable to access the recording for saving! %1: %2")
                                 .arg(QDir::toNativeSeparators(temp.fileName()), temp.errorString());
        temp.close();
        return text;
    };
    // flush() closes the file after recording, so it is usually opened again here.
    if (!temp.isOpen() && !temp.open())
        return unreadable();

    // A WAV destination gets the real header in place of the 44 reserved
    // bytes; the data must fit the header's 32-bit sizes.
    const bool wav = dest.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive) && sampleRate > 0 && channels > 0;
    qint64 skip = 0;
    quint32 dataBytes = 0;
    if (wav) {
        // A file of 1000044 bytes holds 1000000 bytes of audio. One shorter than the header counts
        // as 0, and the copy then consists of a header alone.
        const qint64 data = std::max<qint64>(temp.size() - WavHeaderSize(), 0);
        // Must be checked before the size is narrowed to 32 bits, where a larger one would wrap.
        if (data > qint64(WavMaxDataBytes())) {
            temp.close();
            return tr("The audio is too long for a WAV file (at most 4 GB).");
        }
        dataBytes = quint32(data);
        skip = std::min<qint64>(temp.size(), WavHeaderSize());
    }
    // Needed even when skip is 0, since a file that is still open may stand at its end.
    if (!temp.seek(skip))
        return unreadable();

    OxSaveFile out;
    if (!out.open(dest)) {
        temp.close();
        return tr("Error: ") + out.errorString();
    }
    const QString failed = tr("Error encountered saving the temp file %1: %2");
    const QString shownDest = QDir::toNativeSeparators(dest);
    // The sizes are known up front, so the header goes out first and the audio simply follows it.
    if (wav && !WriteWavHeader(&out.file(), dataBytes, sampleRate, channels)) {
        temp.close();
        return failed.arg(shownDest, out.file().errorString());
    }
    QByteArray block(16384, Qt::Uninitialized);
    while (!temp.atEnd()) {
        const qint64 read = temp.read(block.data(), block.size());
        if (read < 0)
            return unreadable();
        // A short write is retried for the rest, which then fails with the
        // system's reason.
        for (qint64 done = 0; done < read;) {
            const qint64 written = out.file().write(block.constData() + done, read - done);
            if (written <= 0) {
                temp.close();
                return failed.arg(shownDest, out.file().errorString());
            }
            done += written;
        }
    }
    temp.close();
    // Reached only when every block was copied; the error returns above leave without committing.
    if (!out.commit(beforeCommit))
        return tr("Error: ") + out.errorString();
    return QString();
}
