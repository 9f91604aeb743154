/*
 * Streams an MP3 edit list as finished frames through QIODevice reads. Open puts an iterator on
 * the list, or on one resized chunk after another; readData steps through the frames, feeds source
 * bytes from a read-ahead window to the repacker, and Deliver hands over what is complete. After
 * EnableRunCopying a plan lets suitable frames pass unchanged, through the output buffer or as
 * file ranges fetched with TakeSourceRange. The writer, the waiting range, the held frame and the
 * last result code carry over between reads, so output and ranges must be taken in the order they
 * are offered.
 */
#include "OxMP3AudioListFileIO.h"

#include "OxAssert.h"
#include "OxFile.h"
#include "OxMP3FrameListIterator.h"
#include "OxMP3FrameRepacker.h"
#include "OxMP3FrameSizeInfo.h"
#include "OxMP3RepackInfo.h"
#include "OxMP3RepackInfoPtrList.h"
#include "oxmp3_get_main_data_size.h"

#include <algorithm>
#include <cstring>

namespace {

// Room kept in the output for two more frames of any bit rate.
constexpr qint64 kFrameRoom = 2 * 2048;

// The whole frames in delivered bytes, by their headers.
qint64 countFrames(const uint8_t* bytes, qint64 length)
{
    qint64 frames = 0;
    qint64 at = 0;
    // Four bytes are needed to read a header. A last frame is counted by its header alone; at may
    // then pass length, which also ends the loop.
    while (length - at >= 4) {
        const int32_t frameLength = oxmp3_header_frame_length(bytes + at);
        if (frameLength <= 4)
            break;
        // For 835 bytes holding frames of 418 and 417, at goes to 418 and then 835, giving 2.
        at += frameLength;
        ++frames;
    }
    return frames;
}

// The first frame header of the list's first source file, or of its first
// fragment's format when it holds generated silence only.
mp3Header firstSourceHeader(OxRepackInfoPtrList& list)
{
    const OxRepackInfoPtrList::FragmentList& fragments = *list.GetStdList();
    auto source = std::find_if(fragments.begin(), fragments.end(),
                               [](const OxRepackInfoPtr& fragment) { return !fragment->GetAudioFilename().isEmpty(); });
    if (source == fragments.end())
        source = fragments.begin();
    auto* format = source == fragments.end() ? nullptr
                                             : dynamic_cast<OxMP3FrameSizeInfo*>((*source)->GetFramesSizeInfo().get());
    // An empty list, or a format that is not MP3, yields a default header.
    return format ? format->m_header : mp3Header();
}

} // namespace

OxMP3AudioListFileIO::OxMP3AudioListFileIO()
    : m_outputBuffer(kOutputSize + 4)
    , m_pRepacker(OxMP3_Repacker::NewL())
    , m_inputBuffer(kInputSize)
{
    // The writer and the input point straight into these buffers, so the buffers must not be
    // reallocated while the stream lives.
    m_writer.pBuffer = m_outputBuffer.data();
    m_input.pInputBuffer = m_inputBuffer.data();
    m_input.inputBufferMaxLength = kInputSize;
    m_pRepacker->StartL(&m_input, false, false, true);
}

OxMP3AudioListFileIO::~OxMP3AudioListFileIO()
{
    close();
    m_pRepacker->StopL();
    m_pRepacker->TerminateDecoderL();
}

// The amount is not known before repacking, so callers must read until oxfeof instead of asking.
qint64 OxMP3AudioListFileIO::bytesAvailable() const
{
    OX_ASSERT(false);
    return 0;
}

bool OxMP3AudioListFileIO::Open(OxRepackInfoPtrListPtr list, QIODevice::OpenMode mode, int chunkFrames)
{
    if (!OX_ASSERT(mode == QIODevice::ReadOnly))
        return false;
    // Unbuffered passes the caller's own read size on to readData and keeps Qt from holding back
    // bytes that belong before a source range.
    QIODevice::open(mode | QIODevice::Unbuffered);
    m_lastResult = -2;
    m_bChunkSizing = chunkFrames != 0;
    if (m_pIterator)
        m_pPrevIterator = std::move(m_pIterator);
    m_bEndOfList = false;
    m_bFailed = false;
    m_pList = list;

    if (chunkFrames > 0) {
        m_chunkFrames = chunkFrames;
        m_listPosition = 0;
        m_listTotal = list->GetTotalFrames();
        // The trial sizing looks for a good place to end the first chunk, as it does for the later
        // ones in readData.
        NextCalcFrameListIterator(true);
    } else {
        StartIterator(list);
    }

    if (auto* mp3List = dynamic_cast<OxMP3RepackInfoPtrList*>(list.get()))
        m_pRepacker->SetForceJointStereo(mp3List->m_xing.m_bJointStereo);
    // Generated silence takes the copyright, original and emphasis bits of
    // the first source, which a project or the clipboard do not keep: FFmpeg
    // drops a first frame whose header differs from the second's in them, and
    // LAME sets "original" by default.
    m_pRepacker->SetSilentHeaderBits(firstSourceHeader(*list));
    // Any value but -9 makes the first readData move on to a frame; -9 would continue one already
    // begun.
    m_lastResult = 0;
    return true;
}

