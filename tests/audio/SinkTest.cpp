// The encoder sink, the WAV output and the decode thread: errors reach the
// owner, targets survive failures, sizes hold past 2 GiB, temporary files go.
#include "AudioTestTools.h"

#include "ControllerHarness.h"

#include "AudioInfo.h"
#include "OxDecodeThread.h"
#include "OxFileTypeFactory.h"
#include "OxFrameSizeInfo.h"
#include "OxRepackInfoPtrList.h"
#include "SmallFileSystem.h"
#include "audio_wavlib.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtEndian>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/resource.h>

namespace {

// An encoder that fails at its nth block (0: never) or when the stream ends.
class FailingEncoder : public TestCodec
{
public:
    // Blocks are counted from 1, because the counter is raised before it is compared: 5 fails the
    // fifth non-empty block, and 0 matches none since the count is at least 1 by then.
    FailingEncoder(int failAtBlock, bool failAtEnd)
        : m_failAt(failAtBlock)
        , m_bFailAtEnd(failAtEnd)
    {
    }
    // Includes the block that failed, so a test can tell whether the caller went on encoding after
    // the error.
    int blocks = 0;

protected:
    // Returns 0 or a negative error code, which the thread's message later shows as "result=".
    // Good blocks pass through unchanged, so output length equals input length.
    int encodeMP3Worker(const uchar* in, int inLen, uchar* out, int, int* outLen) override
    {
        *outLen = 0;
        // An empty input is the call that ends the stream. It is answered before the counter, so
        // it does not count as a block.
        if (inLen == 0)
            return m_bFailAtEnd ? -5 : 0;
        if (++blocks == m_failAt)
            return -3;
        std::memcpy(out, in, inLen);
        *outLen = inLen;
        return 0;
    }

private:
    int m_failAt;
    bool m_bFailAtEnd;
};

// Signals of a decode thread, collected as they are emitted.
struct Reports
{
    // The slots run in the emitting thread. The tests read the vectors after wait() has returned,
    // when nothing is emitted any more, and so without taking the lock.
    QMutex mutex;
    std::vector<int> progress;
    std::vector<std::pair<short, short>> maxVolumes;

    // Direct connections are needed here: the thread object belongs to the thread that created it,
    // which sits in wait() without running an event loop, so queued signals would not arrive
    // before the checks. The slots keep a pointer to this object, so declare it before the thread
    // it watches; it is then destroyed after it.
    void watch(OxDecodeThread& thread)
    {
        QObject::connect(&thread, &OxDecodeThread::decodeProgress, &thread, [this](int p) {
            QMutexLocker lock(&mutex);
            progress.push_back(p);
        }, Qt::DirectConnection);
        QObject::connect(&thread, &OxDecodeThread::MaxVolumes, &thread, [this](short l, short r) {
            QMutexLocker lock(&mutex);
            maxVolumes.emplace_back(l, r);
        }, Qt::DirectConnection);
    }
};

// Compares a file before and after a failed save. A target that was emptied, removed or partly
// overwritten hashes differently from its old 5000 bytes.
QByteArray md5(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5);
}

// The order of these members is that of the initialiser in readHeader, not that of the fields in
// the file: rate comes last of the 32-bit values though it lies at offset 24. Change both
// together.
struct WavHeader
{
    QByteArray riff, wave, fmt, data;
    quint32 riffSize, fmtSize, byteRate, dataSize, rate;
    quint16 pcm, channels, blockAlign, bits;
};

// Needs at least 44 bytes, since the numbers are read through a raw pointer at fixed offsets.
// Fields are decoded as little-endian whatever the host's byte order.
WavHeader readHeader(const QByteArray& h)
{
    const auto* b = reinterpret_cast<const uchar*>(h.constData());
    return WavHeader{h.mid(0, 4),
                     h.mid(8, 4),
                     h.mid(12, 4),
                     h.mid(36, 4),
                     qFromLittleEndian<quint32>(b + 4),
                     qFromLittleEndian<quint32>(b + 16),
                     qFromLittleEndian<quint32>(b + 28),
                     qFromLittleEndian<quint32>(b + 40),
                     qFromLittleEndian<quint32>(b + 24),
                     qFromLittleEndian<quint16>(b + 20),
                     qFromLittleEndian<quint16>(b + 22),
                     qFromLittleEndian<quint16>(b + 32),
                     qFromLittleEndian<quint16>(b + 34)};
}

