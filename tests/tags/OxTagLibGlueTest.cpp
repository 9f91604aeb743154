// Tags written into and read from MP3 and m4a files, checked against what
// ffprobe and ffmpeg find in the files.
#include "CCover.h"
#include "ControllerHarness.h"
#include "OxTagInfo.h"
#include "OxTagLibGlue.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/fileref.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

namespace {

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole file and counts a short write as a failure. Empty bytes succeed and leave an
// empty file, which the damaged-file cases need.
bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A missing file hashes like an empty one, so this serves to compare one path before and after a
// call, not to show that a file exists.
QByteArray Md5(const QString& path)
{
    return QCryptographicHash::hash(ReadBytes(path), QCryptographicHash::Md5);
}

QString TagFixture(const char* name)
{
    return fixtureFile("tags", name);
}

// The new buffer is handed to FindExistingArtwork, and the pointer that comes back is the one to
// keep. Records with the same bytes share it, so the tests below can compare addresses.
OxByteArrayPtr Cover(const char* name)
{
    return OxTagInfo::FindExistingArtwork(new OxByteArray(fixtureBytes("tags", name)));
}

// Runs a program to its end, for a minute at most. A program that does not start, hangs or exits
// with an error fails the test but does not stop it, so the returned output may then be empty.
QByteArray Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

QJsonObject Probe(const QString& path)
{
    return QJsonDocument::fromJson(Run("ffprobe", {"-v", "error", "-show_format", "-show_streams", "-of", "json", path}))
        .object();
}

// Gives the tags of the container, not those of its streams. A missing key reads as an empty
// string, so tests that need a tag to be absent ask contains() instead.
QJsonObject ProbedTags(const QString& path)
{
    return Probe(path)["format"].toObject()["tags"].toObject();
}

// ffprobe lists an attached picture as a video stream, so in these audio files the video streams
// are the covers.
QJsonArray PictureStreams(const QString& path)
{
    QJsonArray pictures;
    for (const QJsonValue& stream : Probe(path)["streams"].toArray())
        if (stream["codec_type"].toString() == "video")
            pictures.append(stream);
    return pictures;
}

// The attached picture's bytes as ffmpeg copies them out of the file.
QByteArray CopiedOutPicture(const QString& path)
{
    // The picture is written beside the file it comes from and removed after reading, so that
    // folder must be writable, also for fixtures that are read in place.
    const QString out = path + ".picture";
    // Copying the stream without decoding it keeps the stored bytes, so they can be compared with
    // the cover that was saved.
    Run("ffmpeg", {"-nostdin", "-v", "error", "-y", "-i", path, "-map", "0:v", "-c", "copy", "-f", "rawvideo", out});
    const QByteArray bytes = ReadBytes(out);
    QFile::remove(out);
    return bytes;
}

// The data type of the first cover of an m4a's "covr" atom (13 JPEG, 14
// PNG...): the three flag bytes after the version byte of its "data" atom.
int Mp4CoverType(const QString& path)
{
    const QByteArray bytes = ReadBytes(path);
    const int covr = bytes.indexOf("covr");
    const int data = covr < 0 ? -1 : bytes.indexOf("data", covr);
    // The last byte read is seven past the start of "data", so eight bytes must be there. A
    // missing atom gives -1, which is no cover type.
    if (data < 0 || data + 8 > bytes.size())
        return -1;
    const auto byte = [&](int i) { return static_cast<unsigned char>(bytes[data + i]); };
    // Offsets 0 to 3 hold the name and 4 the version, so the type is in 5 to 7: bytes 0, 0, 13
    // give 13.
    return (byte(5) << 16) | (byte(6) << 8) | byte(7);
}

// Names the format by the content, whatever the file was called; bytes that Qt cannot recognise
// give an empty name.
QByteArray FormatOf(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader::imageFormat(&buffer);
}

// The four fields only MP3 files carry.
OxTagInfo WithoutMp3OnlyFields(OxTagInfo tags)
{
    // The record came by value, so the caller's copy keeps its fields.
    tags.albumArtist.clear();
    tags.composer.clear();
    tags.disc = 0;
    tags.copyright.clear();
    return tags;
}

// A record with every field set, texts with accents, Greek, CJK, a
// character outside the basic multilingual plane, CR LF and a tab.
OxTagInfo FullRecord()
{
    OxTagInfo tags;
    // The last character takes two UTF-16 units in a QString, so a conversion that works unit by
    // unit would break it.
    tags.title = QString::fromUtf8("Café Ω 東京 \xF0\x9F\x8E\xB5");
    tags.artist = "Line one\r\nLine two";
    tags.albumArtist = QString::fromUtf8("Ünïcode \xF0\x9F\x8E\xB5 Artist");
    tags.composer = QString::fromUtf8("作曲家");
    tags.album = "Tab\there";
    tags.track = 7;
    tags.disc = 2;
    tags.year = 2023;
    tags.copyright = QString::fromUtf8("© 2023 Ω");
    // This is none of the standard ID3 genres, so it has to survive as text and not as a number.
    tags.genre = "Framelace Wave";
    tags.comment = QString::fromUtf8("Note: é\r\n\xF0\x9F\x8E\xB5\tend");
    tags.artwork = Cover("cover.png");
    return tags;
}

// Gives each test a temporary folder that is deleted with the fixture object. Tests that save work
// on copies in it, so the shared fixture files stay unchanged.
class OxTagLibGlueTest : public HarnessTest
{
protected:
    void SetUp() override
    {
        HarnessTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the
        // folder.
        ASSERT_TRUE(m_dir.isValid());
    }

