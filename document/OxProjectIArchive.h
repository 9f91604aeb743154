// OxProjectIArchive: the input archive a project file is read with.
//
// A project's tag records and covers come through Boost's pointer tracking,
// which trusts the text: a class identifier chooses the serializer (an
// identifier past the known classes makes Boost write outside its tables)
// and an object identifier may name any object read before, of any class,
// even one still being read. Project files come from outside, so this
// archive
// - reads nothing of a text that does not begin with the archive's
//   signature (Boost would reserve the signature's claimed length);
// - accepts a class identifier only where the reader asks for a pointer and
//   only the one the format gives that pointer (records 1, covers 4);
// - owns every record and cover from the moment its body was read (also
//   one whose reading failed, which Boost would leak), and hands a record
//   out once and a cover as often as it is referred to;
// - refuses a pointer that names anything else (an object of the other
//   class, one still being read, a record handed out before) with the
//   archive's own exception.
// Whatever was not handed out is released with the archive.
#pragma once

#include "OxTextIArchive.h"
#include "OxByteArray.h"
#include "OxTagProperty.h"

#include <boost/archive/basic_archive.hpp>

#include <map>

class OxProjectIArchive : public OxTextIArchive
{
public:
    explicit OxProjectIArchive(std::istream& is);

    // Registers the record type and reads one record pointer; null for the
    // null pointer.
    OxTagPropertyPtr LoadRecord();
    // Reads one cover pointer; null for the null pointer.
    OxByteArrayPtr LoadImage();

    // Called by the bodies' loads when a record's or cover's body ends,
    // read or failed: the archive owns the object from then on.
    void Adopt(OxTagProperty* record);
    void Adopt(OxByteArray* image);

private:
    void vload(boost::archive::class_id_type& id) override;

    // The class identifier the next pointer may have besides null; none
    // outside LoadRecord and LoadImage.
    int m_expectedClass;
    struct Record
    {
        OxTagPropertyPtr record;
        bool handedOut = false;
    };
    std::map<const void*, Record> m_records;
    std::map<const void*, OxByteArrayPtr> m_images;
};