class WavOutput : public HarnessTest
{
};

TEST_F(WavOutput, HeaderFields)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    // Rate and channels of 0 select the defaults, checked below as 44100 Hz and 2 channels.
    ASSERT_TRUE(WriteWavHeader(&buffer, 1000, 0, 0));
    // The device is left just behind the header, where the first sample belongs.
    EXPECT_EQ(buffer.pos(), 44);
    WavHeader h = readHeader(buffer.data());
    EXPECT_EQ(h.riff, "RIFF");
    EXPECT_EQ(h.wave, "WAVE");
    EXPECT_EQ(h.fmt, "fmt ");
    EXPECT_EQ(h.data, "data");
    // The RIFF size leaves out its own tag and size field, 8 of the 44 header bytes: 1000 + 36 =
    // 1036.
    EXPECT_EQ(h.riffSize, 1036u);
    EXPECT_EQ(h.dataSize, 1000u);
    EXPECT_EQ(h.fmtSize, 16u);
    EXPECT_EQ(h.pcm, 1);
    EXPECT_EQ(h.channels, 2);
    EXPECT_EQ(h.rate, 44100u);
    // 44100 samples * 2 channels * 2 bytes = 176400.
    EXPECT_EQ(h.byteRate, 176400u);
    EXPECT_EQ(h.blockAlign, 4);
    EXPECT_EQ(h.bits, 16);

    // The buffer stands at 44 from the first call, yet the fields are read from offset 0 again, so
    // the header has to be written at the start of the device and not at its current position.
    ASSERT_TRUE(WriteWavHeader(&buffer, WavMaxDataBytes(), 22050, 1));
    h = readHeader(buffer.data());
    // The largest data size fills the 32-bit RIFF size exactly: 4294967259 + 36 = 4294967295. One
    // byte more would wrap to 0, hence the refusal below.
    EXPECT_EQ(h.riffSize, 0xFFFFFFFFu);
    EXPECT_EQ(h.byteRate, 44100u);
    EXPECT_FALSE(WriteWavHeader(&buffer, WavMaxDataBytes() + 1, 22050, 1));
    EXPECT_FALSE(WriteWavHeader(nullptr, 0, 22050, 1));

    audio_lib::Ptr wav = encoderOfType("wav");
    ASSERT_TRUE(wav);
    const int rates[9] = {48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000};
    for (int i = 0; i < 9; ++i) {
        // The caller owns the returned format, so it is wrapped at once.
        std::unique_ptr<supported_format> format(wav->getSupportedFormat(i));
        ASSERT_TRUE(format);
        EXPECT_EQ(format->sampleRate, rates[i]);
        EXPECT_EQ(format->channels, 0);
        EXPECT_EQ(format->description, QString("WAV format: %1Hz").arg(format->sampleRate));
    }
    // The first index past the list gives null, which is how a caller finds the end of the
    // formats.
    EXPECT_EQ(wav->getSupportedFormat(9), nullptr);
}

class EncoderSink : public HarnessTest
{
};

