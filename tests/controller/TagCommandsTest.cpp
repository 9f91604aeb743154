// The tag clipboard and cover-art commands: which clipboard texts are tag
// records, pictures copied and pasted through the clipboard, and pictures
// taken from image and audio files (the bytes compared with the files').
#include "ControllerHarness.h"

#include "OxDocumentLock.h"
#include "OxQmlController.h"
#include "OxQmlModel.h"
#include "OxTagInfo.h"
#include "OxTagLibGlue.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

QClipboard* Clipboard()
{
    return QGuiApplication::clipboard();
}

QString TagFixture(const char* name)
{
    return fixtureFile("tags", name);
}

QByteArray Decoded(const QString& artworkText)
{
    // The artwork text uses the URL-safe Base64 alphabet, with - and _ in place of + and /, so the
    // default decoding option would not fit.
    return QByteArray::fromBase64(artworkText.toLatin1(), QByteArray::Base64UrlEncoding);
}

// The format Qt finds in bytes and the picture's size.
struct Picture
{
    // A default Picture has no format and an invalid size, which is also what PictureOf gives for
    // bytes that are not an image. In the case tables {} therefore means no picture.
    QByteArray format;
    QSize size;
    bool operator==(const Picture& o) const { return format == o.format && size == o.size; }
};
// GoogleTest finds this overload by the argument's namespace and uses it to show format and size
// in a failure message.
void PrintTo(const Picture& p, std::ostream* out)
{
    *out << p.format.toStdString() << " " << p.size.width() << "x" << p.size.height();
}
Picture PictureOf(const QByteArray& bytes)
{
    // The reader only borrows the buffer, so the buffer is declared first and outlives it.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return {reader.format(), reader.size()};
}

QImage Filled(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 90));
    return image;
}

// A record with every field, its cover the PNG fixture.
OxTagInfo FullRecord()
{
    // The &, < and > in the title and the line break in the comment have to survive the way
    // through XML text. Every field is filled, so one that gets lost shows up in a comparison of
    // whole records.
    OxTagInfo tags;
    tags.title = "Title & <more>";
    tags.artist = "Artist";
    tags.albumArtist = "Album artist";
    tags.composer = "Composer";
    tags.album = "Album";
    tags.track = 4;
    tags.disc = 2;
    tags.year = 1999;
    tags.copyright = "(c) Someone";
    tags.genre = "Jazz";
    tags.comment = "Line one\nline two";
    tags.artwork = OxTagInfo::FindExistingArtwork(new OxByteArray(fixtureBytes("tags", "cover.png")));
    return tags;
}

} // namespace

class TagCommandsTest : public ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        // The clipboard belongs to the application, not to the fixture, so content left by an
        // earlier test would otherwise still be there.
        Clipboard()->clear();
    }

    // The picture being edited as bytes.
    QByteArray Artwork() const { return Decoded(controller->curTrackArtworkData()); }
    // The setter does not require a real picture, so the tests can use words such as "kept" as
    // recognisable content.
    void SetArtwork(const QByteArray& bytes) { controller->setCurTrackArtworkData(OxTagInfo::ArtworkText(bytes)); }
};

TEST_F(TagCommandsTest, OnlyTextsStartingAsTheTagsXmlAreTagRecords)
{
    const QString valid = FullRecord().clipboardText();
    const QString declaration = R"(<?xml version="1.0" encoding="utf-8"?>)";
    ASSERT_TRUE(valid.startsWith(declaration + "\n<OxTagInfo><title>"));
    QString withoutTitle = valid;
    // The start of the text stays intact, so this case can only fail for its missing title
    // element.
    withoutTitle.remove(QRegularExpression("<title>.*</title>"));
    struct Case
    {
        const char* name;
        QString text;
        bool record;
    };
    // The start that must match character for character is the declaration with 38 characters, a
    // line feed and the root tag with 11, together 50. Cutting at 50 keeps all of it but no
    // record, and 49 loses the final bracket. Single quotes or a capital UTF-8 would still be good
    // XML, but they differ from that start. The replaced root name changes the opening and closing
    // tags alike, so that text remains well formed.
    const Case cases[] = {
        {"a record", valid, true},
        {"another root element", QString(valid).replace("OxTagInfo>", "OxTagInfos>"), false},
        {"single quotes", QString(valid).replace('"', '\''), false},
        {"UTF-8 in capitals", QString(valid).replace("utf-8", "UTF-8"), false},
        {"a carriage return before the root", QString(valid).replace("?>\n", "?>\r\n"), false},
        {"the start alone", valid.left(50), false},
        {"shorter than the start", valid.left(49), false},
        {"malformed after the start", valid.left(80), false},
        {"no title element", withoutTitle, false},
        {"empty", QString(), false},
    };
    for (const Case& c : cases) {
        Clipboard()->setText(c.text);
        OxTagInfo read;
        read.title = "kept";
        EXPECT_EQ(controller->loadTagsFromClipboard(read), c.record) << c.name;
        EXPECT_EQ(controller->canPasteTags(), c.record) << c.name;
        if (!c.record)
            EXPECT_EQ(read.title, "kept") << c.name << ": a failed reading changes nothing";
    }
}

