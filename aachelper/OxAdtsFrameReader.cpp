#include "OxAdtsFrameReader.h"

#include "OxAacRawFrameParser.h"
#include "OxAacSourceFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace {

// An ID3v2 header, and the longest tag magic.
constexpr size_t kLookSize = 11;
// Frames that must follow a frame behind damage, or begin a new format.
constexpr int kChainedFrames = 3;
// Holds several of the longest frames (13-bit lengths).
constexpr size_t kBufferSize = 1 << 18;

bool IsTag(const uint8_t* b, size_t available)
{
    for (const char* magic : {"ID3", "TAG", "APETAGEX", "LYRICSBEGIN"}) {
        const size_t n = std::strlen(magic);
        if (available >= n && std::memcmp(b, magic, n) == 0)
            return true;
    }
    return false;
}

} // namespace

OxAdtsFrameReader::OxAdtsFrameReader(int fd)
    : m_fd(fd)
    , m_buffer(kBufferSize)
{
    struct stat st {};
    if (fstat(fd, &st) == 0)
        m_fileSize = st.st_size;
}

size_t OxAdtsFrameReader::Load(int64_t offset, size_t length, const uint8_t** bytes)
{
    if (offset < m_bufferStart || offset + static_cast<int64_t>(length) > m_bufferStart + static_cast<int64_t>(m_bufferSize)) {
        const int64_t got = OxAacSourceFile::ReadAt(m_fd, offset, m_buffer.data(), m_buffer.size());
        m_bufferStart = offset;
        m_bufferSize = got > 0 ? static_cast<size_t>(got) : 0;
    }
    *bytes = m_buffer.data() + (offset - m_bufferStart);
    return std::min<size_t>(length, m_bufferStart + m_bufferSize - offset);
}

int64_t OxAdtsFrameReader::Id3v2Length(int64_t pos)
{
    const uint8_t* b = nullptr;
    if (Load(pos, 10, &b) < 10 || std::memcmp(b, "ID3", 3) != 0 || ((b[6] | b[7] | b[8] | b[9]) & 0x80))
        return 0;
    const int64_t size = int64_t(b[6]) << 21 | int64_t(b[7]) << 14 | int64_t(b[8]) << 7 | b[9];
    // A footer repeats the header.
    return 10 + size + ((b[5] & 0x10) ? 10 : 0);
}

bool OxAdtsFrameReader::IsWhole(int64_t pos, const OxAdtsHeader& header)
{
    const uint8_t* b = nullptr;
    if (pos + header.length > m_fileSize || Load(pos, static_cast<size_t>(header.length), &b) < static_cast<size_t>(header.length))
        return false;
    const size_t payload = static_cast<size_t>(header.length - header.headerSize);
    OxAacRawFrameParser parser(header.samplingIndex);
    return parser.Parse(b + header.headerSize, payload) && parser.EndByte() == payload;
}

bool OxAdtsFrameReader::Follow(int64_t pos, uint32_t format, int count)
{
    for (int k = 0; k <= count; ++k) {
        const uint8_t* b = nullptr;
        const size_t got = Load(pos, kLookSize, &b);
        // The end of the file, or a header it cuts short.
        if (k > 0 && (got < OxAdtsHeader::kSize || IsTag(b, got)))
            return true;
        OxAdtsHeader header;
        if (!OxAdtsHeader::Parse(b, got, &header) || header.format != format)
            return false;
        // The header behind the last frame is enough, whole or not.
        if (k < count && pos + header.length > m_fileSize)
            return false;
        pos += header.length;
    }
    return true;
}

OxAdtsFrameReader::Result OxAdtsFrameReader::Next(Frame* frame)
{
    const int64_t from = m_next;
    bool tagFirst = false;
    for (int64_t pos = from; pos < m_fileSize; ++pos) {
        if (const int64_t tag = Id3v2Length(pos)) {
            // A tag is passed over whole: a picture in it may hold anything.
            tagFirst = tagFirst || pos == from;
            pos += tag - 1;
            continue;
        }
        const uint8_t* b = nullptr;
        const size_t got = Load(pos, kLookSize, &b);
        if (pos == from && IsTag(b, got))
            tagFirst = true;
        OxAdtsHeader header;
        if (!OxAdtsHeader::Parse(b, got, &header))
            continue;
        if (m_format == 0 || header.format == m_format) {
            // Where the last frame ended the next one needs only its own
            // successor, or to be whole where that is damaged; behind
            // damage, and for the first frame, several must follow.
            const bool expected = pos == from && m_format != 0;
            if (expected ? Follow(pos, header.format, 1) || IsWhole(pos, header)
                         : Follow(pos, header.format, kChainedFrames)) {
                m_format = header.format;
                m_next = pos + header.length;
                *frame = Frame{pos, header.length, tagFirst ? 0 : pos - from};
                return kFrame;
            }
        } else if (Follow(pos, header.format, kChainedFrames) && IsWhole(pos, header)) {
            // Headers alone, with junk between them, are no stream.
            m_next = pos;
            return kNewFormat;
        }
    }
    *frame = Frame{m_fileSize, 0, tagFirst ? 0 : m_fileSize - from};
    m_next = m_fileSize;
    return kEnd;
}

bool OxAdtsFrameReader::Read(int64_t pos, int size, AVPacket* pkt)
{
    av_packet_unref(pkt);
    const uint8_t* b = nullptr;
    if (size <= 0 || static_cast<size_t>(size) > m_buffer.size() || Load(pos, static_cast<size_t>(size), &b) < static_cast<size_t>(size)
        || av_new_packet(pkt, size) < 0)
        return false;
    std::memcpy(pkt->data, b, static_cast<size_t>(size));
    pkt->pos = pos;
    return true;
}
