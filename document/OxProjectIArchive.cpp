#include "OxProjectIArchive.h"

#include "OxTagRecordArchive.h"

#include <boost/archive/archive_exception.hpp>

#include <cstring>
#include <string>

namespace {

// The classes a project archive numbers, in the order the writer meets
// them: QString 0 (the project path), then the record type, registered
// before the first record, then inside the first record OxTagInfo 2, the
// cover pointer's object 3 and the cover 4.
const int kRecordClass = 1;
const int kImageClass = 4;
const int kNoPointer = -2;

void refuse(boost::archive::archive_exception::exception_code code)
{
    throw boost::archive::archive_exception(code);
}

// The stream, once its header begins with the archive's signature. Boost
// reads the signature as a counted string and reserves whatever length the
// text claims before it reads a byte.
std::istream& withSignature(std::istream& is)
{
    const std::streampos start = is.tellg();
    std::string length;
    std::string signature;
    is >> length >> signature;
    const bool ok = length == std::to_string(std::strlen(boost::archive::BOOST_ARCHIVE_SIGNATURE()))
        && signature == boost::archive::BOOST_ARCHIVE_SIGNATURE();
    is.clear();
    is.seekg(start);
    if (!ok)
        refuse(boost::archive::archive_exception::invalid_signature);
    return is;
}

// The expected class for one pointer, restored afterwards.
class Expecting
{
public:
    Expecting(int& expected, int now)
        : m_expected(expected)
        , m_before(expected)
    {
        m_expected = now;
    }
    ~Expecting() { m_expected = m_before; }
    Expecting(const Expecting&) = delete;
    Expecting& operator=(const Expecting&) = delete;

private:
    int& m_expected;
    const int m_before;
};

} // namespace

OxProjectIArchive::OxProjectIArchive(std::istream& is)
    : OxTextIArchive(withSignature(is))
    , m_expectedClass(kNoPointer)
{
}

OxTagPropertyPtr OxProjectIArchive::LoadRecord()
{
    register_type<OxTagProperty>();
    OxTagProperty* raw = nullptr;
    {
        Expecting expecting(m_expectedClass, kRecordClass);
        *this >> raw;
    }
    if (!raw)
        return OxTagPropertyPtr();
    auto found = m_records.find(raw);
    if (found == m_records.end() || found->second.handedOut)
        refuse(boost::archive::archive_exception::pointer_conflict);
    found->second.handedOut = true;
    return found->second.record;
}

OxByteArrayPtr OxProjectIArchive::LoadImage()
{
    OxByteArray* raw = nullptr;
    {
        Expecting expecting(m_expectedClass, kImageClass);
        *this >> raw;
    }
    if (!raw)
        return OxByteArrayPtr();
    auto found = m_images.find(raw);
    if (found == m_images.end())
        refuse(boost::archive::archive_exception::pointer_conflict);
    return found->second;
}

void OxProjectIArchive::Adopt(OxTagProperty* record)
{
    m_records[record].record.reset(record);
}

void OxProjectIArchive::Adopt(OxByteArray* image)
{
    m_images[image].reset(image);
}

void OxProjectIArchive::vload(boost::archive::class_id_type& id)
{
    *this >> id;
    if (id != BOOST_SERIALIZATION_NULL_POINTER_TAG && id != boost::archive::class_id_type(m_expectedClass))
        refuse(boost::archive::archive_exception::unregistered_class);
}
