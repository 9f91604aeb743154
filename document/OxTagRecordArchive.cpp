/*
 * Turns tag records, their texts and their covers into archive text and back. Saving runs from the
 * record pointer to the record's body, then its tag info, then the cover pointer and the image
 * bytes, and each load reads its fields in exactly the order its save wrote them. Cover pointers
 * are read through OxProjectIArchive, and the loads of records and images hand it their object
 * when they end.
 */
#include "OxTagRecordArchive.h"

#include "OxArchive.h"
#include "OxProjectIArchive.h"

#include <boost/archive/archive_exception.hpp>

#include <QString>

namespace {

void checkVersion(unsigned int version, unsigned int newest)
{
    if (version > newest)
        throw boost::archive::archive_exception(boost::archive::archive_exception::unsupported_class_version);
}

// The cast is to a reference, so any other kind of archive makes it throw std::bad_cast.
OxProjectIArchive& projectArchive(boost::archive::text_iarchive& ar)
{
    return dynamic_cast<OxProjectIArchive&>(ar);
}

// The archive owns a record or cover once its body ends, also when reading
// the body failed (Boost leaves such an object to nobody).
template <typename T, typename Read> void readBody(boost::archive::text_iarchive& ar, T& object, Read read)
{
    try {
        read();
    } catch (...) {
        // Adopted before the exception travels on, so that a half-read object still has an owner.
        projectArchive(ar).Adopt(&object);
        throw;
    }
    projectArchive(ar).Adopt(&object);
}

} // namespace

void OxTagRecordArchive::Save(boost::archive::text_oarchive& ar, const OxTagPropertyPtr& record)
{
    // Registering again for a later record changes nothing: the class keeps the number it got
    // first.
    ar.register_type<OxTagProperty>();
    const OxTagProperty* pointer = record.get();
    ar << pointer;
}

namespace boost {
namespace serialization {

void save(boost::archive::text_oarchive& ar, const OxTagProperty& record, unsigned int)
{
    // The accessors are virtual and not const; they only read here.
    auto& r = const_cast<OxTagProperty&>(record);
    const long long start = r.startFrame();
    const long long end = r.endFrame();
    ar << start << end << *r.trackInfo();
}

void load(boost::archive::text_iarchive& ar, OxTagProperty& record, unsigned int version)
{
    readBody(ar, record, [&] {
        // Checked inside readBody, so that a record refused for its version is adopted like any
        // other.
        checkVersion(version, 0);
        long long start = 0;
        long long end = 0;
        ar >> start >> end;
        record.setStartFrame(start);
        record.setEndFrame(end);
        ar >> *record.trackInfo();
    });
}

void save(boost::archive::text_oarchive& ar, const OxTagInfo& info, unsigned int)
{
    ar << info.title << info.artist << info.albumArtist << info.composer << info.album;
    ar << info.track << info.disc << info.year;
    ar << info.copyright << info.genre << info.comment;
    const OxArtworkPointer cover{info.artwork};
    ar << cover;
}

void load(boost::archive::text_iarchive& ar, OxTagInfo& info, unsigned int version)
{
    checkVersion(version, 1);
    ar >> info.title >> info.artist >> info.albumArtist >> info.composer >> info.album;
    ar >> info.track >> info.disc >> info.year;
    ar >> info.copyright >> info.genre >> info.comment;
    // A version 0 info ends with the comment; asking for a cover there would consume the text of
    // whatever follows it.
    if (version >= 1) {
        OxArtworkPointer cover;
        ar >> cover;
        info.artwork = OxTagInfo::FindExistingArtwork(cover.image);
    }
}

void save(boost::archive::text_oarchive& ar, const OxArtworkPointer& cover, unsigned int)
{
    // Tracking goes by address, so only records sharing the same image object share one written
    // body; an equal copy elsewhere is written again.
    const OxByteArray* pointer = cover.image.get();
    ar << pointer;
}

void load(boost::archive::text_iarchive& ar, OxArtworkPointer& cover, unsigned int version)
{
    // Version 0 is Boost's older shared-pointer form, which no project has.
    if (version != 1)
        throw boost::archive::archive_exception(boost::archive::archive_exception::unsupported_class_version);
    // Reading the pointer runs the image's load below, which adopts the image before LoadImage
    // looks it up.
    cover.image = projectArchive(ar).LoadImage();
}

void save(boost::archive::text_oarchive& ar, const OxByteArray& image, unsigned int)
{
    // Base64 is plain ASCII, so Latin-1 loses nothing: the bytes 1, 2, 3 become "AQID".
    const QString base64 = QString::fromLatin1(image.toBase64());
    ar << base64;
}

void load(boost::archive::text_iarchive& ar, OxByteArray& image, unsigned int version)
{
    readBody(ar, image, [&] {
        checkVersion(version, 0);
        QString base64;
        ar >> base64;
        static_cast<QByteArray&>(image) = QByteArray::fromBase64(base64.toLatin1());
    });
}

} // namespace serialization
} // namespace boost
