// OxTextIArchive: the text input archive every archive of the program is
// read with.
//
// Reads the header Boost's own way (library versions up to the installed
// one, so 17 and 18). Archive text can come from outside (any program's
// clipboard, any project file), so counted strings are read here in pieces:
// a damaged length makes the reading fail with the archive's stream error
// instead of reserving the memory the length claims.
#pragma once

#include <boost/archive/text_iarchive.hpp>

#include <istream>
#include <string>

class OxTextIArchive : public boost::archive::text_iarchive
{
public:
    explicit OxTextIArchive(std::istream& is);

    // The next counted string of the text: its length, one space, the bytes.
    std::string LoadCountedBytes();
};