TEST_F(EncoderSink, RefusesWhatItCannotEncode)
{
    // 32-bit float would be dropped unencoded: refused at once.
    AudioInfo floats(encoderOfType("wav"), pcmFormat(44100, 2, 32, QAudioFormat::Float), bitrate_mode_cbr, 0, 0, 1.0,
                     2, 44100, nullptr);
    EXPECT_TRUE(floats.ErrorsDetected());
    // Construction reports failure through its state, not by throwing, so an owner has to look at
    // errorText() before using the sink.
    EXPECT_FALSE(floats.errorText().isEmpty());
    EXPECT_FALSE(floats.tempFile());
    floats.start();
    // Starting a refused sink does not revive it: the write reports an error instead of claiming
    // the bytes were taken.
    EXPECT_EQ(floats.write("abcd", 4), -1);

    // An encoder that cannot start: the reason, no temporary file.
    AudioInfo mono2stereo(encoderOfType("wav"), pcmFormat(44100, 1), bitrate_mode_cbr, 0, 0, 1.0, 2, 44100, nullptr);
    // The input has one channel and two are wanted, which the WAV output does not accept.
    EXPECT_EQ(mono2stereo.errorText().toStdString(), "Unable to initialize audio encoder.");
    EXPECT_FALSE(mono2stereo.tempFile());

    // Suspended writes count as written and change nothing.
    AudioInfo sink(encoderOfType("wav"), pcmFormat(44100, 2), bitrate_mode_cbr, 0, 0, 1.0, 2, 44100, nullptr);
    ASSERT_EQ(sink.errorText().toStdString(), "");
    sink.start();
    sink.setSuspendAudio(true);
    // The paused bytes differ from those written later, so a leak would show in the content as
    // well as in the size.
    EXPECT_EQ(sink.write(QByteArray(400, '\x7f')), 400);
    sink.setSuspendAudio(false);
    EXPECT_EQ(sink.bytesOffered(), 0);
    // Not even the 44 reserved header bytes are in the file yet.
    EXPECT_EQ(sink.tempFile()->size(), 0);
    EXPECT_EQ(sink.write(QByteArray(400, '\x40')), 400);
    // Two bytes of 0x40 make the 16-bit sample 0x4040 = 16448, and 16448 / 32767 is about 0.502 of
    // full scale.
    EXPECT_NEAR(sink.level(), double(0x4040) / 32767, 1e-9);
    sink.flush();
    // 44 reserved bytes plus the 400 accepted ones. A size of 844 would mean the paused write was
    // kept too.
    EXPECT_EQ(sink.tempFile()->size(), 444);
}

// Opens the file anew on each call, so the threads under test do not share a list.
OxRepackInfoPtrListPtr speechList()
{
    return openList(audioFixture("mp3/cbr128_joint.mp3"));
}

class DecodeThread : public HarnessTest
{
};

TEST_F(DecodeThread, EncoderFailuresReachTheOwner)
{
    struct Case
    {
        const char* name;
        int failAtBlock;
        bool failAtEnd;
        const char* error;
    };
    // The code is the one the encoder returned, and len is the size of the input it was given:
    // 36864 bytes are 9216 stereo samples of 16 bits. The failure at the end has len=0 because the
    // closing call carries no input.
    for (const Case c : {Case{"mid-stream", 5, false, "Error: Unable to use audio encoder! result=-3, len=36864"},
                         Case{"at the end", 0, true, "Error: Unable to use audio encoder! result=-5, len=0"}}) {
        SCOPED_TRACE(c.name);
        // Held by its concrete type, so that its block count can be read after the thread has used
        // it as a plain encoder.
        auto encoder = boost::shared_ptr<FailingEncoder>(new FailingEncoder(c.failAtBlock, c.failAtEnd));
        OxDecodeThread thread(speechList(), pcmFormat(44100, 2), encoder, bitrate_mode_cbr, 0, 0, 1.0, 2, 44100, true,
                              1.0, 0.0, nullptr);
        thread.start();
        thread.wait();
        EXPECT_EQ(thread.m_errorText.toStdString(), c.error);
        // Skipped for the failure at the end, where the number of blocks depends on the length of
        // the fixture.
        if (c.failAtBlock)
            EXPECT_EQ(encoder->blocks, c.failAtBlock); // nothing more after the failure
    }
}

