#include "OxRepackInfo.h"

#include "OxAssert.h"
#include "OxRecordCodec.h"

#include <cstring>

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
    OX_ASSERT(level >= 0 && level < 256);
    return m_usedGains[level];
}

int OxRepackInfo::GetUsedGainsSize()
{
    return static_cast<int>(m_usedGains.size());
}

void OxRepackInfo::IncUsedGain(int level)
{
    OX_ASSERT(level >= 0 && level < 256);
    ++m_usedGains[level];
}

void OxRepackInfo::CompressGainChangeInfo()
{
    if (!m_zstrGainChangeInfo.empty() || !m_pRecordBytes)
        return;
    m_zstrGainChangeInfo = OxRecordCodec::Compress(m_pRecordBytes.get(), m_recordBytesSize);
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
    if (share || !other.m_pRecordBytes) {
        m_pRecordBytes = other.m_pRecordBytes;
        return;
    }
    m_pRecordBytes = NewRecordBytes(m_recordBytesSize);
    std::memcpy(m_pRecordBytes.get(), other.m_pRecordBytes.get(), m_recordBytesSize);
}