    // A writable copy of a fixture.
    QString Copy(const QString& source, const QString& name = QString())
    {
        const QString target = m_dir.filePath(name.isEmpty() ? QFileInfo(source).fileName() : name);
        // QFile::copy does not overwrite, and some tests copy the same fixture again under the
        // same name.
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(source, target)) << source.toStdString();
        // The copy takes over the permissions of its source, so one made from a read-only fixture
        // could not be saved into.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        return target;
    }

    QTemporaryDir m_dir;
};

// Pairs a fixture with what its tag format can hold, so that one test body covers MP3 and m4a and
// branches only where the two differ.
struct Container
{
    const char* fixture;
    bool full; // holds the four MP3-only fields
};

const Container Containers[] = {{"plain.mp3", true}, {"plain.m4a", false}};

TEST_F(OxTagLibGlueTest, ASaveThatRunsOutOfRoomFails)
{
    // A file-size limit stands in for a full disk: the cover fits under it
    // only in part. TagLib alone reports such a save as done.
    OxTagInfo tags;
    tags.title = "Big cover";
    // The cover is 100000 bytes and the limit below leaves 50000 above the file's present size, so
    // the save has to fail partway.
    tags.artwork = OxTagInfo::FindExistingArtwork(new OxByteArray(QByteArray(100000, 'x')));
    for (const Container& c : Containers) {
        const QString path = Copy(TagFixture(c.fixture));
        struct rlimit old;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        struct rlimit small = old;
        // Only the soft limit is lowered. The hard one stays, so the process may raise the limit
        // back afterwards.
        small.rlim_cur = QFileInfo(path).size() + 50000;
        // By default this signal ends the process when a write passes the limit; ignored, it lets
        // the write fail with an error that the save can report.
        signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool saved = SaveFileTagInfo(&tags, path);
        // The limit applies to the whole process, so it is lifted before the check, ahead of
        // anything else that writes.
        setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_FALSE(saved) << c.fixture;
    }
}

// The big-endian 32-bit number at offset.
quint32 Be32(const QByteArray& bytes, int at)
{
    // Shifts in one byte after another, highest first: 0, 0, 1, 2 gives 258. The caller makes sure
    // that four bytes follow the offset. The cast keeps bytes above 127 from being sign-extended.
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

void SetBe32(QByteArray& bytes, int at, quint32 value)
{
    // Goes from the last byte to the first, taking the lowest eight bits each time; the length of
    // the file stays the same.
    for (int i = 3; i >= 0; --i, value >>= 8)
        bytes[at + i] = static_cast<char>(value & 0xff);
}

// The offsets of the boxes along the path (a 32-bit size each), top level
// first; shorter when the path is not there.
QList<int> BoxPath(const QByteArray& file, const QList<QByteArray>& path)
{
    QList<int> found;
    int begin = 0;
    int end = file.size();
    for (const QByteArray& name : path) {
        // A box starts with its size and its four-letter name. The walk steps over siblings by
        // their size, so the boxes it passes need sizes of at least 8, header included.
        int at = begin;
        while (at + 8 <= end && file.mid(at + 4, 4) != name)
            at += static_cast<int>(Be32(file, at));
        if (at + 8 > end)
            break;
        found << at;
        // The children start after the eight-byte header; in "meta" four bytes of version and
        // flags come first. The search for the next name then stays inside this box.
        begin = at + 8 + (name == "meta" ? 4 : 0);
        end = at + static_cast<int>(Be32(file, at));
    }
    return found;
}

// The file with the last box of the path given a 64-bit size; its parents
// grow by the eight bytes this adds.
QByteArray WithLargeSize(QByteArray file, const QList<QByteArray>& path, quint64 size)
{
    const QList<int> boxes = BoxPath(file, path);
    EXPECT_EQ(boxes.size(), path.size());
    // The parents are enlarged before the insertion, while the offsets found above still hold. For
    // ilst these are moov, udta and meta.
    for (int i = 0; i + 1 < boxes.size(); ++i)
        SetBe32(file, boxes[i], Be32(file, boxes[i]) + 8);
    QByteArray large(8, '\0');
    for (int i = 7; i >= 0; --i, size >>= 8)
        large[i] = static_cast<char>(size & 0xff);
    // A 32-bit size of 1 means that the real size follows the name as 64 bits, which is why the
    // eight bytes go in right after it.
    SetBe32(file, boxes.last(), 1);
    file.insert(boxes.last() + 8, large);
    return file;
}

// Sizes in the file that do not fit it: the save is refused and the file
// stays byte for byte as it was. (TagLib alone grows such an m4a by
// gigabytes, or wraps its parents' sizes around and loses the audio; an
// MP3 gets its start overwritten.)
TEST_F(OxTagLibGlueTest, SizesThatDoNotFitTheFileAreRefused)
{
    const QByteArray m4a = fixtureBytes("tags", "plain.m4a");
    // The sizes are changed in place: moov must follow the audio.
    ASSERT_GT(BoxPath(m4a, {"moov"}).value(0), BoxPath(m4a, {"mdat"}).value(0));
    // The tests edit these boxes by offset, so the fixture must have the whole path; a shorter
    // result would mean that the walk stopped early.
    ASSERT_EQ(BoxPath(m4a, {"moov", "udta", "meta", "ilst"}).size(), 4);
    const QList<QByteArray> ilst = {"moov", "udta", "meta", "ilst"};
    const quint64 huge = 0x7fffffffffffffffULL;

    QByteArray offsetsBeyondBox = m4a;
    const QList<int> stco = BoxPath(m4a, {"moov", "trak", "mdia", "minf", "stbl", "stco"});
    ASSERT_EQ(stco.size(), 6);
    // The entry count comes after the eight-byte header and four bytes of version and flags, hence
    // the 12. The box itself keeps its size, so it cannot hold that many entries.
    SetBe32(offsetsBeyondBox, stco.last() + 12, 0x7fffffff);

    // An ID3v2 tag that claims 256 MB in front of a small MP3.
    QByteArray id3("ID3\x03\x00\x00\x7f\x7f\x7f\x7f", 10);
    // One title frame: a size of 4 covers the encoding byte and "old". The explicit length of 14
    // is needed because the literal contains NULs.
    id3 += QByteArray("TIT2\x00\x00\x00\x04\x00\x00\x00old", 14);
    // The complete MP3 follows the false header, so its audio is whole and the claimed tag size is
    // what the save must refuse.
    const QByteArray mp3 = id3 + fixtureBytes("tags", "plain.mp3");

    struct Case
    {
        const char* what;
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"ilst of 2^63-1 bytes", "ilst.m4a", WithLargeSize(m4a, ilst, huge)},
        {"moov of 2^63-1 bytes", "moov.m4a", WithLargeSize(m4a, {"moov"}, huge)},
        {"more chunk offsets than their box holds", "stco.m4a", offsetsBeyondBox},
        {"ID3v2 tag larger than the file", "id3.mp3", mp3},
    };
    OxTagInfo tags;
    tags.title = "Refused";
    tags.artwork = Cover("cover.png");
    // Should a save run away, it fails at this limit instead of filling
    // the disk.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit limit = old;
    // 64 MB is far above what these small fixtures need, so a refusal that works does not touch
    // the limit.
    limit.rlim_cur = 64 * 1024 * 1024;
    signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = m_dir.filePath(c.name);
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        EXPECT_FALSE(SaveFileTagInfo(&tags, path));
        // Compared inside EXPECT_TRUE so that a failure does not print both files in full.
        EXPECT_TRUE(ReadBytes(path) == c.bytes);
    }
    setrlimit(RLIMIT_FSIZE, &old);
}