TEST_F(TagCommandsTest, TheMp3OnlyFieldsAreReadInMp3DocumentsOnly)
{
    const OxTagInfo full = FullRecord();
    Clipboard()->setText(full.clipboardText());
    // The clipboard text stays the same for all three types, so the four fields are dropped while
    // reading, depending on the document's type, and not while copying.
    for (const char* type : {"mp3", "aac", "m4a"}) {
        controller->setAudioType(type);
        OxTagInfo read;
        ASSERT_TRUE(controller->loadTagsFromClipboard(read)) << type;
        OxTagInfo expected = full;
        if (QString(type) != "mp3") {
            expected.albumArtist.clear();
            expected.composer.clear();
            expected.disc = 0;
            expected.copyright.clear();
        }
        EXPECT_EQ(read, expected) << type << ": the same cover object too";
    }
}

TEST_F(TagCommandsTest, CopyingThePicturePutsARecordWithItAlone)
{
    Clipboard()->setText("left alone");
    controller->copyArtworkDataTag();
    EXPECT_EQ(Clipboard()->text(), "left alone") << "no picture, no copy";

    const QByteArray png = fixtureBytes("tags", "cover.png");
    SetArtwork(png);
    controller->copyArtworkDataTag();
    // Plain text is the only format offered: the picture travels inside the record and not as a
    // clipboard image.
    EXPECT_EQ(Clipboard()->mimeData()->formats(), QStringList{"text/plain"});
    OxTagInfo read;
    ASSERT_TRUE(controller->loadTagsFromClipboard(read));
    OxTagInfo expected;
    // Comparing with a record that has only its artwork set shows that no other field was copied
    // along.
    expected.artwork = OxTagInfo::ArtworkFromText(controller->curTrackArtworkData());
    EXPECT_EQ(read, expected);
    EXPECT_EQ(QByteArray(*read.artwork), png);
}

TEST_F(TagCommandsTest, AClipboardRecordWinsOverAClipboardImage)
{
    const QByteArray jpeg = fixtureBytes("tags", "cover.jpg");
    for (bool recordHasPicture : {false, true}) {
        SetArtwork(jpeg);
        OxTagInfo record = FullRecord();
        if (!recordHasPicture)
            record.artwork.reset();
        // The JPEG already set, the PNG in the record and the plain image all differ, so the
        // result tells which one was used. A record without a picture still wins: it empties the
        // artwork, and the image beside it is ignored. The clipboard takes ownership of the data,
        // so each round needs a new object.
        auto* data = new QMimeData;
        data->setText(record.clipboardText());
        data->setImageData(Filled(50, 50));
        Clipboard()->setMimeData(data);
        ASSERT_TRUE(controller->canPasteTags());
        ASSERT_TRUE(controller->canPasteArtworkTag());

        controller->pasteArtworkDataTag();
        EXPECT_EQ(Artwork(), recordHasPicture ? fixtureBytes("tags", "cover.png") : QByteArray());
    }
}

TEST_F(TagCommandsTest, ClipboardImagesBecomeJpegsOfAtMost600Pixels)
{
    struct Case
    {
        QSize image;
        QSize stored;
    };
    // One side over 600 is enough to make the result 600 by 600, without keeping the proportions:
    // 601 by 10 becomes a square. Images with both sides within the limit keep their size.
    for (const Case& c : {Case{{600, 600}, {600, 600}}, Case{{601, 10}, {600, 600}}, Case{{30, 20}, {30, 20}}}) {
        Clipboard()->setImage(Filled(c.image.width(), c.image.height()));
        EXPECT_TRUE(controller->canPasteArtworkTag());
        EXPECT_FALSE(controller->canPasteTags());
        controller->setCurTrackArtworkData("");
        controller->pasteArtworkDataTag();
        EXPECT_EQ(PictureOf(Artwork()), (Picture{"jpeg", c.stored}));
        // Colours survive the encoding.
        const QImage stored = QImage::fromData(Artwork());
        // JPEG is lossy, so a small difference is allowed. Red and blue swapped would give about
        // 90 instead of 200 and fail.
        EXPECT_LE(std::abs(stored.pixelColor(5, 5).red() - 200), 8);
    }
    Clipboard()->setText("no image");
    EXPECT_FALSE(controller->canPasteArtworkTag());
    SetArtwork("kept");
    controller->pasteArtworkDataTag();
    EXPECT_EQ(Artwork(), "kept") << "nothing to paste changes nothing";
}