TEST_F(DecodeThread, ProgressPeaksAndStopping)
{
    // A whole conversion: progress from 0 to 100, and the peaks at the end.
    {
        Reports reports;
        OxDecodeThread thread(speechList(), pcmFormat(44100, 2), encoderOfType("wav"), bitrate_mode_cbr, 0, 0, 1.0, 2,
                              44100, true, 1.0, 0.0, nullptr);
        reports.watch(thread);
        thread.start();
        thread.wait();
        EXPECT_EQ(thread.m_errorText.toStdString(), "");
        // At least one report must lie between the first and the last, so a jump straight from 0
        // to 100 does not pass.
        ASSERT_GE(reports.progress.size(), 3u);
        EXPECT_EQ(reports.progress.front(), 0);
        EXPECT_EQ(reports.progress.back(), 100);
        EXPECT_TRUE(std::is_sorted(reports.progress.begin(), reports.progress.end()));
        // The peaks are sent once per run, however the run ends; the cases below check the same
        // for an early stop, a pause and an empty list.
        ASSERT_EQ(reports.maxVolumes.size(), 1u);
        EXPECT_GT(reports.maxVolumes[0].first, 1000);
        EXPECT_GT(thread.getTotalBytesWritten(), 0);
    }
    // A peak scan of full-scale audio stops as soon as it sees 32767.
    {
        Reports reports;
        // A null encoder with an empty format makes this a scan: it decodes for the peaks alone
        // and has no destination file.
        OxDecodeThread scan(openList(audioFixture("audio/loud.mp3")), QAudioFormat(), audio_lib::Ptr(),
                            bitrate_mode(0), 0, 0, 0.0, 0, 0, false, 1.0, 0.0, nullptr);
        reports.watch(scan);
        scan.start();
        scan.wait();
        ASSERT_EQ(reports.maxVolumes.size(), 1u);
        // One channel at full scale is enough to end the scan, since the overall peak cannot rise
        // further. The other may still be lower.
        EXPECT_TRUE(reports.maxVolumes[0].first == 32767 || reports.maxVolumes[0].second == 32767);
        // Shows that the scan broke off, rather than reading the whole file and finding the same
        // peak.
        EXPECT_LT(reports.progress.back(), 50);
        EXPECT_FALSE(scan.getDestFile());
        EXPECT_EQ(scan.getTotalBytesWritten(), 0);
    }
    // Stopped before it decoded anything: still the peaks, as 0 and 0.
    {
        Reports reports;
        OxDecodeThread scan(speechList(), QAudioFormat(), audio_lib::Ptr(), bitrate_mode(0), 0, 0, 0.0, 0, 0, false,
                            1.0, 0.0, nullptr);
        reports.watch(scan);
        // The semaphore keeps its count, so a stop requested before start() is not lost.
        scan.m_stopSemaphore.release();
        scan.start();
        scan.wait();
        ASSERT_EQ(reports.maxVolumes.size(), 1u);
        EXPECT_EQ(reports.maxVolumes[0], std::make_pair(short(0), short(0)));
    }
    // Paused, then stopped: it ends, with the peaks so far.
    {
        Reports reports;
        OxDecodeThread scan(speechList(), QAudioFormat(), audio_lib::Ptr(), bitrate_mode(0), 0, 0, 0.0, 0, 0, false,
                            1.0, 0.0, nullptr);
        reports.watch(scan);
        // Set before start(), so the thread is paused from its first block on.
        scan.setSuspendAudio(true);
        scan.start();
        // Gives the thread time to start and settle into the pause. Without it the stop could come
        // first, which is the case tested above.
        QThread::msleep(120);
        // Written before the release, so that a thread which acquires the semaphore already finds
        // the code in place.
        scan.m_stopCode = -1;
        scan.m_stopSemaphore.release();
        scan.wait();
        ASSERT_EQ(reports.maxVolumes.size(), 1u);
        // The single report is the opening 0: nothing was decoded while paused, and an aborted run
        // does not claim 100.
        EXPECT_EQ(reports.progress, std::vector<int>{0});
    }
    // An empty list is all done at once; converted, it is a valid empty WAV.
    {
        Reports reports;
        // The entry taken from a real list serves to create the new one; no audio comes with it,
        // as the data size of 0 below shows.
        OxRepackInfoPtrListPtr empty = OxRepackInfoPtrListPtr_Factory(speechList()->GetStdList()->front());
        OxDecodeThread thread(empty, pcmFormat(44100, 2), encoderOfType("wav"), bitrate_mode_cbr, 0, 0, 1.0, 2, 44100,
                              true, 1.0, 0.0, nullptr);
        reports.watch(thread);
        thread.start();
        thread.wait();
        EXPECT_EQ(thread.m_errorText.toStdString(), "");
        EXPECT_EQ(reports.progress.back(), 100);
        EXPECT_EQ(reports.maxVolumes, (std::vector<std::pair<short, short>>{{0, 0}}));
        QTemporaryDir folder;
        const QString wav = folder.path() + "/empty.wav";
        // The copy writes the real header, so the rate and channels are passed here again, even
        // though the thread already knew them.
        ASSERT_EQ(AudioInfo::CopyTempFileHeaderAndFrames(*thread.getDestFile(), wav, false, 44100, 2).toStdString(), "");
        QFile file(wav);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const WavHeader h = readHeader(file.readAll());
        EXPECT_EQ(file.size(), 44);
        EXPECT_EQ(h.dataSize, 0u);
        EXPECT_EQ(h.riffSize, 36u);
        EXPECT_EQ(probeAudio(wav).codec, "pcm_s16le");
    }
}