// Random bytes, the same on every run.
QByteArray Junk(int size, quint32 seed)
{
    // The seed fixes the sequence, so a failing case can be repeated. Each case passes its own
    // seed.
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = static_cast<char>(random.bounded(256));
    return bytes;
}

// Puts the bytes over the same number of old ones, so whatever lies behind the damage keeps its
// offset. The source array is a copy and stays whole for the next case.
QByteArray Overwritten(QByteArray bytes, int at, const QByteArray& with)
{
    return bytes.replace(at, with.size(), with);
}

// Damaged files either get the title, which ffprobe then reads, or are
// refused with a reason and left byte for byte as they were: never left
// untagged with a success. Untagged files with whole audio are tagged.
TEST_F(OxTagLibGlueTest, DamagedFilesAreTaggedOrRefusedWithTheReason)
{
    const QByteArray mp3 = ReadBytes(TagFixture("plain.mp3"));
    const QByteArray taggedMp3 = ReadBytes(TagFixture("ffmpeg_tagged.mp3"));
    const QByteArray m4a = ReadBytes(TagFixture("plain.m4a"));
    const QByteArray taggedM4a = ReadBytes(TagFixture("ffmpeg_tagged.m4a"));
    // The cases below damage or cut at fixed distances such as 1000 + 2000 bytes, so the fixtures
    // must be large enough for these places to exist.
    ASSERT_GT(mp3.size(), 10000);
    ASSERT_GT(taggedMp3.size(), mp3.size());
    ASSERT_GT(m4a.size(), 10000);
    ASSERT_GT(taggedM4a.size(), m4a.size());
    // A box that is not found gives -1, which the checks below catch before the offset is used.
    const int moov = BoxPath(m4a, {"moov"}).value(0, -1);
    const int mdat = BoxPath(m4a, {"mdat"}).value(0, -1);
    // With the index behind the audio, cutting the file in half loses the index, and a cut at moov
    // + 200 leaves a part of it.
    ASSERT_GT(moov, mdat);
    ASSERT_GT(mdat, 0);
    QByteArray moovBeyondTheFile = m4a;
    // The box now claims 100000 bytes more than it has, which takes it past the end of the file.
    SetBe32(moovBeyondTheFile, moov, Be32(m4a, moov) + 100000);
    QByteArray moovTooSmall = m4a;
    // Eight is the size of the header alone, so the box claims to have no content.
    SetBe32(moovTooSmall, moov, 8);

    enum Outcome { Tagged, Refused };
    struct Case
    {
        const char* what;
        const char* name;
        QByteArray bytes;
        Outcome outcome;
    };
    // Damage to the audio does not prevent tagging, as the tag lies elsewhere; damage to the boxes
    // or the lack of a recognisable frame mostly does. The names matter too, because the extension
    // decides how the bytes are read.
    const Case cases[] = {
        {"untagged MP3", "plain.mp3", mp3, Tagged},
        {"MP3 cut in half", "half.mp3", mp3.left(mp3.size() / 2), Tagged},
        {"MP3 cut inside its first frame", "first.mp3", mp3.left(300), Refused},
        {"MP3 with junk over its start", "start.mp3", Overwritten(mp3, 0, Junk(2000, 1)), Tagged},
        {"MP3 with junk over its middle", "middle.mp3", Overwritten(mp3, mp3.size() / 2, Junk(2000, 2)), Tagged},
        {"tagged MP3 cut in half", "tagged.mp3", taggedMp3.left(taggedMp3.size() / 2), Tagged},
        {"random bytes named MP3", "junk.mp3", Junk(20000, 3), Refused},
        {"text named MP3", "text.mp3", QByteArray("not audio at all\n").repeated(100), Refused},
        {"empty MP3", "empty.mp3", QByteArray(), Refused},
        {"untagged m4a", "plain.m4a", m4a, Tagged},
        {"m4a with junk over its audio", "audio.m4a", Overwritten(m4a, mdat + 1000, Junk(2000, 4)), Tagged},
        {"tagged m4a with junk over its audio", "tagged.m4a", Overwritten(taggedM4a, mdat + 1000, Junk(2000, 5)),
         Tagged},
        {"m4a cut in half", "half.m4a", m4a.left(m4a.size() / 2), Refused},
        {"m4a cut inside its index", "index.m4a", m4a.left(moov + 200), Refused},
        {"m4a whose index is renamed", "renamed.m4a", Overwritten(m4a, moov + 4, "xxxx"), Refused},
        {"m4a whose index runs past its end", "beyond.m4a", moovBeyondTheFile, Refused},
        {"m4a whose index claims to be empty", "small.m4a", moovTooSmall, Tagged},
        {"m4a with junk over its boxes' start", "boxes.m4a", Overwritten(m4a, 0, Junk(64, 6)), Refused},
        {"random bytes named m4a", "junk.m4a", Junk(20000, 7), Refused},
        {"empty m4a", "empty.m4a", QByteArray(), Refused},
    };
    OxTagInfo tags;
    tags.title = "Written title";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = m_dir.filePath(c.name);
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        // The text shows that both outcomes write the reason: success must clear it and a refusal
        // must replace it.
        QString reason = "not set";
        const bool saved = SaveFileTagInfo(&tags, path, &reason);
        EXPECT_EQ(saved, c.outcome == Tagged) << reason.toStdString();
        if (saved) {
            EXPECT_EQ(reason, QString());
            // ffprobe reads the result independently, so a title that only TagLib could find again
            // would not pass.
            EXPECT_EQ(ProbedTags(path)["title"].toString(), tags.title);
        } else {
            EXPECT_EQ(reason, "TagLib cannot read the file: it is damaged or not of the type its name says.");
            EXPECT_TRUE(ReadBytes(path) == c.bytes);
        }
    }
}

