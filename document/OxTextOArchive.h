// OxTextOArchive: the text output archive every archive of the program is
// written with.
//
// Stored projects and clipboard texts begin "22 serialization::archive 17",
// whatever the Boost version at hand would write: the header is written
// here by hand, the body is Boost's own (it is the same for library versions
// 17 and 18 for everything the program archives). Destroying the archive
// ends the text with a newline.
#pragma once

#include <boost/archive/text_oarchive.hpp>

#include <ostream>

class OxTextOArchive : public boost::archive::text_oarchive
{
public:
    static const unsigned int kLibraryVersion = 17;

    explicit OxTextOArchive(std::ostream& os);
};
