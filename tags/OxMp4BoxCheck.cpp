#include "OxMp4BoxCheck.h"

#include <taglib/tiostream.h>


namespace {

// The boxes TagLib reads as containers of further boxes.
const char* const kContainers[] = {"moov", "udta", "mdia", "meta", "ilst", "stbl",
                                   "minf", "moof", "traf", "trak", "stsd"};
// The boxes that may start a "meta" box that lacks its version and flags.
const char* const kMetaChildren[] = {"hdlr", "ilst", "mhdr", "ctry", "lang"};
// Deeper nesting than any real file has.
const int kMaxDepth = 32;

bool isOneOf(const TagLib::ByteVector& name, const char* const* names, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (name == TagLib::ByteVector(names[i], 4))
            return true;
    }
    return false;
}

class BoxWalk
{
public:
    explicit BoxWalk(TagLib::IOStream& stream) : m_stream(stream) {}

    // Whether the boxes from begin to end fit it.
    bool Children(unsigned long long begin, unsigned long long end, int depth)
    {
        if (depth > kMaxDepth)
            return false;
        for (unsigned long long at = begin; at < end;) {
            // What is too short for a box header is left alone by TagLib.
            if (end - at < 8)
                return true;
            const TagLib::ByteVector header = Read(at, 8);
            if (header.size() != 8)
                return false;
            unsigned long long size = header.toUInt(0U, true);
            unsigned long long headerSize = 8;
            if (size == 1) {
                const TagLib::ByteVector large = Read(at + 8, 8);
                if (large.size() != 8)
                    return false;
                size = large.toLongLong(0U, true);
                headerSize = 16;
            } else if (size == 0) {
                // Up to the end of the file: only a box of the top level.
                if (depth > 0)
                    return false;
                size = end - at;
            }
            if (size < headerSize || size > end - at)
                return false;
            const TagLib::ByteVector name = header.mid(4, 4);
            if (!Box(name, at, headerSize, at + size, depth))
                return false;
            at += size;
        }
        return true;
    }

private:
    bool Box(const TagLib::ByteVector& name, unsigned long long at, unsigned long long headerSize,
             unsigned long long end, int depth)
    {
        if (name == "stco" || name == "co64") {
            // Version and flags, the entry count, then the entries.
            const TagLib::ByteVector count = Read(at + headerSize + 4, 4);
            const unsigned long long entry = name == "stco" ? 4 : 8;
            return count.size() == 4 && end - at >= headerSize + 8
                && count.toUInt(0U, true) <= (end - at - headerSize - 8) / entry;
        }
        if (!isOneOf(name, kContainers, sizeof(kContainers) / sizeof(kContainers[0])))
            return true;
        unsigned long long children = at + headerSize;
        if (name == "stsd")
            children += 8;
        else if (name == "meta" && !(end - children >= 8
                                     && isOneOf(Read(children + 4, 4), kMetaChildren,
                                                sizeof(kMetaChildren) / sizeof(kMetaChildren[0]))))
            children += 4;
        return children <= end && Children(children, end, depth + 1);
    }

    TagLib::ByteVector Read(unsigned long long at, unsigned int size)
    {
        m_stream.seek(static_cast<long>(at));
        return m_stream.readBlock(size);
    }

    TagLib::IOStream& m_stream;
};

} // namespace

bool OxMp4BoxCheck::Fits(TagLib::IOStream& stream)
{
    const long length = stream.length();
    return length >= 0 && BoxWalk(stream).Children(0, static_cast<unsigned long long>(length), 0);
}