TEST_F(OxTagLibGlueTest, RecordsRoundTripThroughFiles)
{
    for (const Container& container : Containers) {
        SCOPED_TRACE(container.fixture);
        const QString path = Copy(TagFixture(container.fixture));
        const OxTagInfo written = FullRecord();
        ASSERT_TRUE(SaveFileTagInfo(&written, path));

        OxTagInfo read;
        // A value from before shows that loading replaces what the record held.
        read.title = "stale";
        ASSERT_TRUE(LoadFileTagInfo(&read, path));
        EXPECT_TRUE(read == (container.full ? written : WithoutMp3OnlyFields(written)));
        // The same address, not just the same bytes: written still holds the buffer, and loading
        // must find that one instead of keeping a second copy.
        EXPECT_EQ(read.artwork.get(), written.artwork.get());

        const QJsonObject probed = ProbedTags(path);
        EXPECT_EQ(probed["title"].toString(), written.title);
        EXPECT_EQ(probed["artist"].toString(), written.artist);
        EXPECT_EQ(probed["album"].toString(), written.album);
        // ffprobe gives numbers as text and the year under "date", hence the strings here.
        EXPECT_EQ(probed["date"].toString(), "2023");
        EXPECT_EQ(probed["track"].toString(), "7");
        EXPECT_EQ(probed["genre"].toString(), written.genre);
        EXPECT_EQ(probed["comment"].toString(), written.comment);
        if (container.full) {
            EXPECT_EQ(probed["album_artist"].toString(), written.albumArtist);
            EXPECT_EQ(probed["composer"].toString(), written.composer);
            EXPECT_EQ(probed["disc"].toString(), "2");
            EXPECT_EQ(probed["copyright"].toString(), written.copyright);
        } else {
            // Asks for the keys themselves, because a missing tag and an empty one would both read
            // as an empty string.
            for (const char* key : {"album_artist", "composer", "disc", "copyright"})
                EXPECT_FALSE(probed.contains(key)) << key;
        }
    }
}

