/*
 * Copies tag records between Qt's types and TagLib's, for loading from and saving into audio
 * files. Loading takes the generic fields and the embedded cover first, then lays the non-empty
 * ID3v2 values of an MPEG file over them. Saving makes its checks before it changes anything: a
 * regular file, opened for writing, readable by TagLib and, for MPEG-4, with fitting sizes. Only
 * then are the fields set in memory and written by one save, whose result counts together with the
 * failure state of the stream. In both directions the stream is declared before the FileRef that
 * uses it, so it is destroyed after it.
 */
#include "OxTagLibGlue.h"

#include "CCover.h"
#include "OxFile.h"
#include "OxMp4BoxCheck.h"
#include "OxTagFileStream.h"
#include "OxTagInfo.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <cerrno>

#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tfilestream.h>

namespace {

// Through UTF-8: TagLib's wide-string constructor would drop characters
// outside the basic multilingual plane.
TagLib::String ToTagLib(const QString& text)
{
    // The length is passed along, so TagLib does not have to look for a terminating NUL.
    const QByteArray utf8 = text.toUtf8();
    return TagLib::String(TagLib::ByteVector(utf8.constData(), static_cast<unsigned int>(utf8.size())),
                          TagLib::String::UTF8);
}

QString Purified(const TagLib::String& text)
{
    // The argument true asks for UTF-8, which is what fromStdString expects; without it,
    // characters beyond Latin-1 would be lost.
    QString result = QString::fromStdString(text.to8Bit(true));
    purifyString(result);
    return result;
}

TagLib::ByteVector ToByteVector(const QByteArray& bytes)
{
    return TagLib::ByteVector(bytes.constData(), static_cast<unsigned int>(bytes.size()));
}

QByteArray TagLibPath(const QString& path)
{
    return QFile::encodeName(QDir::toNativeSeparators(path));
}

// TagLib stores numbers unsigned, 0 meaning none.
unsigned int TagNumber(int value)
{
    // A plain cast would turn -1 into 4294967295, so negative values are written as none.
    return value > 0 ? static_cast<unsigned int>(value) : 0;
}

// Qt's name of the image format of bytes ("jpeg", "png"...); empty when
// Qt recognises none.
QByteArray ImageFormat(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The format is judged from the bytes alone, as the buffer has no file name. Empty bytes give
    // an empty name.
    return QImageReader::imageFormat(&buffer);
}

// MPEG-4 readers trust the cover's declared type, so it must match the
// bytes.
TagLib::MP4::CoverArt::Format Mp4CoverFormat(const QByteArray& imageFormat)
{
    if (imageFormat == "png")
        return TagLib::MP4::CoverArt::PNG;
    if (imageFormat == "bmp")
        return TagLib::MP4::CoverArt::BMP;
    if (imageFormat == "gif")
        return TagLib::MP4::CoverArt::GIF;
    // Also reached for an empty or unlisted format name, such as "webp", since a cover item needs
    // some type.
    return TagLib::MP4::CoverArt::JPEG;
}

// The fields every tag type holds.
void SetGenericFields(TagLib::Tag* tag, const OxTagInfo& tags)
{
    // Empty texts and zeros are passed on too, so the record replaces the old values instead of
    // being merged with them.
    tag->setTitle(ToTagLib(tags.title));
    tag->setArtist(ToTagLib(tags.artist));
    tag->setAlbum(ToTagLib(tags.album));
    tag->setYear(TagNumber(tags.year));
    tag->setTrack(TagNumber(tags.track));
    tag->setGenre(ToTagLib(tags.genre));
    tag->setComment(ToTagLib(tags.comment));
}

// One front cover in place of every attached picture.
void ReplacePictures(TagLib::ID3v2::Tag* tag, const QByteArray& picture, const QByteArray& imageFormat)
{
    // The old pictures go first; removing them after addFrame would take the new cover along.
    tag->removeFrames("APIC");
    auto* frame = new TagLib::ID3v2::AttachedPictureFrame;
    // "jpeg" becomes "image/jpeg". With an unrecognised format the frame keeps the MIME type it
    // was created with.
    if (!imageFormat.isEmpty())
        frame->setMimeType(ToTagLib(QString::fromLatin1("image/" + imageFormat)));
    frame->setPicture(ToByteVector(picture));
    frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    // The tag owns the frame from here and deletes it, so it must not be deleted by this code.
    tag->addFrame(frame);
}

// The cover as kept in a record: oversized pictures shrunk, pictures Qt
// cannot decode dropped.
OxByteArrayPtr RecordCover(const QByteArray& found)
{
    const QImage image = QImage::fromData(found);
    if (image.isNull())
        return OxByteArrayPtr();
    // The decoded image serves as a test and as the source for shrinking; a cover of acceptable
    // size keeps its original bytes and is not compressed again.
    const QByteArray bytes = CCover::IsOversized(image) ? CCover::EncodeJpeg(image) : found;
    return OxTagInfo::FindExistingArtwork(new OxByteArray(bytes));
}

// Needs a file whose tag() is not null, which the caller checks. The artwork field is left alone
// when no cover is found.
void ReadGenericFields(const TagLib::FileRef& file, OxTagInfo& tags)
{
    QByteArray cover;
    if (CCover::GetEmbeddedData(file, cover))
        tags.artwork = RecordCover(cover);
    const TagLib::Tag* tag = file.tag();
    tags.title = Purified(tag->title());
    tags.artist = Purified(tag->artist());
    tags.album = Purified(tag->album());
    tags.year = static_cast<int>(tag->year());
    tags.track = static_cast<int>(tag->track());
    tags.genre = Purified(tag->genre());
    tags.comment = Purified(tag->comment());
}

// An empty value means the ID3v2 tag has nothing to say, so what the generic tag gave stays: a
// title "Song" already read survives a missing title frame.
void OverrideText(QString& field, const QString& value)
{
    if (!value.isEmpty())
        field = value;
}

void OverrideNumber(int& field, unsigned int value)
{
    // Zero is TagLib's way of saying that no number is stored, so it must not wipe out one already
    // read.
    if (value != 0)
        field = static_cast<int>(value);
}

// "2" and "2/3" (disc 2 of 3) give 2; anything else 0.
int DiscNumber(const QString& text)
{
    return text.section(QLatin1Char('/'), 0, 0).toInt();
}

void ReadID3v2Fields(TagLib::ID3v2::Tag* id3, OxTagInfo& tags)
{
    OverrideText(tags.title, Purified(id3->title()));
    OverrideText(tags.artist, Purified(id3->artist()));
    OverrideText(tags.album, Purified(id3->album()));
    OverrideText(tags.albumArtist, ID3v2TagString(id3, "TPE2"));
    OverrideText(tags.composer, ID3v2TagString(id3, "TCOM"));
    OverrideNumber(tags.year, id3->year());
    OverrideNumber(tags.track, id3->track());
    const QString disc = ID3v2TagString(id3, "TPOS");
    // Tests the text and not the number, so a frame holding "x" sets the disc to 0, while a
    // missing frame leaves the field as it is.
    if (!disc.isEmpty())
        tags.disc = DiscNumber(disc);
    OverrideText(tags.genre, Purified(id3->genre()));
    OverrideText(tags.comment, Purified(id3->comment()));
    OverrideText(tags.copyright, ID3v2TagString(id3, "TCOP"));
}

} // namespace