// A temporary file as the sink leaves it: 44 reserved bytes, then data.
std::unique_ptr<QTemporaryFile> encodedFile(const QByteArray& data)
{
    // The mp3 suffix has no influence on the copies, where the destination's name selects the
    // treatment. Closing keeps the file on disk; it goes when the returned object is destroyed.
    std::unique_ptr<QTemporaryFile> temp(new QTemporaryFile(QDir::tempPath() + "/FLX_REC-XXXXXX.mp3"));
    EXPECT_TRUE(temp->open());
    temp->write(QByteArray(44, '\0'));
    temp->write(data);
    temp->close();
    return temp;
}

class CopyTempFile : public HarnessTest
{
};

TEST_F(CopyTempFile, HeadersAndPlainCopies)
{
    QTemporaryDir folder;
    QByteArray data(10000, '\0');
    // As 31 is odd, the pattern runs through 256 different byte values before it repeats, so data
    // shifted by the length of the header would not compare equal.
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 31);
    auto temp = encodedFile(data);
    // The suffix is matched without regard to case.
    for (const char* name : {"a.wav", "b.WAV"}) {
        const QString dest = folder.path() + "/" + name;
        ASSERT_EQ(AudioInfo::CopyTempFileHeaderAndFrames(*temp, dest, false, 22050, 1).toStdString(), "");
        QFile file(dest);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const WavHeader h = readHeader(bytes);
        // The data size comes from the file: 10044 bytes less the 44 reserved ones.
        EXPECT_EQ(h.dataSize, 10000u);
        EXPECT_EQ(h.riffSize, 10036u);
        EXPECT_EQ(h.rate, 22050u);
        EXPECT_EQ(h.channels, 1);
        EXPECT_EQ(bytes.mid(44), data);
    }
    // Any other destination receives the temporary file byte for byte.
    const QString raw = folder.path() + "/c.aac";
    // The third copy from the same temporary file, which shows that a save neither consumes nor
    // changes it. The 44 reserved bytes stay in, and the rate and channels have no effect here.
    ASSERT_EQ(AudioInfo::CopyTempFileHeaderAndFrames(*temp, raw, false, 22050, 1).toStdString(), "");
    QFile file(raw);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(44, '\0') + data);
}

