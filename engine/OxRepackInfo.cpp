/*
 * Keeps a fragment's change records in one of two forms, plain bytes or a zlib string, and moves
 * between them on demand. A non-empty string marks the packed form, and the byte size is kept
 * beside both because unpacking needs it. Copying hands over whichever form the other fragment is
 * in.
 */
#include "OxRepackInfo.h"

#include "OxAssert.h"
#include "OxFrameRepacker.h"
#include "OxRecordCodec.h"

#include <algorithm>
#include <cstring>
#include <utility>

OxRepackInfo::OxRepackInfo()
{
    m_usedGains.fill(0);
}

OxFrameRepackerPtr OxRepackInfo::GetFrameRepacker()
{
    return m_pFrameRepacker;
}

void OxRepackInfo::ResetUsedGains()
{
    m_usedGains.fill(0);
}

qint64 OxRepackInfo::GetUsedGainCount(int level)
{
    if (!OX_ASSERT(level >= 0 && level < 256))
        return 0;
    return m_usedGains[level];
}

int OxRepackInfo::GetUsedGainsSize()
{
    return static_cast<int>(m_usedGains.size());
}

void OxRepackInfo::IncUsedGain(int level)
{
    if (OX_ASSERT(level >= 0 && level < 256))
        ++m_usedGains[level];
}

void OxRepackInfo::CompressGainChangeInfo()
{
    if (!m_zstrGainChangeInfo.empty() || !m_pRecordBytes)
        return;
    std::string compressed = OxRecordCodec::Compress(m_pRecordBytes.get(), m_recordBytesSize);
    // An empty string means plain, so storing a failed result would lose the records.
    if (compressed.empty())
        return; // kept as it is
    m_zstrGainChangeInfo = std::move(compressed);
    // Other holders of the array keep theirs.
    m_pRecordBytes.reset();
}

boost::shared_array<unsigned char> OxRepackInfo::NewRecordBytes(size_t size)
{
    boost::shared_array<unsigned char> bytes(new unsigned char[size ? size : 1]);
    std::memset(bytes.get(), 0, size ? size : 1);
    return bytes;
}

unsigned char* OxRepackInfo::RecordBytes()
{
    if (!m_zstrGainChangeInfo.empty()) {
        m_pRecordBytes = OxRecordCodec::Uncompress(m_zstrGainChangeInfo, m_recordBytesSize);
        // Swapping with a temporary releases the string's memory, which clear() need not do.
        std::string().swap(m_zstrGainChangeInfo);
    }
    return m_pRecordBytes.get();
}

void OxRepackInfo::SetRecordBytes(boost::shared_array<unsigned char> bytes, size_t size)
{
    m_pRecordBytes = bytes;
    m_recordBytesSize = size;
    std::string().swap(m_zstrGainChangeInfo);
}

void OxRepackInfo::CopyRecords(const OxRepackInfo& other, bool share)
{
    m_pFrameRepacker = other.m_pFrameRepacker;
    m_recordBytesSize = other.m_recordBytesSize;
    m_zstrGainChangeInfo = other.m_zstrGainChangeInfo;
    // A packed source has no plain array, so the null pointer is taken over and the copy unpacks
    // its own string later. With share set, both fragments see each other's writes to the array.
    if (share || !other.m_pRecordBytes) {
        m_pRecordBytes = other.m_pRecordBytes;
        return;
    }
    m_pRecordBytes = NewRecordBytes(m_recordBytesSize);
    std::memcpy(m_pRecordBytes.get(), other.m_pRecordBytes.get(), m_recordBytesSize);
}

bool OxRepackInfo::CheckRange(qint64 startFrame, qint64 numFrames)
{
    if (!OX_ASSERT(m_pFrameRepacker != nullptr))
        return false;
    const qint64 total = m_pFrameRepacker->GetTotalFileFrames();
    // The first two tests bound both numbers by total before they are added.
    return OX_ASSERT(startFrame >= 0 && startFrame < total) && OX_ASSERT(numFrames > 0 && numFrames <= total)
        && OX_ASSERT(startFrame + numFrames <= total);
}

void OxRepackInfo::ClampRange(qint64& startFrame, qint64& numFrames)
{
    const qint64 total = m_pFrameRepacker->GetTotalFileFrames();
    // The start is settled first because the count depends on it. With 100 frames, start 90 and
    // count 50 become 90 and 10; start 120 becomes 99 with count 1.
    startFrame = std::clamp<qint64>(startFrame, 0, std::max<qint64>(total - 1, 0));
    numFrames = std::clamp<qint64>(numFrames, 1, std::max<qint64>(total - startFrame, 1));
}