bool SaveFileTagInfo(const OxTagInfo* tags, QString path, QString* reason)
{
    QString unused;
    // Binding to a local string when no reason is wanted lets the rest of the function set why
    // without testing the pointer.
    QString& why = reason ? *reason : unused;
    why.clear();
    // A directory or other special file gets its own text, while a path that does not exist gets
    // the system's wording for a missing file.
    if (!QFileInfo(path).isFile()) {
        why = QFileInfo::exists(path) ? OxFile::notRegularText() : qt_error_string(ENOENT);
        return false;
    }
    // No cover becomes empty bytes, the sign used further down to leave the pictures in the file
    // alone.
    const QByteArray picture = tags->artwork ? QByteArray(*tags->artwork) : QByteArray();
    const QByteArray imageFormat = ImageFormat(picture);

    OxTagFileStream stream(path);
    if (!stream.isOpen()) {
        why = stream.errorString();
        return false;
    }
    // FileRef does not take over the stream, which stays a local object and can still be asked for
    // failures after the save.
    TagLib::FileRef file(&stream, true, TagLib::AudioProperties::Average);
    TagLib::Tag* tag = file.tag();
    // TagLib takes any file named .mp3 for MPEG audio and would put tags
    // in front of text; a file of a type it reads but cannot read (a
    // damaged MPEG-4 file) it does not open at all. Only a type it has no
    // tag for (ADTS) is nothing to write.
    auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file.file());
    // A negative offset means that no MPEG frame was found, so an MP3-named file is rejected here
    // even though it has a tag object.
    if (!tag || (mpeg && mpeg->firstFrameOffset() < 0)) {
        // The suffix is lower-cased to match TagLib's list: "Song.M4A" is looked up as "m4a".
        // Listed without a tag means unreadable; not listed means nothing to write.
        const TagLib::String suffix = ToTagLib(QFileInfo(path).suffix().toLower());
        if (!tag && !TagLib::FileRef::defaultFileExtensions().contains(suffix))
            return true;
        why = QCoreApplication::translate("OxTagLibGlue",
                                          "TagLib cannot read the file: it is damaged or not of the type its name says.");
        return false;
    }
    // Has to come before file.save(): up to here nothing has been written, so a refusal leaves the
    // file as it was.
    if (dynamic_cast<TagLib::MP4::File*>(file.file()) && !OxMp4BoxCheck::Fits(stream)) {
        // Refuse also blocks later writes through this stream. An earlier failure keeps its own
        // reason, so why is taken from the stream and not from the text passed in.
        stream.Refuse(OxTagFileStream::SizesDoNotFitText());
        why = stream.errorString();
        return false;
    }
    SetGenericFields(tag, *tags);

    if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file.file())) {
        if (!picture.isEmpty()) {
            TagLib::MP4::CoverArtList covers;
            covers.append(TagLib::MP4::CoverArt(Mp4CoverFormat(imageFormat), ToByteVector(picture)));
            // Setting the item replaces the whole cover list, so the file ends up with this one
            // picture.
            mp4->tag()->setItem("covr", covers);
        }
    }
    if (mpeg) {
        // With true, a missing ID3v2 tag is created, so id3 can be used without a null test. The
        // generic fields are then set on it directly, whatever tag the general interface wrote to.
        TagLib::ID3v2::Tag* id3 = mpeg->ID3v2Tag(true);
        SetGenericFields(id3, *tags);
        SetID3v2TagString(id3, "TPE2", tags->albumArtist);
        SetID3v2TagString(id3, "TCOM", tags->composer);
        // Disc 0 or less becomes an empty text, which makes SetID3v2TagString remove the frame
        // instead of storing "0".
        SetID3v2TagString(id3, "TPOS", tags->disc < 1 ? QString() : QString::number(tags->disc));
        SetID3v2TagString(id3, "TCOP", tags->copyright);
        if (!picture.isEmpty())
            ReplacePictures(id3, picture, imageFormat);
    }
    // TagLib takes a save that ran out of room part-way for a success.
    const bool saved = file.save();
    // The stream is asked first because it knows the system's reason; the general text is for a
    // save that TagLib itself reports as failed with no write error.
    if (stream.failed())
        why = stream.errorString();
    else if (!saved)
        why = QCoreApplication::translate("OxTagLibGlue", "TagLib could not save the tags.");
    return saved && !stream.failed();
}

