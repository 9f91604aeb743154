// OxTagRecordArchive: the archive form of the tag records, which only
// project files hold.
//
//   OxTagProperty  version 0, through pointers only, polymorphic, tracked;
//                  registered in the archive before its first pointer (it is
//                  not exported, so no class name is ever written):
//                  start frame, end frame, its OxTagInfo
//   OxTagInfo      version 1, an object, never tracked: the five texts
//                  title..album, track, disc, year, copyright, genre,
//                  comment, and from version 1 on the cover
//   the cover      Boost's shared-pointer form: an object of version 1,
//                  never tracked, holding a pointer to the OxByteArray
//                  (the null pointer for no cover)
//   OxByteArray    version 0, through that pointer only, tracked, so a
//                  cover shared by several records is written once: the
//                  image bytes as one text of standard Base64
//
// Writing works on any text archive; reading needs an OxProjectIArchive,
// which owns what it reads until it is handed out (see there).
#pragma once

#include "OxByteArray.h"
#include "OxTagInfo.h"
#include "OxTagProperty.h"

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/split_free.hpp>
#include <boost/serialization/tracking.hpp>
#include <boost/serialization/version.hpp>

// A record's cover as it is archived.
struct OxArtworkPointer
{
    OxByteArrayPtr image;
};

class OxTagRecordArchive
{
public:
    OxTagRecordArchive() = delete;

    // Registers the record type, then writes the record's pointer (the null
    // pointer for an empty one).
    static void Save(boost::archive::text_oarchive& ar, const OxTagPropertyPtr& record);
};

BOOST_SERIALIZATION_SPLIT_FREE(OxTagProperty)
BOOST_CLASS_VERSION(OxTagProperty, 0)
BOOST_CLASS_TRACKING(OxTagProperty, boost::serialization::track_always)
BOOST_SERIALIZATION_SPLIT_FREE(OxTagInfo)
BOOST_CLASS_VERSION(OxTagInfo, 1)
BOOST_CLASS_TRACKING(OxTagInfo, boost::serialization::track_never)
BOOST_SERIALIZATION_SPLIT_FREE(OxArtworkPointer)
BOOST_CLASS_VERSION(OxArtworkPointer, 1)
BOOST_CLASS_TRACKING(OxArtworkPointer, boost::serialization::track_never)
BOOST_SERIALIZATION_SPLIT_FREE(OxByteArray)
BOOST_CLASS_VERSION(OxByteArray, 0)
BOOST_CLASS_TRACKING(OxByteArray, boost::serialization::track_always)

namespace boost {
namespace serialization {
// A load refuses a class version newer than the one above with the
// archive's unsupported_class_version.
void save(boost::archive::text_oarchive& ar, const OxTagProperty& record, unsigned int version);
void load(boost::archive::text_iarchive& ar, OxTagProperty& record, unsigned int version);
void save(boost::archive::text_oarchive& ar, const OxTagInfo& info, unsigned int version);
void load(boost::archive::text_iarchive& ar, OxTagInfo& info, unsigned int version);
void save(boost::archive::text_oarchive& ar, const OxArtworkPointer& cover, unsigned int version);
void load(boost::archive::text_iarchive& ar, OxArtworkPointer& cover, unsigned int version);
void save(boost::archive::text_oarchive& ar, const OxByteArray& image, unsigned int version);
void load(boost::archive::text_iarchive& ar, OxByteArray& image, unsigned int version);
} // namespace serialization
} // namespace boost