TEST_F(TagCommandsTest, PicturesFromImageAndAudioFiles)
{
    QTemporaryDir folder;
    const QString upperCase = folder.filePath("COVER.JPG");
    ASSERT_TRUE(QFile::copy(TagFixture("cover.jpg"), upperCase));
    // A large cover inside an MP3 file stays as it is.
    const QString wideCover = folder.filePath("wide_cover.mp3");
    // The cover is written into a copy, as saving the tags would change the fixture itself.
    ASSERT_TRUE(QFile::copy(TagFixture("plain.mp3"), wideCover));
    OxTagInfo tags;
    tags.artwork = OxTagInfo::FindExistingArtwork(new OxByteArray(fixtureBytes("tags", "wide.jpg")));
    ASSERT_TRUE(SaveFileTagInfo(&tags, wideCover));

    struct Case
    {
        QString path;
        QByteArray picture; // empty: none
        Picture shape;
    };
    const QByteArray png = fixtureBytes("tags", "cover.png");
    const QByteArray jpeg = fixtureBytes("tags", "cover.jpg");
    // An empty picture next to a filled shape means that the bytes are new and only format and
    // size are checked. This applies to wide.jpg, which is scaled to 600 by 600 as an image file,
    // while the same bytes inside an MP3 file come back untouched at 1200 by 300.
    const Case cases[] = {
        {TagFixture("cover.png"), png, {"png", {160, 120}}},
        {TagFixture("square600.png"), fixtureBytes("tags", "square600.png"), {"png", {600, 600}}},
        {TagFixture("wide.jpg"), QByteArray(), {"jpeg", {600, 600}}},
        {upperCase, jpeg, {"jpeg", {160, 120}}},
        {TagFixture("cover.gif"), QByteArray(), {}},
        {TagFixture("ffmpeg_tagged.mp3"), png, {"png", {160, 120}}},
        {TagFixture("ffmpeg_tagged.m4a"), jpeg, {"jpeg", {160, 120}}},
        {wideCover, fixtureBytes("tags", "wide.jpg"), {"jpeg", {1200, 300}}},
        {TagFixture("plain.mp3"), QByteArray(), {}},
        {TagFixture("plain.m4a"), QByteArray(), {}},
        {TagFixture("noise.m4a"), QByteArray(), {}},
    };
    for (const Case& c : cases) {
        const QString name = QFileInfo(c.path).fileName();
        SetArtwork("previous picture");
        // The second file holds a usable cover, so a fallback to it would show up in the cases
        // where the first file has none.
        QStringList files{c.path, TagFixture("cover.jpg")};
        // Starts as true so that the call has to set it to false itself.
        bool imported = true;
        const bool taken = controller->actionOpenImageList(files, imported);
        EXPECT_FALSE(imported) << name.toStdString();
        EXPECT_EQ(taken, !c.shape.format.isEmpty()) << name.toStdString();
        EXPECT_EQ(PictureOf(Artwork()), c.shape) << name.toStdString();
        if (!c.picture.isEmpty())
            EXPECT_EQ(Artwork(), c.picture) << name.toStdString() << ": the bytes as found";
        // The old bytes are not an image, so PictureOf would report no picture even if they were
        // still there. This check tells removed from kept.
        if (!taken)
            EXPECT_EQ(controller->curTrackArtworkData(), "") << name.toStdString() << ": the old picture is removed";
    }
}

TEST_F(TagCommandsTest, OpenImageAsksForAFileAndRemembersItsFolder)
{
    controller->setLastOpenPath(fixturePath("mp3", ""));
    controller->setLastSavePath(Home());
    {
        // An empty answer cancels the dialog. The picture and the save folder must then stay as
        // they were.
        FileDialogAnswerer cancel({});
        SetArtwork("kept");
        controller->actionOpenImage();
        EXPECT_EQ(cancel.answered, 1);
        EXPECT_EQ(cancel.title, "Open image or audio files");
        EXPECT_EQ(cancel.folder, QFileInfo(fixturePath("mp3", "")).absolutePath());
        EXPECT_EQ(cancel.nameFilters,
                  QStringList{"Audio Files and Images (*.m4a *.m4b *.m4r *.mp3 *.jpg *.jpeg *.png)"});
        EXPECT_EQ(Artwork(), "kept");
        EXPECT_EQ(controller->lastSavePath(), Home());
    }
    {
        FileDialogAnswerer choose({TagFixture("cover.png"), TagFixture("cover.jpg")});
        controller->actionOpenImage();
        EXPECT_EQ(choose.answered, 1);
        EXPECT_EQ(Artwork(), fixtureBytes("tags", "cover.png")) << "the first file chosen";
        EXPECT_EQ(controller->lastOpenPath(), QFileInfo(TagFixture("cover.png")).absolutePath());
        // Taking a picture also empties the save folder, which the cancelled dialog above left
        // alone.
        EXPECT_EQ(controller->lastSavePath(), "");
    }
    {
        // A picture that cannot be taken removes the current one but leaves
        // the folders.
        FileDialogAnswerer choose({TagFixture("plain.mp3")});
        // Home differs from the folder of the chosen file, so a remembered folder would be
        // noticed.
        controller->setLastOpenPath(Home());
        controller->actionOpenImage();
        EXPECT_EQ(controller->curTrackArtworkData(), "");
        EXPECT_EQ(controller->lastOpenPath(), Home());
    }
    {
        // Inside another locked action the command does nothing.
        OxDocumentLock held(model);
        // The count of 0 shows that the lock is checked before the dialog opens, not after a file
        // has been chosen.
        FileDialogAnswerer choose({TagFixture("cover.png")});
        controller->actionOpenImage();
        EXPECT_EQ(choose.answered, 0);
    }
}