// The system refuses the copy, at a file-size limit or on a full disk, into
// every kind of destination: the message names the file and the system's
// reason, and the target keeps its bytes with nothing left beside it.
TEST_F(CopyTempFile, FailedWriteLeavesTheTargetAlone)
{
    // The encoder's output as the AAC encoder leaves it: ADTS, which an m4a
    // destination takes apart into its frames.
    QTemporaryFile temp(QDir::tempPath() + "/FLX_REC-XXXXXX.aac");
    ASSERT_TRUE(temp.open());
    QFile adts(fixturePath("aac", "long_stereo_44100.aac"));
    ASSERT_TRUE(adts.open(QIODevice::ReadOnly));
    // Has to be well above the 100000-byte limit set below, so that the failure strikes while data
    // is being written.
    ASSERT_GT(temp.write(adts.readAll()), 300000);
    temp.close();

    SmallFileSystem disk(64);
    // An expectation rather than an assertion: without the mount the test is marked failed, but
    // the file-size half still runs and the loop skips the other.
    EXPECT_TRUE(disk.isMounted()) << "a full disk needs root: " << disk.errorString().toStdString();
    struct Destination
    {
        const char* name;
        bool toM4a;
        const char* error; // %1: the file, %2: the reason
    };
    // The m4a goes through a writer of its own with its own message, so it needs its own row.
    const Destination destinations[] = {
        {"keep.wav", false, "Error encountered saving the temp file %1: %2"},
        {"keep.aac", false, "Error encountered saving the temp file %1: %2"},
        {"keep.m4a", true, "Failed to write the file %1: %2"},
    };
    for (const bool fullDisk : {false, true}) {
        if (fullDisk && !disk.isMounted())
            continue;
        QTemporaryDir folder;
        const QString where = fullDisk ? disk.path() : folder.path();
        for (const Destination& d : destinations) {
            SCOPED_TRACE(std::string(d.name) + (fullDisk ? " on a full disk" : " past a file-size limit"));
            const QString dest = where + "/" + d.name;
            {
                // The inner scope closes the file, so its bytes are on disk before they are
                // hashed.
                QFile old(dest);
                ASSERT_TRUE(old.open(QIODevice::WriteOnly));
                old.write(QByteArray(5000, 'k'));
            }
            const QByteArray before = md5(dest);

            QString error;
            if (fullDisk) {
                error = AudioInfo::CopyTempFileHeaderAndFrames(temp, dest, d.toM4a, 44100, 2);
            } else {
                struct rlimit saved;
                ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
                // By default this signal kills the process. Ignored, it lets the write fail with
                // an error that the code can report as "File too large".
                const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
                struct rlimit limited = saved;
                // Lowers the soft limit alone. The hard limit stays, so an unprivileged process
                // can raise the soft one again afterwards.
                limited.rlim_cur = 100000;
                ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
                error = AudioInfo::CopyTempFileHeaderAndFrames(temp, dest, d.toM4a, 44100, 2);
                // The limit holds for the whole process, so it is lifted before the checks, whose
                // own output may go to a file.
                setrlimit(RLIMIT_FSIZE, &saved);
                std::signal(SIGXFSZ, oldHandler);
            }
            EXPECT_EQ(error, QString(d.error).arg(dest, fullDisk ? "No space left on device" : "File too large"));
            EXPECT_EQ(md5(dest), before);
            // Hidden files are listed too, so a leftover temporary file with a leading dot would
            // be noticed.
            EXPECT_EQ(QDir(where).entryList(QDir::Files | QDir::Hidden), QStringList{d.name});
            // The next destination expects to be alone in the folder, and on the small disk it
            // needs the space.
            QFile::remove(dest);
        }
    }
}

TEST_F(CopyTempFile, CopyIntoAMissingFolderNamesTheFile)
{
    QTemporaryDir folder;
    auto temp = encodedFile(QByteArray(1000, '\x11'));
    // Nothing creates the folder "gone", so the save fails on creating the file, with a different
    // message from that of a failed write.
    const QString dest = folder.path() + "/gone/take.mp3";
    EXPECT_EQ(AudioInfo::CopyTempFileHeaderAndFrames(*temp, dest, false, 44100, 2),
              "Error: Cannot create the file " + dest + ": No such file or directory");
}