bool LoadFileTagInfo(OxTagInfo* tags, QString path)
{
    *tags = OxTagInfo();
    // Held in a variable because the stream is given a bare pointer into it; a temporary would be
    // gone after its own statement.
    const QByteArray name = TagLibPath(path);
    // Opened read-only, so loading also works on files the user may not change.
    TagLib::FileStream stream(name.constData(), true);
    if (!stream.isOpen())
        return false;
    TagLib::FileRef file(&stream, true, TagLib::AudioProperties::Average);
    auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file.file());
    // TagLib takes any file named .mp3 for MPEG audio, even text.
    if (mpeg && mpeg->firstFrameOffset() < 0)
        return false;

    bool read = false;
    if (file.tag()) {
        ReadGenericFields(file, *tags);
        read = true;
    }
    if (mpeg) {
        // A tag created by true exists in memory only, as nothing here saves the file; its empty
        // values override nothing.
        ReadID3v2Fields(mpeg->ID3v2Tag(true), *tags);
        // An MP3 file with audio therefore counts as read even when its tags are all empty.
        read = true;
    }
    return read;
}

QString ID3v2TagString(TagLib::ID3v2::Tag* tag, const char* frameId)
{
    const TagLib::ID3v2::FrameList& frames = tag->frameList(frameId);
    // Further frames with the same identifier are ignored, and the list must be tested first
    // because front() on an empty one is invalid.
    return frames.isEmpty() ? QString() : Purified(frames.front()->toString());
}

void SetID3v2TagString(TagLib::ID3v2::Tag* tag, const char* frameId, QString text)
{
    if (text.isEmpty()) {
        tag->removeFrames(frameId);
        return;
    }
    const TagLib::ID3v2::FrameList& frames = tag->frameList(frameId);
    if (!frames.isEmpty()) {
        // Changing the frame in place keeps its position and avoids adding a second one, which
        // ID3v2TagString would not see.
        frames.front()->setText(ToTagLib(text));
        return;
    }
    // Latin-1 is just the starting encoding: TagLib switches to a wider one on rendering when the
    // text needs it. The tag owns the frame once it is added, and the pointer stays valid for
    // setText.
    auto* frame = new TagLib::ID3v2::TextIdentificationFrame(frameId, TagLib::String::Latin1);
    tag->addFrame(frame);
    frame->setText(ToTagLib(text));
}

void purifyString(QString& text)
{
    // In "Rock", NUL, "Pop" the index is 4, so "Rock" remains. A NUL in front leaves an empty
    // text, which OverrideText then treats as no value.
    const int nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
}