TEST_F(OxTagLibGlueTest, ACoverReplacesThePicturesBeforeIt)
{
    struct Picture
    {
        const char* fixture;
        const char* codec;
        int mp4Type;
    };
    // The order counts: both covers go into the same file, so the JPEG has to take the place of
    // the PNG, and the last part of the test expects the JPEG. ffprobe calls JPEG "mjpeg".
    const Picture pictures[] = {{"cover.png", "png", 14}, {"cover.jpg", "mjpeg", 13}};
    for (const Container& container : Containers) {
        const QString path = Copy(TagFixture(container.fixture));
        for (const Picture& picture : pictures) {
            SCOPED_TRACE(std::string(container.fixture) + " " + picture.fixture);
            OxTagInfo tags;
            tags.title = "Pictured";
            tags.artwork = Cover(picture.fixture);
            ASSERT_TRUE(SaveFileTagInfo(&tags, path));

            const QJsonArray streams = PictureStreams(path);
            // One stream exactly: a cover added beside the earlier one would make two.
            ASSERT_EQ(streams.size(), 1);
            EXPECT_EQ(streams[0]["codec_name"].toString(), picture.codec);
            EXPECT_EQ(CopiedOutPicture(path), QByteArray(*tags.artwork));
            if (container.full)
                EXPECT_EQ(streams[0]["tags"]["comment"].toString(), "Cover (front)");
            else
                EXPECT_EQ(Mp4CoverType(path), picture.mp4Type);

            OxTagInfo read;
            ASSERT_TRUE(LoadFileTagInfo(&read, path));
            EXPECT_EQ(read.artwork.get(), tags.artwork.get());
        }

        // Without a cover the picture stays.
        OxTagInfo bare;
        bare.title = "Bare";
        // A record with a null cover changes the title but leaves the picture alone, so the JPEG
        // of the last round is still there.
        ASSERT_TRUE(SaveFileTagInfo(&bare, path));
        EXPECT_EQ(CopiedOutPicture(path), fixtureBytes("tags", "cover.jpg"));
    }
}

TEST_F(OxTagLibGlueTest, Mp4CoversAreTypedByTheirFormat)
{
    const std::pair<const char*, int> types[] = {
        {"cover.png", 14}, {"cover.jpg", 13}, {"cover.bmp", 27}, {"cover.gif", 12}};
    for (const auto& [fixture, type] : types) {
        SCOPED_TRACE(fixture);
        // A fresh copy for each format, so the type found cannot come from the cover before it.
        const QString path = Copy(TagFixture("plain.m4a"));
        OxTagInfo tags;
        tags.artwork = Cover(fixture);
        ASSERT_TRUE(SaveFileTagInfo(&tags, path));
        EXPECT_EQ(Mp4CoverType(path), type);
    }
    // Bytes that are no image Qt knows go in as JPEG.
    const QString path = Copy(TagFixture("plain.m4a"));
    OxTagInfo tags;
    tags.artwork = OxTagInfo::FindExistingArtwork(new OxByteArray(QByteArray("not an image")));
    ASSERT_TRUE(SaveFileTagInfo(&tags, path));
    // 13 is the JPEG type, used here as the fallback; the save still succeeds.
    EXPECT_EQ(Mp4CoverType(path), 13);
}

TEST_F(OxTagLibGlueTest, LargeCoversAreReadAs600By600Jpeg)
{
    for (const Container& container : Containers) {
        SCOPED_TRACE(container.fixture);
        const QString path = Copy(TagFixture(container.fixture));
        OxTagInfo tags;
        tags.artwork = Cover("wide.jpg");
        ASSERT_TRUE(SaveFileTagInfo(&tags, path));
        // Saving keeps the cover as it is; the reduction checked below happens on loading.
        EXPECT_EQ(CopiedOutPicture(path), fixtureBytes("tags", "wide.jpg")) << "written as given";

        OxTagInfo read;
        ASSERT_TRUE(LoadFileTagInfo(&read, path));
        ASSERT_TRUE(read.artwork);
        EXPECT_EQ(FormatOf(*read.artwork), "jpeg");
        // The record gets a new, smaller picture, so its bytes differ from those in the file and
        // only format and size are checked.
        EXPECT_EQ(QImage::fromData(*read.artwork).size(), QSize(600, 600));

        // 600 by 600 is not too large: read byte for byte.
        tags.artwork = Cover("square600.png");
        ASSERT_TRUE(SaveFileTagInfo(&tags, path));
        ASSERT_TRUE(LoadFileTagInfo(&read, path));
        // The same address proves that the picture was neither scaled nor encoded again, since
        // either would give other bytes and so another buffer.
        EXPECT_EQ(read.artwork.get(), tags.artwork.get());
    }
    // An image without pixels gives no bytes instead of an unusable JPEG.
    EXPECT_TRUE(CCover::EncodeJpeg(QImage()).isEmpty());
}

