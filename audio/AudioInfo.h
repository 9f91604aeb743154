// AudioInfo: the encoder sink.
//
// A write-only device: PCM written to it is measured (level 0..1), handed to
// an encoder and the encoded bytes appended to a temporary file named
// FLX_REC-XXXXXX.mp3 in the system's temporary folder, whatever the output
// format. The temporary file is shared with the owner and outlives the sink;
// afterwards CopyTempFileHeaderAndFrames puts it into place. Only 8, 16 and
// 24-bit integer PCM is taken. Once an error is recorded it stays: later
// writes return -1 and encode nothing, and errorText() says what happened.
// The mutex serialises writes, stop() and the suspend flag; counters and
// level are read without it.
#pragma once

#include "OxSaveFile.h"
#include "audio_lib.h"

#include <QAudioFormat>
#include <QIODevice>
#include <QMutex>
#include <QString>

#include <boost/shared_ptr.hpp>

#include <memory>

class QTemporaryFile;

class AudioInfo : public QIODevice
{
    Q_OBJECT
public:
    // Initialises the encoder for the format and opens the temporary file;
    // read errorText() next (reportFatalError reaches nobody yet).
    AudioInfo(boost::shared_ptr<audio_lib> encoder, const QAudioFormat& format, bitrate_mode mode, int bitrate,
              int quality, double rateFactor, int outChannels, int resampleRate, QObject* parent);
    ~AudioInfo() override;

    // Opens the sink for writing.
    void start();
    // Drains the encoder into the temporary file, writes the header the
    // encoder gives at the end over the start of the file (LAME's Xing or
    // Info frame), then closes the file and the sink. A failure is recorded
    // like a failed write. The caller holds the sink alone.
    void flush();
    // flush(), then drops every later write and releases the encoder.
    void stop();
    // While set, writes are dropped but count as written.
    void setSuspendAudio(bool suspend);

    bool ErrorsDetected() const { return m_errorCode != 0 || !m_errorText.isEmpty(); }
    QString errorText() const { return m_errorText; }
    // Peak of the latest write, 0..1.
    double level() const { return m_level; }
    // PCM bytes that reached the encoder, and those it accepted.
    qint64 bytesOffered() const { return m_bytesOffered; }
    qint64 bytesAccepted() const { return m_bytesAccepted; }
    boost::shared_ptr<QTemporaryFile> tempFile() const { return m_pTempFile; }

    // Puts a finished temporary file at dest: repacked into an MPEG-4 file
    // (toM4a), or copied, with a WAV header for a ".wav" destination (any
    // case) when rate and channels are known. The destination is replaced
    // only when everything was written (beforeCommit runs on the new file
    // first); on failure an existing file stays as it was. The temporary
    // file is left as it was, so that it can be saved again, and is removed
    // with its last owner. "" on success, else the error text.
    static QString CopyTempFileHeaderAndFrames(QTemporaryFile& temp, const QString& dest, bool toM4a, int sampleRate,
                                               int channels,
                                               const OxSaveFile::BeforeCommit& beforeCommit = OxSaveFile::BeforeCommit());

signals:
    void reportFatalError(QString errorMessage);

protected:
    qint64 readData(char*, qint64) override { return 0; }
    qint64 writeData(const char* data, qint64 len) override;

private:
    void RecordError(int code, const QString& text);
    int Peak(const char* data, qint64 len) const;
    bool AppendToTempFile(int bytes);
    // The text (with %1 and %2) filled with the temporary file's name and
    // the reason of its last failure.
    QString TempFileFailure(const char* text) const;
    // The encoder's final header over the start of the temporary file;
    // false when it could not be written.
    bool WriteStreamHeader();

    boost::shared_ptr<audio_lib> m_pEncoder;
    QAudioFormat m_format;
    int m_maxAmplitude = 0;
    std::unique_ptr<uchar[]> m_pOutput;
    int m_outputCapacity = 0;
    qint64 m_bytesOffered = 0;
    qint64 m_bytesAccepted = 0;
    double m_level = 0;
    int m_errorCode = 0;
    QString m_errorText;
    boost::shared_ptr<QTemporaryFile> m_pTempFile;
    bool m_bSuspended = false;
    QMutex m_mutex;
};

// The peak of frames x channels packed 24-bit little-endian signed samples.
int calcLevel24(const unsigned char* data, unsigned frames, unsigned channels);