// Starts the iterator on the next chunk of the list. With trial set, a selection 550 frames longer
// is sized first to find a better cut; the chunk really used is then selected anew and sized for
// good.
bool OxMP3AudioListFileIO::NextCalcFrameListIterator(bool trial)
{
    if (m_chunkFrames == 0)
        return false;
    const qint64 rest = m_listTotal - m_listPosition;
    if (rest > 0) {
        const qint64 n = std::min<qint64>(m_chunkFrames, rest);
        OxRepackInfoPtrListPtr chunk;
        qint64 length = n;
        if (trial) {
            OxRepackInfoPtrListPtr copy = m_pList->Select(m_listPosition, n + 550);
            const int cut = OxMP3RepackInfoPtrList::CalcNewFrameSizes(copy, true, static_cast<int>(n));
            // With n = 1000 the trial covers 1550 frames. A cut of 1200 makes a chunk of 1200; 0
            // or 1550 means no cut was found and the plain 1000 are taken.
            if (cut != 0 && cut != n + 550) {
                chunk = m_pList->Select(m_listPosition, cut);
                length = cut;
            }
        }
        if (!chunk)
            chunk = m_pList->Select(m_listPosition, n);
        OxMP3RepackInfoPtrList::CalcNewFrameSizes(chunk, false);
        m_listPosition += length;
        StartIterator(chunk);
    }
    // rest was measured before the move, so the last chunk still returns true and only the call
    // after it returns false.
    return rest > 0;
}

void OxMP3AudioListFileIO::StartIterator(OxRepackInfoPtrListPtr list)
{
    if (m_pIterator)
        m_pPrevIterator = std::move(m_pIterator);
    m_pIterator.reset(new OxMP3FrameListIterator(list, true));
    // Forces a fresh lookup: a fragment of the new list could lie at the address of a freed one
    // and wrongly match the cached table.
    m_pTableFragment = nullptr;
}

void OxMP3AudioListFileIO::EnableRunCopying()
{
    // The plan is built over the whole list and read by visit number, so it must exist before the
    // first frame is visited, and it does not fit chunks that are resized on the way.
    OX_ASSERT(!m_bChunkSizing && m_pIterator && m_visits == 0);
    auto* mp3List = dynamic_cast<OxMP3RepackInfoPtrList*>(m_pList.get());
    if (mp3List)
        m_pPlan.reset(new OxMP3CopyPlan(*mp3List, mp3List->m_xing.m_bJointStereo));
}

// Hands the waiting range to the caller, who copies those bytes from the file. False means that
// none waits or, with the stream marked failed, that the source has changed.
bool OxMP3AudioListFileIO::TakeSourceRange(OxFile** file, qint64* offset, qint64* length)
{
    if (m_rangeLength == 0)
        return false;
    if (!SourceUnchanged(m_rangeFile)) {
        Fail();
        return false;
    }
    *file = m_rangeFile;
    *offset = m_rangeOffset;
    *length = m_rangeLength;
    // Clearing the length lets readData go on, which returns 0 as long as a range waits.
    m_rangeLength = 0;
    return true;
}

// Returns 0 like an ordinary end, so m_bFailed is what tells the two apart.
qint64 OxMP3AudioListFileIO::Fail()
{
    m_bFailed = true;
    close();
    return 0;
}

bool OxMP3AudioListFileIO::SourceUnchanged(OxFile* file)
{
    // Frame offsets and lengths are the scan's: bytes written over since
    // would go out as audio, or as zeros past a shortened end.
    if (file->unchangedSinceOpen())
        return true;
    m_changedSource = file->fileName();
    return false;
}