TEST_F(OxTagLibGlueTest, FilesWithOneCoverShareTheImage)
{
    const QString mp3 = Copy(TagFixture("plain.mp3"));
    const QString m4a = Copy(TagFixture("plain.m4a"));
    // A weak pointer watches the written buffer without keeping it alive.
    boost::weak_ptr<OxByteArray> writtenCover;
    {
        OxTagInfo tags;
        tags.artwork = Cover("cover.jpg");
        writtenCover = tags.artwork;
        ASSERT_TRUE(SaveFileTagInfo(&tags, mp3));
        ASSERT_TRUE(SaveFileTagInfo(&tags, m4a));
    }
    // The last owner went with the block above. If the buffer still lived, both loads could find
    // it, and the test would not show that the second load shares the buffer made by the first.
    ASSERT_TRUE(writtenCover.expired());
    OxTagInfo one, two;
    ASSERT_TRUE(LoadFileTagInfo(&one, mp3));
    ASSERT_TRUE(LoadFileTagInfo(&two, m4a));
    ASSERT_TRUE(one.artwork);
    EXPECT_EQ(one.artwork.get(), two.artwork.get());
    EXPECT_EQ(QByteArray(*one.artwork), fixtureBytes("tags", "cover.jpg"));
}

TEST_F(OxTagLibGlueTest, Id3v2FramesOfTheMp3OnlyFields)
{
    // Two album artists and two composers, as TagLib keeps them.
    const QString path = Copy(TagFixture("plain.mp3"));
    {
        // The encoded name needs a variable of its own, since the file takes a plain character
        // pointer to it. The block closes the file before SaveFileTagInfo opens the same path.
        const QByteArray name = QFile::encodeName(path);
        TagLib::MPEG::File file(name.constData());
        TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
        for (const char* id : {"TPE2", "TPE2", "TCOM", "TCOM"}) {
            // The tag takes ownership of an added frame, so it is not deleted here.
            auto* frame = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF8);
            // The first frame of an id finds none in the tag and gets "First", the next one finds
            // that and gets "Second".
            frame->setText(tag->frameList(id).isEmpty() ? "First" : "Second");
            tag->addFrame(frame);
        }
        ASSERT_TRUE(file.save());
    }

    OxTagInfo tags;
    // The album artist stays empty on purpose, so one save shows both ways: an empty field removes
    // its frames, a set one is written.
    tags.composer = "New";
    tags.disc = 2;
    ASSERT_TRUE(SaveFileTagInfo(&tags, path));
    {
        const QByteArray name = QFile::encodeName(path);
        TagLib::MPEG::File file(name.constData());
        TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
        ASSERT_NE(tag, nullptr);
        EXPECT_TRUE(tag->frameList("TPE2").isEmpty()) << "an empty album artist removes every frame";
        const TagLib::ID3v2::FrameList& composers = tag->frameList("TCOM");
        // Only the first composer frame is rewritten; the second stays as it was.
        ASSERT_EQ(composers.size(), 2u);
        EXPECT_EQ(composers.front()->toString(), "New");
        EXPECT_EQ(composers.back()->toString(), "Second");
        EXPECT_EQ(ID3v2TagString(tag, "TPOS"), "2");
        EXPECT_EQ(ID3v2TagString(tag, "TCON"), "");
    }
    OxTagInfo read;
    ASSERT_TRUE(LoadFileTagInfo(&read, path));
    EXPECT_EQ(read.disc, 2);
    EXPECT_EQ(read.composer, "New");

    // Zero means no disc number, so this save has to remove the one written above.
    tags.disc = 0;
    ASSERT_TRUE(SaveFileTagInfo(&tags, path));
    EXPECT_FALSE(ProbedTags(path).contains("disc"));
    EXPECT_FALSE(ProbedTags(path).contains("album_artist"));
    ASSERT_TRUE(LoadFileTagInfo(&read, path));
    EXPECT_EQ(read.disc, 0);
}

TEST_F(OxTagLibGlueTest, NegativeNumbersAreWrittenAsNone)
{
    const QString path = Copy(TagFixture("plain.mp3"));
    OxTagInfo tags;
    tags.title = "Negative";
    tags.track = -3;
    tags.year = -1;
    tags.disc = -2;
    ASSERT_TRUE(SaveFileTagInfo(&tags, path));
    const QJsonObject probed = ProbedTags(path);
    // The keys must be absent: a negative number written as text, or wrapped to a huge unsigned
    // one, would show up here.
    for (const char* key : {"track", "date", "disc"})
        EXPECT_FALSE(probed.contains(key)) << key;
}

