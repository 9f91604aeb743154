/*
 * Reads MP3 files without the engine, so that an export can be judged by its bytes and by what two
 * decoders make of it. parseMp3Frames splits a stream into frames, mp3AudioFrames uses readXingTag
 * to drop a leading tag frame, and mp3MainData follows the bit reservoir through frames in stream
 * order. The decoder functions run child processes and turn their output into samples or lines of
 * text. Nothing is kept between calls.
 */
#include "Mp3TestTools.h"

#include <QFile>
#include <QProcess>

#include <cstring>

namespace {

// The first row is MPEG-1, the second MPEG-2 and 2.5. There is no column for index 15, so a header
// must be checked before the lookup.
const int kBitrates[2][15] = {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
                              {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};
const int kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

class Bits
{
public:
    explicit Bits(const QByteArray& bytes) : m_bytes(bytes) {}
    int pos() const { return m_pos; }
    unsigned get(int n)
    {
        unsigned v = 0;
        // Bits come highest first: position 9 is in byte 1, shifted right by 6.
        for (int i = 0; i < n; ++i, ++m_pos)
            v = (v << 1) | ((static_cast<unsigned char>(m_bytes[m_pos / 8]) >> (7 - m_pos % 8)) & 1);
        return v;
    }

private:
    QByteArray m_bytes;
    int m_pos = 0;
};

QByteArray run(const QString& program, const QStringList& args, QByteArray* err = nullptr)
{
    QProcess p;
    p.start(program, args);
    // A program that cannot be started gives empty output; the wait ends after two minutes.
    p.waitForFinished(120000);
    if (err)
        *err = p.readAllStandardError();
    return p.readAllStandardOutput();
}

} // namespace

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::vector<ParsedMp3Frame> parseMp3Frames(const QByteArray& d)
{
    std::vector<ParsedMp3Frame> frames;
    qint64 i = 0;
    // The tag's size has 7 bits per byte and leaves out the 10-byte header: bytes 0, 0, 2, 1 mean
    // 257, so the frames start at 267.
    if (d.startsWith("ID3") && d.size() >= 10)
        i = 10 + ((d[6] & 0x7f) << 21 | (d[7] & 0x7f) << 14 | (d[8] & 0x7f) << 7 | (d[9] & 0x7f));
    while (i + 4 <= d.size()) {
        const quint32 h = (quint32(quint8(d[int(i)])) << 24) | (quint32(quint8(d[int(i + 1)])) << 16)
            | (quint32(quint8(d[int(i + 2)])) << 8) | quint8(d[int(i + 3)]);
        const int versionBits = (h >> 19) & 3;
        ParsedMp3Frame f;
        f.version = versionBits == 3 ? 0 : versionBits == 2 ? 1 : 2;
        f.bitrateIndex = (h >> 12) & 15;
        const int rateIndex = (h >> 10) & 3;
        // The walk ends at the first bytes that are not a usable Layer III header, such as a
        // trailing tag, and does not search for another frame.
        if ((h >> 21) != 0x7ff || versionBits == 1 || ((h >> 17) & 3) != 1 || f.bitrateIndex == 0
            || f.bitrateIndex == 15 || rateIndex == 3)
            break;
        const int padding = (h >> 9) & 1;
        f.crc = ((h >> 16) & 1) == 0;
        f.mode = (h >> 6) & 3;
        const int kbps = kBitrates[f.version == 0 ? 0 : 1][f.bitrateIndex];
        const int rate = kRates[f.version][rateIndex];
        // MPEG-1 at 128 kbit/s and 44100 Hz gives 417 bytes, or 418 with padding. MPEG-2 and 2.5
        // frames hold half as many samples, hence the halved factor.
        f.length = (f.version == 0 ? 144000 * kbps / rate : 72000 * kbps / rate) + padding;
        f.offset = i;
        const int channels = f.mode == 3 ? 1 : 2;
        const int sideSize = f.version == 0 ? (channels == 1 ? 17 : 32) : (channels == 1 ? 9 : 17);
        const int sideStart = int(i) + 4 + (f.crc ? 2 : 0);
        if (i + f.length > d.size())
            break;
        f.side = d.mid(sideStart, sideSize);
        // Encoders put the tag behind the side information as if no CRC
        // field were there, and so do readers.
        f.tagArea = d.mid(int(i) + 4 + sideSize, f.length - 4 - sideSize);
        f.slot = d.mid(sideStart + sideSize, int(i) + f.length - sideStart - sideSize);
        Bits b(f.side);
        const bool mpeg1 = f.version == 0;
        f.sideMasked = f.side;
        const auto clear = [&f](int from, int count) {
            for (int bit = from; bit < from + count; ++bit)
                f.sideMasked[bit / 8] = char(f.sideMasked[bit / 8] & ~(0x80 >> (bit % 8)));
        };
        clear(0, mpeg1 ? 9 : 8);
        f.mainDataBegin = int(b.get(mpeg1 ? 9 : 8));
        b.get(mpeg1 ? (channels == 1 ? 5 : 3) : (channels == 1 ? 1 : 2));
        if (mpeg1)
            b.get(4 * channels);
        for (int gr = 0; gr < (mpeg1 ? 2 : 1); ++gr) {
            for (int ch = 0; ch < channels; ++ch) {
                f.dataBits += int(b.get(12));
                b.get(9);
                // Must come before the gain is read, while pos() still stands on its first bit.
                clear(b.pos(), 8);
                f.globalGains.push_back(int(b.get(8)));
                b.get(mpeg1 ? 4 : 9);
                // Skipped fields count too, or later reads would shift. MPEG-1 stereo takes 9 + 3
                // + 8 bits and 4 times 59, which is 256 bits, the full 32 bytes.
                b.get(1 + 22 + (mpeg1 ? 3 : 2));
            }
        }
        frames.push_back(f);
        i += f.length;
    }
    return frames;
}

XingTag readXingTag(const ParsedMp3Frame& frame)
{
    XingTag tag;
    const QByteArray s = frame.tagArea;
    if (!(s.startsWith("Xing") || s.startsWith("Info")) || s.size() < 16)
        return tag;
    auto be32 = [&s](int at) {
        return (quint32(quint8(s[at])) << 24) | (quint32(quint8(s[at + 1])) << 16) | (quint32(quint8(s[at + 2])) << 8)
            | quint8(s[at + 3]);
    };
    tag.tag = s.left(4);
    tag.flags = be32(4);
    // The optional fields are packed without gaps, so the table of contents starts at 16 behind
    // both counts but at 8 without them.
    int at = 8;
    if (tag.flags & 1) {
        tag.frames = be32(at);
        at += 4;
    }
    if (tag.flags & 2) {
        tag.bytes = be32(at);
        at += 4;
    }
    if (tag.flags & 4)
        tag.toc = s.mid(at, 100);
    return tag;
}

std::vector<QByteArray> mp3MainData(const std::vector<ParsedMp3Frame>& frames)
{
    QByteArray stream;
    std::vector<QByteArray> result;
    for (const ParsedMp3Frame& f : frames) {
        // Taken before the slot is added, since main_data_begin counts back from there: with 400
        // bytes gathered and a value of 100, the data starts at 300.
        const int start = stream.size() - f.mainDataBegin;
        stream += f.slot;
        const int n = (f.dataBits + 7) / 8;
        // An empty entry keeps the results in step with the frames.
        result.push_back(start >= 0 && start + n <= stream.size() ? stream.mid(start, n) : QByteArray());
    }
    return result;
}

std::vector<ParsedMp3Frame> mp3AudioFrames(const QString& path, XingTag* tag)
{
    std::vector<ParsedMp3Frame> frames = parseMp3Frames(readFile(path));
    if (!frames.empty()) {
        // When there is no such tag, the first frame stays and the caller's tag is not touched.
        const XingTag first = readXingTag(frames.front());
        if (!first.tag.isEmpty()) {
            frames.erase(frames.begin());
            if (tag)
                *tag = first;
        }
    }
    return frames;
}

std::vector<qint16> decodeMpg123(const QString& path)
{
    const QByteArray pcm = run("mpg123", {"-q", "--no-gapless", "-s", path});
    std::vector<qint16> samples(pcm.size() / 2);
    std::memcpy(samples.data(), pcm.constData(), samples.size() * 2);
    return samples;
}

std::vector<float> decodeFfmpeg(const QString& path)
{
    const QByteArray pcm =
        run("ffmpeg", {"-v", "error", "-flags2", "+skip_manual", "-i", path, "-f", "f32le", "-"});
    std::vector<float> samples(pcm.size() / 4);
    std::memcpy(samples.data(), pcm.constData(), samples.size() * 4);
    return samples;
}

QStringList decoderComplaints(const QString& path)
{
    QStringList complaints;
    QByteArray err;
    run("mpg123", {"-t", path}, &err);
    // The words lack their first letter so that both Error and error match.
    for (const QByteArray& line : err.split('\n'))
        if (line.contains("rror") || line.contains("arn") || line.contains("llegal") || line.contains("an't"))
            complaints << "mpg123: " + QString::fromUtf8(line);
    run("ffmpeg", {"-v", "error", "-err_detect", "crccheck+bitstream+buffer", "-i", path, "-f", "null", "-"}, &err);
    // At this log level ffmpeg prints errors only, so each line that is not blank counts.
    for (const QByteArray& line : err.split('\n'))
        if (!line.trimmed().isEmpty())
            complaints << "ffmpeg: " + QString::fromUtf8(line);
    return complaints;
}