// Makes the wanted bytes available in the read-ahead window and returns how many are there: fewer
// than length near the end of the file, 0 on failure.
qint64 OxMP3AudioListFileIO::Window(OxFile* file, qint64 offset, qint64 length)
{
    // With a window of 5000 bytes from 1000, a request for 400 at 5800 ends at 6200 and is not
    // cached, but it starts inside the window, so it reads on from 5800.
    const bool cached = file == m_readAheadFile && offset >= m_readAheadStart
        && offset + length <= m_readAheadStart + m_readAheadLength;
    if (!cached) {
        // Reading on where the window ends takes a whole window; a jump (past
        // frames copied as file ranges) reads only a little around the
        // frames wanted.
        const bool onward = file == m_readAheadFile && offset >= m_readAheadStart
            && offset <= m_readAheadStart + m_readAheadLength;
        const qint64 size = onward || !m_readAhead ? kReadAheadSize : std::max<qint64>(length, kJumpReadSize);
        // Forgotten before seeking, so a failed read cannot leave a window that claims to hold
        // bytes it does not.
        m_readAheadFile = nullptr;
        if (!SourceUnchanged(file) || !file->seek(offset))
            return 0;
        if (!m_readAhead)
            m_readAhead.reset(new unsigned char[kReadAheadSize]);
        const qint64 got = file->read(reinterpret_cast<char*>(m_readAhead.get()), size);
        if (got <= 0)
            return 0;
        m_readAheadFile = file;
        m_readAheadStart = offset;
        m_readAheadLength = got;
    }
    return std::min(length, m_readAheadStart + m_readAheadLength - offset);
}

qint64 OxMP3AudioListFileIO::ReadSource(OxFile* file, qint64 offset, qint64 length)
{
    // A short result is accepted here, since the last frame of a file may ask for more than is
    // left.
    const qint64 n = Window(file, offset, length);
    if (n > 0)
        std::memcpy(m_inputBuffer.data(), m_readAhead.get() + (offset - m_readAheadStart), n);
    return n;
}

const unsigned char* OxMP3AudioListFileIO::SourceBytes(OxFile* file, qint64 offset, qint64 length)
{
    // A frame copied unchanged must be complete, so a short window gives null. The pointer is good
    // only until the window is next refilled.
    return Window(file, offset, length) == length ? m_readAhead.get() + (offset - m_readAheadStart) : nullptr;
}

OxMP3FrameRepacker* OxMP3AudioListFileIO::CurrentTable()
{
    // Looked up once per fragment, whichever way its first frames went.
    OxRepackInfo* fragment = m_pIterator->GetRepackInfo();
    if (fragment != m_pTableFragment) {
        m_pTable = static_cast<OxMP3RepackInfo*>(fragment)->GetMP3FrameRepacker();
        m_pTableFragment = fragment;
    }
    return m_pTable;
}

OxFile* OxMP3AudioListFileIO::CurrentFile()
{
    OxFile* file = CurrentTable()->fileHandle();
    // Null makes the callers treat the frame as silence, which needs no source bytes.
    return m_pIterator->Current.m_bSilent || !file->isOpen() ? nullptr : file;
}

void OxMP3AudioListFileIO::ResetAtFragmentStart()
{
    // Leftover input and decoder state belong to the previous source and would corrupt the new
    // one. The paths that skip a frame call this too, because a fragment's first frame comes by
    // only once.
    if (m_pIterator->NewFileInfo()) {
        m_pRepacker->ResetDecoderL();
        m_input.inputBufferCurrentLength = 0;
        m_input.inputBufferUsedLength = 0;
    }
}

// Reads the current frame's bytes into the input buffer; false on failure.
bool OxMP3AudioListFileIO::ReadCurrentFrame()
{
    OxMP3FramesItem& current = m_pIterator->Current;
    OxMP3FrameRepacker* table = CurrentTable();
    OxFile* file = CurrentFile();
    ResetAtFragmentStart();
    if (!file)
        return true;

    const qint64 offset = current.m_pGainFrameInfo->offset;
    if (offset < 0)
        return false;
    // The index follows from the pointer's place in the table's array, so the current record has
    // to belong to this very table.
    const qint64 frame = current.m_pGainFrameInfo - table->m_pGainFrameInfo.get();
    qint64 length = kInputSize;
    // The distance to the next frame is the length: offsets 10000 and 10417 give 417 bytes. The
    // last frame has no successor and asks for a full input buffer.
    if (frame + 1 < table->GetTotalFileFrames())
        length = current.m_pGainFrameInfo[1].offset - offset;
    length = std::min<qint64>(std::max<qint64>(length, 0), kInputSize);
    const qint64 got = ReadSource(file, offset, length);
    if (got <= 0)
        return false;
    m_input.inputBufferCurrentLength = static_cast<int32_t>(got);
    m_input.inputBufferUsedLength = 0;
    return true;
}

