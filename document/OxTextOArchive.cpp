/*
 * Suppresses Boost's own header and writes the signature and then the fixed library version in its
 * place, before anything else is archived.
 */
#include "OxTextOArchive.h"

#include <boost/archive/basic_archive.hpp>

#include <string>

const unsigned int OxTextOArchive::kLibraryVersion;

OxTextOArchive::OxTextOArchive(std::ostream& os)
    : boost::archive::text_oarchive(os, boost::archive::no_header)
{
    const std::string signature(boost::archive::BOOST_ARCHIVE_SIGNATURE());
    *this << signature;
    const boost::archive::library_version_type version(kLibraryVersion);
    *this << version;
}