TEST_F(OxTagLibGlueTest, FilesTaggedByFfmpegReadAsFfprobeShowsThem)
{
    for (const Container& container : {Container{"ffmpeg_tagged.mp3", true}, Container{"ffmpeg_tagged.m4a", false}}) {
        SCOPED_TRACE(container.fixture);
        // The fixture is read in place, without a copy, because nothing is saved into it.
        const QString path = TagFixture(container.fixture);
        const QJsonObject probed = ProbedTags(path);
        OxTagInfo read;
        ASSERT_TRUE(LoadFileTagInfo(&read, path));
        EXPECT_EQ(read.title, probed["title"].toString());
        // A fixed text besides the comparison with ffprobe, which alone would also pass if both
        // sides were empty.
        EXPECT_EQ(read.title, QString::fromUtf8("Café Ω"));
        EXPECT_EQ(read.artist, probed["artist"].toString());
        EXPECT_EQ(read.album, probed["album"].toString());
        EXPECT_EQ(read.year, probed["date"].toString().toInt());
        // ffprobe may show a track as number and total, so the part before the slash is compared.
        EXPECT_EQ(read.track, probed["track"].toString().section('/', 0, 0).toInt());
        EXPECT_EQ(read.track, 3);
        EXPECT_EQ(read.genre, probed["genre"].toString());
        ASSERT_TRUE(read.artwork);
        EXPECT_EQ(QByteArray(*read.artwork), CopiedOutPicture(path));
        if (container.full) {
            EXPECT_EQ(read.albumArtist, probed["album_artist"].toString());
            EXPECT_EQ(read.composer, probed["composer"].toString());
            EXPECT_EQ(read.copyright, probed["copyright"].toString());
            EXPECT_EQ(probed["disc"].toString(), "1/2");
            // The file says disc 1 of 2; the record keeps the 1 and has no total.
            EXPECT_EQ(read.disc, 1);
            EXPECT_EQ(read.comment, "") << "ffmpeg writes the comment of an MP3 as TXXX";
        } else {
            // Clearing the four MP3-only fields changes nothing, which means that they were empty
            // after loading.
            EXPECT_TRUE(read == WithoutMp3OnlyFields(read));
            EXPECT_EQ(read.comment, probed["comment"].toString());
        }
    }
}

TEST_F(OxTagLibGlueTest, DiscNumbersAreTheNumberBeforeASlash)
{
    // The total is ignored and may be missing: "3/" gives 3. Text without a number in front, such
    // as "one" or "/4", gives 0.
    const std::pair<const char*, int> discs[] = {{"1/2", 1}, {"12", 12}, {"3/", 3}, {"one", 0}, {"/4", 0}};
    const QString path = Copy(TagFixture("plain.mp3"));
    for (const auto& [text, disc] : discs) {
        SCOPED_TRACE(text);
        {
            const QByteArray name = QFile::encodeName(path);
            TagLib::MPEG::File file(name.constData());
            // The text goes straight into the frame, because a record holds the disc as a number
            // and could not store "1/2" or "one".
            SetID3v2TagString(file.ID3v2Tag(true), "TPOS", text);
            ASSERT_TRUE(file.save());
        }
        OxTagInfo read;
        // 99 is none of the expected values, so a load that leaves the field alone fails, also
        // where 0 is expected.
        read.disc = 99;
        ASSERT_TRUE(LoadFileTagInfo(&read, path));
        EXPECT_EQ(read.disc, disc);
    }
}

TEST_F(OxTagLibGlueTest, TextsEndAtTheirFirstNul)
{
    // A QString carries its length, so it holds all eleven characters including the NUL. The NUL
    // is joined on as a QChar because a literal would end there.
    const QString withNul = QString("Intro") + QChar(0) + "Extra";
    QString text = withNul;
    purifyString(text);
    EXPECT_EQ(text, "Intro");
    text = QString::fromUtf8("Whole \xF0\x9F\x8E\xB5");
    purifyString(text);
    EXPECT_EQ(text, QString::fromUtf8("Whole \xF0\x9F\x8E\xB5"));

    // MP4 texts keep a NUL; reading stops there.
    const QString path = Copy(TagFixture("plain.m4a"));
    OxTagInfo tags;
    // The title is saved with the NUL still in it, so the cut has to come from the loading side.
    tags.title = withNul;
    ASSERT_TRUE(SaveFileTagInfo(&tags, path));
    OxTagInfo read;
    ASSERT_TRUE(LoadFileTagInfo(&read, path));
    EXPECT_EQ(read.title, "Intro");
}

TEST_F(OxTagLibGlueTest, AdtsStreamsAreLeftAlone)
{
    const QString path = Copy(TagFixture("plain.aac"));
    const QByteArray before = Md5(path);
    const OxTagInfo tags = FullRecord();
    // For this type there is no tag to write, so the save reports success without touching the
    // file, as the hash shows.
    EXPECT_TRUE(SaveFileTagInfo(&tags, path));
    EXPECT_EQ(Md5(path), before);
    OxTagInfo read = tags;
    // Loading reports failure and also empties the record, which was full before the call.
    EXPECT_FALSE(LoadFileTagInfo(&read, path));
    EXPECT_TRUE(read == OxTagInfo());
}