// Decides how the current frame goes out under the plan. Done means it is dealt with, Hold that
// waiting output or a range must go first and the frame be tried again, Repack that it takes the
// normal path, and Queued that the repacker's answer is in code.
OxMP3AudioListFileIO::Planned OxMP3AudioListFileIO::StepPlanned(int* code)
{
    // readData has already counted this visit, hence the minus one. A held frame is not counted
    // again and so finds the same entry.
    const uint8_t flags = m_pPlan->At(m_visits - 1);
    OxMP3FramesItem& current = m_pIterator->Current;
    const bool rangeWaits = m_rangeLength > 0;
    const bool queued = m_pRepacker->HasQueuedFrames();
    // Nothing waits for main data from this frame's slot.
    const bool skip = (flags & OxMP3CopyPlan::Skippable) && !queued;
    if (current.m_bPreFrame) {
        if (!skip)
            return Planned::Repack;
        ResetAtFragmentStart();
        return Planned::Done;
    }
    // Repacked bytes would overtake a range that the caller has not fetched yet, so the frame
    // waits for it.
    if (!(flags & OxMP3CopyPlan::Verbatim))
        return rangeWaits ? Planned::Hold : Planned::Repack;

    OxFile* file = CurrentFile();
    const OxMP3GainFrameInfo& source = *current.m_pGainFrameInfo;
    const qint64 crc = (source.flags & OxMP3GainFrameInfo::Protected) ? 2 : 0;
    // Header, optional checksum, side information and main data slot: an MPEG-1 stereo frame
    // without checksum and with a slot of 381 bytes has 4 + 0 + 32 + 381 = 417.
    const qint64 length = 4 + crc + side_info_bytes(current) + source.slotSize;
    if (skip) {
        // Bytes already in the output go out before the range.
        if (m_writer.writtenBits > 0)
            return Planned::Hold;
        // A range can grow only by the bytes right after it: 834 bytes from 5000 take a frame at
        // 5834, while one elsewhere or in another file waits.
        if (rangeWaits && (file != m_rangeFile || source.offset != m_rangeOffset + m_rangeLength))
            return Planned::Hold;
        ResetAtFragmentStart();
        if (!rangeWaits) {
            m_rangeFile = file;
            m_rangeOffset = source.offset;
        }
        m_rangeLength += length;
        m_pRepacker->SkipVerbatimL(current);
        return Planned::Done;
    }
    if (rangeWaits)
        return Planned::Hold;

    ResetAtFragmentStart();
    const unsigned char* bytes = SourceBytes(file, source.offset, length);
    if (!bytes)
        return Planned::Failed;
    // The slot is the tail of the frame: with 417 bytes and a slot of 381 it begins at byte 36.
    const uint32_t dataStart =
        m_pRepacker->AppendSlotL(bytes + length - source.slotSize, source.slotSize, source.mainDataBegin);
    // Earlier frames still wait in the repacker, so this one must pass through it as well to keep
    // the output in order.
    if (queued) {
        *code = m_pRepacker->ExecuteVerbatimL(&m_writer, current, bytes, static_cast<int32_t>(length), dataStart);
        return Planned::Queued;
    }
    // With nothing queued the frame goes unchanged behind the bytes already written; writtenBits
    // >> 3 turns the bit count into bytes.
    std::memcpy(m_outputBuffer.data() + m_writer.startOffset + (m_writer.writtenBits >> 3), bytes, length);
    m_writer.writtenBits += static_cast<uint32_t>(length) * 8;
    m_pRepacker->SkipVerbatimL(current);
    return Planned::Done;
}

