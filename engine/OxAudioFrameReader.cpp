/*
 * Passes a decoder's C-style read calls on to a stream it does not own and reports a stream
 * failure as -1.
 */
#include "OxAudioFrameReader.h"

#include "OxAudioListFileIO.h"

OxAudioFrameReader::OxAudioFrameReader(OxAudioListFileIO* stream)
    : m_pStream(stream)
{
}

int OxAudioFrameReader::fclose()
{
    if (m_pStream) {
        m_pStream->close();
        m_pStream = nullptr;
    }
    return 0;
}

int OxAudioFrameReader::oxfeof()
{
    return m_pStream ? m_pStream->oxfeof() : -1;
}

qint64 OxAudioFrameReader::fread(void* buffer, qint64 size, qint64 count)
{
    // Without a stream oxfeof() gives -1, which counts as true, so m_pStream is not null below
    // this check.
    if (oxfeof())
        return m_pStream && m_pStream->HasFailed() ? -1 : 0;
    const qint64 read = m_pStream->readData(static_cast<char*>(buffer), size * count);
    return read == 0 && m_pStream->HasFailed() ? -1 : read;
}

void OxAudioFrameReader::SetNewStream(OxAudioListFileIO* stream)
{
    m_pStream = stream;
}
