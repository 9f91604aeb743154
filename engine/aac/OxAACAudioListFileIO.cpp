/*
 * Reading takes frames from an iterator over the list and passes the gain change and silence flag
 * of each to a library writer, which fills the caller's buffer. Open prepares the list, iterator
 * and configuration; the writer is made at the first fragment entered and reused for later ones.
 * Once m_bEndOfList is set, reads return 0.
 */
#include "OxAACAudioListFileIO.h"

#include "OxAACFrameListIterator.h"
#include "OxAACFrameRepacker.h"
#include "OxAACFrameSizeInfo.h"
#include "OxAACRepackInfo.h"
#include "OxAACRepackInfoPtrList.h"
#include "OxAssert.h"
#include "OxLibavLoad.h"

#include <algorithm>
#include <climits>

OxAACAudioListFileIO::OxAACAudioListFileIO()
{
    m_bEndOfList = true;
}

OxAACAudioListFileIO::~OxAACAudioListFileIO()
{
    close();
}

qint64 OxAACAudioListFileIO::bytesAvailable() const
{
    OX_ASSERT(false);
    return 0;
}

bool OxAACAudioListFileIO::Open(OxRepackInfoPtrListPtr list, QIODevice::OpenMode mode, int)
{
    if (!OX_ASSERT(mode == QIODevice::ReadOnly)
        || !OX_ASSERT(dynamic_cast<OxAACRepackInfoPtrList*>(list.get()) != nullptr))
        return false;
    close();
    // Without Unbuffered, QIODevice would read ahead into a buffer of its own and lose the rule of
    // one frame per read.
    QIODevice::open(mode | QIODevice::Unbuffered);
    m_pList = list;
    m_pIterator.reset(new OxAACFrameListIterator(list));
    if (auto* format = dynamic_cast<OxAACFrameSizeInfo*>(list->GetFirstFramesSizeInfo().get()))
        m_config = *format->GetAACType();
    m_bEndOfList = false;
    m_bFrameKept = false;
    m_state = Skipping;
    return true;
}

void OxAACAudioListFileIO::ReleaseWriter()
{
    if (m_pWriter && gp_OxLibavLoad)
        gp_OxLibavLoad->close_aac_handle(m_pWriter);
    m_pWriter = nullptr;
}

void OxAACAudioListFileIO::close()
{
    m_bEndOfList = true;
    // The writer is closed before the list is let go, because the list may be what keeps the
    // writer's source handle alive.
    ReleaseWriter();
    m_pIterator.reset();
    m_pList.reset();
    QIODevice::close();
}

int OxAACAudioListFileIO::oxfeof()
{
    return m_bEndOfList ? 1 : 0;
}

qint64 OxAACAudioListFileIO::GetLastDecodedFrames()
{
    const qint64 frames = m_framesDelivered;
    m_framesDelivered = 0;
    return frames;
}

void OxAACAudioListFileIO::EnterFragment()
{
    OxLibavLoad* library = OxAvailableLibav();
    auto* fragment = static_cast<OxAACRepackInfo*>(m_pIterator->GetRepackInfo());
    void* writer = library ? library->init_aac_write_next_file_frames(
                                 m_pWriter, fragment->GetAACFrameRepacker()->GetAacHandle(), "",
                                 fragment->m_startFrame, fragment->m_numFrames, 1, &m_config)
                           : nullptr;
    // A null result for a later fragment does not drop the kept writer, so the fragment after it
    // can still be tried.
    if (!m_pWriter)
        m_pWriter = writer;
    m_state = writer ? Delivering : Skipping;
}

qint64 OxAACAudioListFileIO::readData(char* data, qint64 maxSize)
{
    if (m_bEndOfList)
        return 0;
    const int size = static_cast<int>(std::min<qint64>(maxSize, INT_MAX));
    // A frame the last buffer could not take is asked for again first.
    while (m_bFrameKept || m_pIterator->MoveNext()) {
        // A first frame that did not fit still counts as new on the next read, but its fragment
        // has already been entered and must not be entered twice.
        if (!m_bFrameKept && m_pIterator->NewFileInfo())
            EnterFragment();
        m_bFrameKept = false;
        if (m_state != Delivering)
            continue;
        int length = 0;
        const int result = gp_OxLibavLoad->aac_write_next_frame(
            m_pWriter, m_pIterator->GetCurrentGainChange(), m_pIterator->GetCurrentMakeSilentFlag() ? 1 : 0,
            reinterpret_cast<unsigned char*>(data), size, &length);
        if (result == 1 && length > 0) {
            ++m_framesDelivered;
            return length;
        }
        if (result == OXLIBAV_BUFFER_TOO_SMALL) {
            m_bFrameKept = true;
            return -1;
        }
        m_state = Skipping;
    }
    // The end of the list closes the whole stream; m_framesDelivered survives this, so the last
    // count can still be fetched.
    close();
    return 0;
}