TEST_F(CopyTempFile, SizesPastTwoGigabytes)
{
    QTemporaryDir folder;
    // Widened before the shift: in a 32-bit int, 1 << 31 does not fit.
    const qint64 twoGiB = qint64(1) << 31;
    // Sparse: the sizes matter, not the bytes.
    auto temp = encodedFile(QByteArray(4, '\x22'));
    {
        // The temporary file is closed, so it is resized by name through a second object.
        QFile grow(temp->fileName());
        ASSERT_TRUE(grow.resize(44 + twoGiB + 1000));
    }
    const QString dest = folder.path() + "/big.wav";
    ASSERT_EQ(AudioInfo::CopyTempFileHeaderAndFrames(*temp, dest, false, 44100, 2).toStdString(), "");
    QFile file(dest);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const WavHeader h = readHeader(file.read(44));
    EXPECT_EQ(file.size(), 44 + twoGiB + 1000);
    // 2147484648 is above the largest signed 32-bit value, so a size held in an int on the way
    // would come out wrong here.
    EXPECT_EQ(h.dataSize, quint32(twoGiB + 1000));
    EXPECT_EQ(h.riffSize, quint32(twoGiB + 1036));
    file.close();
    // Frees the 2 GiB, and lets the last check prove that the refused copy created no file.
    QFile::remove(dest);

    // Past what the header can say: refused before anything is written.
    {
        QFile grow(temp->fileName());
        // 4294967296 data bytes, 37 more than the largest size a header can hold.
        ASSERT_TRUE(grow.resize(44 + (qint64(1) << 32)));
    }
    const QString error = AudioInfo::CopyTempFileHeaderAndFrames(*temp, dest, false, 44100, 2);
    EXPECT_EQ(error.toStdString(), "The audio is too long for a WAV file (at most 4 GB).");
    EXPECT_FALSE(QFile::exists(dest));
}

TEST_F(CopyTempFile, NoRecordingLeftBehindAfterAFailedRepack)
{
    QTemporaryDir tmp;
    const QByteArray savedTmp = qgetenv("TMPDIR");
    // On Unix, QDir::tempPath() follows this variable, so the recordings land in a private folder
    // where they can be counted without meeting those of other programs.
    qputenv("TMPDIR", tmp.path().toUtf8());
    // Reads the folder anew on each call. The pattern leaves out the saved out.m4a, which lies in
    // the same folder.
    auto recordings = [&] { return QDir(tmp.path()).entryList({"FLX_REC-*"}, QDir::Files); };
    {
        OxDecodeThread thread(speechList(), pcmFormat(44100, 2), encoderOfType("aac"), bitrate_mode_cbr, 128, 0, 1.0,
                              2, 44100, true, 1.0, 0.0, nullptr);
        thread.start();
        thread.wait();
        ASSERT_EQ(thread.m_errorText.toStdString(), "");
        // Qt names an unnamed temporary file when its name is first asked.
        ASSERT_TRUE(thread.getDestFile()->fileName().startsWith(tmp.path() + "/FLX_REC-"));
        // Has to come after the fileName() call above, since a file without a name does not appear
        // in a listing.
        ASSERT_EQ(recordings().size(), 1);
        const QString error = AudioInfo::CopyTempFileHeaderAndFrames(*thread.getDestFile(),
                                                                     tmp.path() + "/missing/out.m4a", true, 44100, 2);
        EXPECT_FALSE(error.isEmpty());
        // Still there while its owner lives, for another try.
        EXPECT_EQ(recordings().size(), 1);
        const QString good = tmp.path() + "/out.m4a";
        EXPECT_EQ(AudioInfo::CopyTempFileHeaderAndFrames(*thread.getDestFile(), good, true, 44100, 2).toStdString(), "");
        EXPECT_EQ(probeAudio(good).codec, "aac");
        // Kept for a second save, as long as its owner lives.
        EXPECT_EQ(recordings().size(), 1);
    }
    {
        // The same again with a failed save alone, so that no later success can be what cleans up.
        OxDecodeThread thread(speechList(), pcmFormat(44100, 2), encoderOfType("aac"), bitrate_mode_cbr, 128, 0, 1.0,
                              2, 44100, true, 1.0, 0.0, nullptr);
        thread.start();
        thread.wait();
        EXPECT_FALSE(AudioInfo::CopyTempFileHeaderAndFrames(*thread.getDestFile(), tmp.path() + "/missing/out.m4a",
                                                            true, 44100, 2).isEmpty());
    }
    // Both threads are gone by now, and their temporary files with them, whether the last save
    // worked or not.
    EXPECT_EQ(recordings(), QStringList());
    // The environment is shared by the tests that follow in this process, and the folder is about
    // to be deleted.
    qputenv("TMPDIR", savedTmp);
}

} // namespace
