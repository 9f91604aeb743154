#include "OxAdtsFrameReader.h"

#include "OxAacRawFrameParser.h"
#include "OxAacSourceFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace {

// An ID3v2 header, and the longest tag magic.
constexpr size_t kLookSize = 11;
// Frames that must follow a frame behind damage, or begin a new format;
// also the tags in a row looked at behind a tag.
constexpr int kChainedFrames = 3;
// Holds several of the longest frames (13-bit lengths).
constexpr size_t kBufferSize = 1 << 18;

// Tags whose length is not read: they end a file.
bool IsTagMagic(const uint8_t* b, size_t available)
{
    for (const char* magic : {"TAG", "APETAGEX", "LYRICSBEGIN"}) {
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

bool OxAdtsFrameReader::HeaderAt(int64_t pos, uint32_t format, OxAdtsHeader* header)
{
    const uint8_t* b = nullptr;
    const size_t got = Load(pos, OxAdtsHeader::kSize, &b);
    return OxAdtsHeader::Parse(b, got, header) && (format == 0 || header->format == format);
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

int64_t OxAdtsFrameReader::TagLength(int64_t pos)
{
    const int64_t length = Id3v2Length(pos);
    if (length == 0)
        return 0;
    // Behind it a frame (of any format: the stream may change there),
    // another tag or the end of the file; a damaged size lands elsewhere.
    int64_t at = pos + length;
    for (int k = 0; k < kChainedFrames && at < m_fileSize; ++k) {
        const int64_t next = Id3v2Length(at);
        if (next == 0)
            break;
        at += next;
    }
    if (at >= m_fileSize)
        return at == m_fileSize ? length : 0;
    const uint8_t* b = nullptr;
    const size_t got = Load(at, kLookSize, &b);
    OxAdtsHeader header;
    return IsTagMagic(b, got) || Id3v2Length(at) > 0 || HeaderAt(at, 0, &header) ? length : 0;
}

bool OxAdtsFrameReader::IsTag(int64_t pos)
{
    const uint8_t* b = nullptr;
    const size_t got = Load(pos, kLookSize, &b);
    return IsTagMagic(b, got) || TagLength(pos) > 0;
}

bool OxAdtsFrameReader::IsWhole(int64_t pos, const OxAdtsHeader& header)
{
    const uint8_t* b = nullptr;
    if (pos + header.length > m_fileSize || Load(pos, static_cast<size_t>(header.length), &b) < static_cast<size_t>(header.length))
        return false;
    const size_t payload = static_cast<size_t>(header.length - header.headerSize);
    OxAacRawFrameParser parser(header.samplingIndex);
    if (!parser.Parse(b + header.headerSize, payload) || parser.EndByte() != payload)
        return false;
    // And it codes the channels its header names: fill and data elements
    // alone, which junk made of headers can pass for, are no audio frame.
    int channels = 0;
    for (int i = 0; i < parser.ChannelCount(); ++i)
        channels += parser.Channel(i).level;
    return header.channelConfig == 1 || header.channelConfig == 2 ? channels == header.channelConfig : channels > 0;
}

bool OxAdtsFrameReader::HoldsHeaders(int64_t pos, int64_t end, uint32_t format)
{
    const size_t length = static_cast<size_t>(end - pos);
    const uint8_t* b = nullptr;
    if (Load(pos, length, &b) < length)
        return false;
    for (size_t q = 1; q + OxAdtsHeader::kSize <= length; ++q) {
        const void* sync = std::memchr(b + q, 0xff, length - OxAdtsHeader::kSize + 1 - q);
        if (!sync)
            return false;
        q = static_cast<size_t>(static_cast<const uint8_t*>(sync) - b);
        OxAdtsHeader header;
        if (OxAdtsHeader::Parse(b + q, length - q, &header) && header.format == format)
            return true;
    }
    return false;
}

bool OxAdtsFrameReader::Follow(int64_t pos, uint32_t format, int count)
{
    for (int k = 0; k <= count; ++k) {
        const uint8_t* b = nullptr;
        const size_t got = Load(pos, OxAdtsHeader::kSize, &b);
        // The end of the file, or a header it cuts short.
        if (k > 0 && (got < OxAdtsHeader::kSize || IsTag(pos)))
            return true;
        OxAdtsHeader header;
        if (!HeaderAt(pos, format, &header))
            return false;
        // The header behind the last frame is enough, whole or not.
        if (k < count && pos + header.length > m_fileSize)
            return false;
        pos += header.length;
    }
    return true;
}

bool OxAdtsFrameReader::IsFrame(int64_t pos, const OxAdtsHeader& header, bool expected)
{
    const int64_t end = pos + header.length;
    if (end > m_fileSize)
        return false;
    // Behind damage in a stream whose syntax reads, headers that follow one
    // another are no sign: junk can be made of them.
    if (!expected && m_syntaxReads)
        return IsWhole(pos, header);
    // The stream goes on behind it: the next header, and behind damage
    // several more; the tag or the end of the file it may reach are no
    // sign. A frame that holds headers of the stream may be a false length
    // over real frames, or junk made of headers: its syntax must tell.
    OxAdtsHeader next;
    const bool followed = HeaderAt(end, header.format, &next)
        && (expected || Follow(end, header.format, kChainedFrames - 1))
        && !HoldsHeaders(pos, end, header.format);
    if (expected)
        return followed || IsWhole(pos, header);
    // A stream's first frame behind junk: not where the frames behind it
    // read and it does not.
    return followed && (m_format != 0 || IsWhole(pos, header) || !IsWhole(end, next));
}

OxAdtsFrameReader::Result OxAdtsFrameReader::Next(Frame* frame)
{
    // The bytes from gapStart on are not yet accounted for; those that
    // begin with a tag of unknown length are no damage.
    int64_t gapStart = m_next;
    int64_t damaged = 0;
    bool tagged = false;
    for (int64_t pos = m_next; pos < m_fileSize; ++pos) {
        if (const int64_t tag = TagLength(pos)) {
            // A tag is passed over whole: a picture in it may hold anything.
            damaged += tagged ? 0 : pos - gapStart;
            gapStart = pos + tag;
            tagged = false;
            pos = gapStart - 1;
            continue;
        }
        const uint8_t* b = nullptr;
        const size_t got = Load(pos, kLookSize, &b);
        if (pos == gapStart && IsTagMagic(b, got))
            tagged = true;
        OxAdtsHeader header;
        if (!OxAdtsHeader::Parse(b, got, &header))
            continue;
        if (m_format == 0 || header.format == m_format) {
            if (IsFrame(pos, header, pos == gapStart)) {
                if (!m_syntaxReads && m_syntaxChecks < kChainedFrames) {
                    ++m_syntaxChecks;
                    m_syntaxReads = IsWhole(pos, header);
                }
                m_format = header.format;
                m_next = pos + header.length;
                *frame = Frame{pos, header.length, damaged + (tagged ? 0 : pos - gapStart)};
                return kFrame;
            }
        } else if (Follow(pos, header.format, kChainedFrames) && IsWhole(pos, header)) {
            // Headers alone, with junk between them, are no stream.
            m_next = pos;
            return kNewFormat;
        }
    }
    *frame = Frame{m_fileSize, 0, damaged + (tagged ? 0 : m_fileSize - gapStart)};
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
