/*
 * Finds the first cover image in an opened audio file and shrinks oversized pictures for storage.
 * GetEmbeddedData tests the file's TagLib class and reads the tag kinds that class can carry, with
 * two helpers shared by the formats that use ID3v2 or APE tags. It hands out the stored bytes as
 * they are, while EncodeJpeg works on an already decoded image, so a caller decodes in between.
 */
#include "CCover.h"

#include <QBuffer>
#include <QImage>

#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>

namespace {

const int MaxCoverSide = 600;
const int CoverJpegQuality = 70;

QByteArray ToQByteArray(const TagLib::ByteVector& bytes)
{
    // QByteArray makes its own copy of the bytes, so the result outlives the TagLib file.
    return QByteArray(bytes.data(), static_cast<int>(bytes.size()));
}

bool FirstAttachedPicture(TagLib::ID3v2::Tag* tag, QByteArray& data)
{
    if (!tag)
        return false;
    const TagLib::ID3v2::FrameList& frames = tag->frameList("APIC");
    if (frames.isEmpty())
        return false;
    // The cast gives null when the frame object is of another class, and the file then counts as
    // having no attached picture.
    auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frames.front());
    if (!picture)
        return false;
    data = ToQByteArray(picture->picture());
    return true;
}

// An APE cover item holds a file name, a NUL and the image.
bool ApeCover(TagLib::APE::Tag* tag, QByteArray& data)
{
    if (!tag)
        return false;
    const TagLib::APE::ItemListMap& items = tag->itemListMap();
    // TagLib keeps APE item keys in upper case, so the key must be written that way to match.
    const auto item = items.find("COVER ART (FRONT)");
    if (item == items.end())
        return false;
    const TagLib::ByteVector bytes = item->second.binaryData();
    const int nul = bytes.find('\0');
    if (nul < 0)
        return false;
    // With the name "a.jpg" the NUL is at index 5 and the image starts at index 6.
    data = ToQByteArray(bytes.mid(nul + 1));
    return true;
}

} // namespace

bool CCover::GetEmbeddedData(const TagLib::FileRef& file, QByteArray& data)
{
    // A null file passes through the casts below as null and ends at the final false.
    TagLib::File* opened = file.file();
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(opened)) {
        // An ID3v2 tag without a picture does not end the search; the APE tag is tried next.
        if (mpeg->hasID3v2Tag() && FirstAttachedPicture(mpeg->ID3v2Tag(), data))
            return true;
        return mpeg->hasAPETag() && ApeCover(mpeg->APETag(), data);
    }
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(opened)) {
        // FLAC's own picture blocks come before a picture in an ID3v2 tag.
        const TagLib::List<TagLib::FLAC::Picture*> pictures = flac->pictureList();
        if (!pictures.isEmpty()) {
            data = ToQByteArray(pictures.front()->data());
            return true;
        }
        return flac->hasID3v2Tag() && FirstAttachedPicture(flac->ID3v2Tag(), data);
    }
    if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(opened)) {
        TagLib::MP4::Tag* tag = mp4->tag();
        if (!tag || !tag->contains("covr"))
            return false;
        const TagLib::MP4::CoverArtList covers = tag->item("covr").toCoverArtList();
        if (covers.isEmpty())
            return false;
        data = ToQByteArray(covers.front().data());
        return true;
    }
    if (auto* asf = dynamic_cast<TagLib::ASF::File*>(opened)) {
        TagLib::ASF::Tag* tag = asf->tag();
        if (!tag)
            return false;
        const TagLib::ASF::AttributeList pictures = tag->attribute("WM/Picture");
        if (pictures.isEmpty())
            return false;
        // An attribute that holds no well-formed picture gives an invalid one, which is refused
        // before data is touched.
        const TagLib::ASF::Picture picture = pictures.front().toPicture();
        if (!picture.isValid())
            return false;
        data = ToQByteArray(picture.picture());
        return true;
    }
    if (auto* ape = dynamic_cast<TagLib::APE::File*>(opened))
        return ape->hasAPETag() && ApeCover(ape->APETag(), data);
    if (auto* mpc = dynamic_cast<TagLib::MPC::File*>(opened))
        return mpc->hasAPETag() && ApeCover(mpc->APETag(), data);
    return false;
}

bool CCover::IsOversized(const QImage& image)
{
    // Exactly 600 still fits: 600 by 600 passes, 601 by 10 is oversized.
    return image.width() > MaxCoverSide || image.height() > MaxCoverSide;
}

QByteArray CCover::EncodeJpeg(const QImage& image)
{
    // A 1200 by 300 image becomes 600 by 600. A null image has no size, so it is not scaled and
    // meets the null check below.
    const QImage fitted = IsOversized(image)
        ? image.scaled(MaxCoverSide, MaxCoverSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        : image;
    QByteArray bytes;
    if (fitted.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed save may have written some bytes already; clearing them keeps an empty result as
    // the sign of failure.
    if (!fitted.save(&buffer, "JPG", CoverJpegQuality))
        bytes.clear();
    return bytes;
}