qint64 OxMP3AudioListFileIO::readData(char* data, qint64 maxSize)
{
    // Completed frames a too small buffer refused wait for the next call.
    if (m_writer.writtenBits > 0)
        return Deliver(data, maxSize);
    // A source range goes out first.
    if (m_bEndOfList || !m_pIterator || m_rangeLength > 0)
        return 0;
    // Frames that go out as they are read fill the output up to this.
    const qint64 full = std::min<qint64>(maxSize, kOutputSize) - kFrameRoom;
    // The result of the last call decides how to go on: -9 continues the same frame with FillL,
    // anything else moves to the next one.
    int r = m_lastResult;
    int code = 0;

    for (;;) {
        if (r != -9) {
            // A held frame counts as already reached, so the iterator does not move past it.
            bool moved = m_bHeld;
            m_bHeld = false;
            if (!moved) {
                moved = m_pIterator->MoveNext();
                // The end of one chunk is not the end of the list: the next chunk is started and
                // its first frame taken at once.
                if (!moved && NextCalcFrameListIterator(true))
                    moved = m_pIterator->MoveNext();
                if (!moved) {
                    if (!m_pRepacker->FlushRepacker(&m_writer)) {
                        const qint64 delivered = Deliver(data, maxSize);
                        // Comes after Deliver because close() discards the bytes still in the
                        // writer.
                        close();
                        return delivered;
                    }
                    code = m_lastResult;
                    break;
                }
                ++m_visits;
            }
        }
        OxMP3FramesItem& current = m_pIterator->Current;
        if (current.m_bLastFrame)
            OxMP3RepackInfo::CalcNewSpareBytes(current, true);

        Planned planned = Planned::Repack;
        if (r != -9 && m_pPlan)
            planned = StepPlanned(&code);
        // This may return 0 while a range waits. That is not the end; the caller takes the range
        // and reads again.
        if (planned == Planned::Hold) {
            m_bHeld = true;
            return Deliver(data, maxSize);
        }
        if (planned == Planned::Failed)
            return Fail();
        if (planned == Planned::Done) {
            m_lastResult = r = code = OxMP3OutputNeedInput;
            // Passed-through frames collect until little room is left: with maxSize 16384, and
            // kOutputSize no smaller, the loop stops above 12288 bytes.
            if (m_writer.writtenBits / 8 + m_writer.startOffset > full)
                break;
            continue;
        }
        if (planned == Planned::Repack) {
            if (r != -9 && !ReadCurrentFrame())
                return Fail();
            code = r == -9 ? m_pRepacker->FillL(&m_input, &m_writer, current)
                           : m_pRepacker->ExecuteL(&m_input, &m_writer, current, current.m_pFramesSizeInfo);
        }
        m_lastResult = code;
        const int unused = m_input.inputBufferCurrentLength - m_input.inputBufferUsedLength;
        // Bytes the repacker did not use move to the front: with 300 of 1000 used, the other 700
        // are kept for the next FillL.
        if (unused > 0 && m_input.inputBufferUsedLength > 0)
            std::memmove(m_inputBuffer.data(), m_inputBuffer.data() + m_input.inputBufferUsedLength, unused);
        m_input.inputBufferCurrentLength = std::max(unused, 0);
        m_input.inputBufferUsedLength = 0;

        if (code == -9 || code == OxMP3OutputNeedInput) {
            r = code;
            continue;
        }
        if (code == OxMP3OutputQueued)
            break;
        if (code == OxMP3OutputDone) {
            // A pre-frame gives no output of its own, so the loop goes on to the next frame
            // instead of returning.
            if (current.m_bPreFrame) {
                m_lastResult = r = OxMP3OutputNeedInput;
                continue;
            }
            break;
        }
        return Fail();
    }

    // More output is ready in the repacker, so the next read resumes there without moving the
    // iterator.
    if (code == OxMP3OutputQueued)
        m_lastResult = -9;

    return Deliver(data, maxSize);
}

qint64 OxMP3AudioListFileIO::Deliver(char* data, qint64 maxSize)
{
    // Every byte in the writer belongs to a completed output frame.
    const qint64 length = m_writer.writtenBits / 8 + m_writer.startOffset;
    if (length == 0)
        return 0;
    // Nothing is cleared, so the same frames are offered again when the caller returns with a
    // larger buffer.
    if (length > maxSize)
        return -1;
    std::memcpy(data, m_outputBuffer.data(), length);
    // Counts only bytes that pass through here; frames handed out as source ranges are not
    // included.
    m_framesDelivered += countFrames(m_outputBuffer.data(), length);
    m_writer.startOffset = 0;
    m_writer.writtenBits = 0;
    return length;
}

// Ends reading and drops unsent bytes. A waiting range is left alone, so one gathered up to the
// end of the list can still be taken afterwards.
void OxMP3AudioListFileIO::close()
{
    m_bEndOfList = true;
    m_writer.writtenBits = 0;
    m_pIterator.reset();
    m_pPrevIterator.reset();
    QIODevice::close();
}

int OxMP3AudioListFileIO::oxfeof()
{
    // Every delivery empties the writer, so nothing waits once the list ended.
    return m_bEndOfList ? 1 : 0;
}

qint64 OxMP3AudioListFileIO::GetLastDecodedFrames()
{
    // Reading resets the count, so each call reports the frames delivered since the one before.
    const qint64 frames = m_framesDelivered;
    m_framesDelivered = 0;
    return frames;
}