TEST_F(OxTagLibGlueTest, DamagedAndNonAudioFilesReadNothing)
{
    // Files TagLib does not read are left as they are. A save into one is
    // refused, but for a name of a type TagLib has no tag for (ADTS),
    // where there is nothing to write.
    const std::pair<QString, bool> sources[] = {
        {TagFixture("truncated.m4a"), false}, {TagFixture("noise.m4a"), false}, {fixturePath("aac", "text.aac"), true},
        {fixturePath("mp3", "notaudio.mp3"), false}, {fixturePath("mp3", "empty.mp3"), false}};
    for (const auto& [source, saved] : sources) {
        SCOPED_TRACE(source.toStdString());
        const QString path = Copy(source);
        OxTagInfo read = FullRecord();
        // A failed load must not leave the old values behind, or they could be taken for those of
        // this file.
        EXPECT_FALSE(LoadFileTagInfo(&read, path));
        EXPECT_TRUE(read == OxTagInfo());
        const QByteArray before = Md5(path);
        const OxTagInfo tags = FullRecord();
        // The expected result differs by source, but the file stays unchanged in each case,
        // whether the save is refused or has nothing to do.
        EXPECT_EQ(SaveFileTagInfo(&tags, path), saved);
        EXPECT_EQ(Md5(path), before);
    }
    // A path that does not exist and a path that is a folder: neither can be loaded from or saved
    // into.
    for (const QString& path : {m_dir.filePath("missing.mp3"), m_dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        OxTagInfo read = FullRecord();
        EXPECT_FALSE(LoadFileTagInfo(&read, path));
        EXPECT_TRUE(read == OxTagInfo());
        EXPECT_FALSE(SaveFileTagInfo(&read, path)) << "no file to write into";
    }
    // The refused save must not have created the missing file either.
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("missing.mp3")));
}

TEST_F(OxTagLibGlueTest, UndecodableCoversAreDropped)
{
    const QString path = Copy(TagFixture("plain.mp3"));
    OxTagInfo tags;
    tags.title = "Broken picture";
    // The bytes begin like a PNG but do not decode. Saving takes them as they are, and loading
    // leaves the cover out while keeping the title.
    tags.artwork = OxTagInfo::FindExistingArtwork(new OxByteArray(QByteArray("\x89PNG but not really")));
    ASSERT_TRUE(SaveFileTagInfo(&tags, path));
    OxTagInfo read;
    ASSERT_TRUE(LoadFileTagInfo(&read, path));
    EXPECT_EQ(read.title, "Broken picture");
    EXPECT_FALSE(read.artwork);
}

TEST_F(OxTagLibGlueTest, PathsWithNonAsciiNames)
{
    // The name mixes a Greek letter, a character outside the basic multilingual plane and a space,
    // so it must be encoded properly on the way to TagLib for both the save and the load.
    const QString path = Copy(TagFixture("plain.mp3"), QString::fromUtf8("Ω \xF0\x9F\x8E\xB5 track.mp3"));
    OxTagInfo tags;
    tags.title = "Named";
    ASSERT_TRUE(SaveFileTagInfo(&tags, path));
    OxTagInfo read;
    ASSERT_TRUE(LoadFileTagInfo(&read, path));
    EXPECT_EQ(read.title, "Named");
}

TEST_F(OxTagLibGlueTest, EmbeddedCoversOfOtherContainers)
{
    // A FLAC cover as ffmpeg wrote it; a WMA picture attribute and an APE
    // cover item (file name, NUL, image) in an MP3 without ID3v2 tag, as
    // TagLib writes them.
    const QString apeMp3 = Copy(TagFixture("plain.mp3"), "ape.mp3");
    const QString wma = Copy(TagFixture("plain.wma"));
    const QByteArray png = fixtureBytes("tags", "cover.png");
    const QByteArray jpeg = fixtureBytes("tags", "cover.jpg");
    {
        const QByteArray name = QFile::encodeName(apeMp3);
        TagLib::MPEG::File file(name.constData());
        TagLib::ByteVector item("cover.png");
        // The NUL between file name and image is appended by itself, since the constructor above
        // takes a C string, which ends at its own NUL.
        item.append(char(0));
        // The size is passed along because image data contains NUL bytes.
        item.append(TagLib::ByteVector(png.constData(), static_cast<unsigned int>(png.size())));
        file.APETag(true)->setData("COVER ART (FRONT)", item);
        // Only the APE tag is written, so the cover has to be found there and not in an ID3v2 tag.
        ASSERT_TRUE(file.save(TagLib::MPEG::File::APE));
    }
    {
        const QByteArray name = QFile::encodeName(wma);
        TagLib::ASF::File file(name.constData());
        TagLib::ASF::Picture picture;
        picture.setMimeType("image/jpeg");
        picture.setType(TagLib::ASF::Picture::FrontCover);
        picture.setPicture(TagLib::ByteVector(jpeg.constData(), static_cast<unsigned int>(jpeg.size())));
        file.tag()->setAttribute("WM/Picture", TagLib::ASF::Attribute(picture));
        ASSERT_TRUE(file.save());
    }
    const std::pair<QString, QByteArray> cases[] = {{TagFixture("cover.flac"), png}, {wma, jpeg}, {apeMp3, png}};
    for (const auto& [path, cover] : cases) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray name = QFile::encodeName(path);
        TagLib::FileRef file(name.constData());
        // The old content must be replaced, not added to, as the comparison with the whole cover
        // shows.
        QByteArray data("old");
        ASSERT_TRUE(CCover::GetEmbeddedData(file, data));
        EXPECT_EQ(data, cover);
    }
    const QByteArray name = QFile::encodeName(TagFixture("plain.mp3"));
    TagLib::FileRef bare(name.constData());
    QByteArray data("old");
    EXPECT_FALSE(CCover::GetEmbeddedData(bare, data));
    // Without a cover the call returns false and leaves the caller's bytes as they were.
    EXPECT_EQ(data, "old");
}

} // namespace
