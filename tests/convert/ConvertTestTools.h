// Helpers of the export, conversion and normalisation tests: a script that
// answers the modal windows the code under test opens, the document set up
// from a medium with tags and tracks, and what ffprobe, ffmpeg and TagLib
// find in a written file.
#pragma once

#include "OxEngineTypes.h"
#include "UndoTestTools.h"
#include "audio_lib.h"
#include "audio_wavlib.h"

#include <QJsonObject>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QSemaphore>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <vector>

class OxTagInfo;
class QDialog;

// Plays a script against the modal windows (boxes and dialogs) that the
// code under test opens. Each time another window becomes the active modal
// one, the next step starts on it; a step is called every few milliseconds
// until it returns true (done with that window). A window that appears when
// no step is left is rejected and recorded as unexpected.
class ModalScript : public QObject
{
    Q_OBJECT
public:
    using Step = std::function<bool(QWidget*)>;

    struct Seen
    {
        QString kind; // the class name
        QString title;
        QString text; // a box's text, a dialog's title
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    };

    explicit ModalScript(std::vector<Step> steps);
    // The windows met, in order.
    std::vector<Seen> seen;
    // Windows met with no step left, and steps left unfinished when their
    // window went.
    int unexpected = 0;
    int abandoned = 0;
    // Steps started so far.
    size_t started() const { return m_next; }

    // Presses a box's button (Escape for MessageBoxAnswerer::Escape).
    static Step Press(QMessageBox::StandardButton button);
    static Step Accept();
    static Step Reject();

private:
    void Poll();

    std::vector<Step> m_steps;
    size_t m_next = 0;
    bool m_bRunning = false;
    QPointer<QWidget> m_window;
    QTimer m_timer;
};

// Waits (processing events) until done() or the time runs out; false then.
bool WaitFor(const std::function<bool()>& done, int ms = 60000);

// A record with a title outside the basic multilingual plane, artist,
// album, track, year and the small PNG cover of the tag fixtures.
OxTagInfo RichTags();

struct ProbedFile
{
    int packets = 0;    // audio packets (frames) ffprobe reads
    double seconds = 0; // the audio stream's duration
    int sampleRate = 0;
    int channels = 0;
    QString codec;
    QJsonObject tags;     // the container's tags, keys in lower case
    bool picture = false; // an attached picture stream
};
ProbedFile Probe(const QString& path);
// What ffmpeg reports decoding the whole file ("" when nothing).
QString DecodeErrors(const QString& path);
double PeakdB(const std::vector<qint16>& samples);
double RmsdB(const std::vector<qint16>& samples);
QByteArray ReadFile(const QString& path);

// Gives frame `frame` of an MP3 list a reservoir offset (main_data_begin)
// past any bit reservoir: sizing the list for writing then fails a check.
// The offset 0, which fits every frame, mends it.
void BreakReservoirOffset(const OxRepackInfoPtrListPtr& list, qint64 frame, qint16 offset = 600);

// The encoder of the factory that writes type ("mp3", "aac", "wav"); none
// when it is not there.
audio_lib::Ptr EncoderOf(const QString& type);
// Its format with that description (a test failure when there is none).
supported_format FormatOf(const audio_lib::Ptr& encoder, const QString& description);

// The WAV writer, failing with the block after `good` blocks of this
// object's streams.
class FailingEncoder : public audio_wavlib
{
public:
    explicit FailingEncoder(int good)
        : audio_wavlib(boost::shared_ptr<OxAudioFrameReader>())
        , m_good(good)
    {
    }

protected:
    int encodeMP3Worker(const uchar* in, int inLen, uchar* out, int outCap, int* outLen) override
    {
        if (inLen > 0 && m_good-- <= 0)
            return -1;
        return audio_wavlib::encodeMP3Worker(in, inLen, out, outCap, outLen);
    }

private:
    int m_good;
};

// The WAV writer, holding a block of one of its streams until the test
// opens the gate: by default the first block of the second stream, so that
// a conversion waits at the start of its second list.
class GateEncoder : public audio_wavlib
{
public:
    explicit GateEncoder(int stream = 2, int block = 1)
        : audio_wavlib(boost::shared_ptr<OxAudioFrameReader>())
        , m_stream(stream)
        , m_block(block)
    {
    }
    bool InitMP3(int channels, int bits, int rate, int framesPerPacket, bitrate_mode mode, int kbps, int quality,
                 double rateFactor, int outChannels, int resampleRate, bool encoding) override
    {
        ++m_streams;
        m_blocks = 0;
        return audio_wavlib::InitMP3(channels, bits, rate, framesPerPacket, mode, kbps, quality, rateFactor,
                                     outChannels, resampleRate, encoding);
    }
    // The held block has come.
    bool Waiting() const { return m_waiting.available() > 0; }
    void Open() { m_gate.release(); }

protected:
    int encodeMP3Worker(const uchar* in, int inLen, uchar* out, int outCap, int* outLen) override
    {
        if (inLen > 0 && m_streams == m_stream && ++m_blocks == m_block) {
            m_waiting.release();
            m_gate.acquire();
        }
        return audio_wavlib::encodeMP3Worker(in, inLen, out, outCap, outLen);
    }

private:
    const int m_stream;
    const int m_block;
    int m_streams = 0;
    int m_blocks = 0;
    QSemaphore m_waiting;
    QSemaphore m_gate;
};

// An encoder of nothing but a table of formats, for the choice of one.
class FormatTableEncoder : public audio_wavlib
{
public:
    FormatTableEncoder(const QString& name, const QString& type, std::vector<supported_format> formats)
        : audio_wavlib(boost::shared_ptr<OxAudioFrameReader>())
        , m_name(name)
        , m_type(type)
        , m_formats(std::move(formats))
    {
    }
    QString GetCodecName() override { return m_name; }
    QString GetFileType() override { return m_type; }
    supported_format* getSupportedFormat(int index) override
    {
        return index >= 0 && size_t(index) < m_formats.size() ? new supported_format(m_formats[size_t(index)])
                                                               : nullptr;
    }

private:
    QString m_name;
    QString m_type;
    std::vector<supported_format> m_formats;
};

// The undo tests' fixture with a document opened from a medium, like the
// file flows open one, and a fresh folder to write into.
class ConvertTest : public UndoTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Opens the medium as the document; its source stays open.
    OxRepackInfoPtrListPtr Open(const QString& path);
    // The document's file-level tags.
    OxTagInfo& FileTags();
    QString Out(const QString& name) const { return m_dir.filePath(name); }
    // Makes the rating prompt due at the next closing step of an export or
    // a conversion save (five days counted, the last of them today, no
    // prompt shown yet) and forgets the usage flags.
    void ArmRatingPrompt();
    // The "HelpUsage/" flags written so far, e.g. {"ExportDone"}.
    QStringList UsageFlags() const;

    OxAudioFilePtr m_source;
    QTemporaryDir m_dir;
};
