// OxMP3AudioListFileIO: an MP3 edit list read as a stream of repacked MP3
// frames.
//
// readData feeds the list's frames (pre-frames included) one by one through
// the repacker and hands out the completed output frames. Opened with a
// chunk size, the device sizes the list itself a chunk at a time (each chunk
// a separately sized copy), so that playback can start at once. The device
// closes itself at the end of the list and on any read, seek or repack
// failure, also when a source changed on disk since its scan; readData then
// returns 0. A buffer too small for the completed
// frames gets -1, and the frames wait for the next call.
//
// With run copying (a sized list, no chunks), frames whose output bytes are
// their source bytes (OxMP3CopyPlan) are not repacked: they go out as read,
// and where no repacked frame needs their bytes they are not read at all but
// handed out as ranges of their source file, which the reader copies itself.
#pragma once

#include "OxAudioListFileIO.h"
#include "OxMP3CopyPlan.h"
#include "OxMP3_Repacker.h"
#include "oxmp3_getbits.h"

#include <memory>
#include <vector>

class OxFile;
class OxMP3FrameListIterator;
class OxMP3FrameRepacker;

class OxMP3AudioListFileIO : public OxAudioListFileIO
{
public:
    OxMP3AudioListFileIO();
    ~OxMP3AudioListFileIO() override;

    bool isSequential() const override { return true; }
    void close() override;
    qint64 bytesAvailable() const override;
    bool Open(OxRepackInfoPtrListPtr list, QIODevice::OpenMode mode, int chunkFrames) override;
    int oxfeof() override;
    qint64 GetLastDecodedFrames() override;
    qint64 readData(char* data, qint64 maxSize) override;

    // Prepares the next chunk; false when nothing is left.
    bool NextCalcFrameListIterator(bool trial);
    // Starts run copying; only on a device opened without chunks, before the
    // first read.
    void EnableRunCopying();
    // A range of a source file that goes out next, before anything readData
    // delivers later: readData returns 0 (without ending the stream) while
    // one waits. True and the range when one waits; it is then handed over.
    // A range of a source that changed since its scan is not handed over:
    // the stream fails.
    bool TakeSourceRange(OxFile** file, qint64* offset, qint64* length);
    bool HasFailed() const override { return m_bFailed; }
    // The path of the source the stream failed on because it changed on
    // disk since its scan; "" when none did.
    QString ChangedSource() const { return m_changedSource; }

protected:
    qint64 writeData(const char*, qint64) override { return 0; }

private:
    qint64 Fail();
    // Makes an iterator over the list the current one; the one it replaces
    // lives on while the repacker's queue may still point into its records.
    void StartIterator(OxRepackInfoPtrListPtr list);
    // Hands out the completed frames in the writer: their length, 0 when
    // there are none, -1 (keeping them) when maxSize cannot hold them.
    qint64 Deliver(char* data, qint64 maxSize);
    bool ReadCurrentFrame();
    // The frame table of the current frame's fragment.
    OxMP3FrameRepacker* CurrentTable();
    // The source file of the current frame, NULL for generated silence.
    OxFile* CurrentFile();
    void ResetAtFragmentStart();
    // What run copying does with the current frame.
    // Repack: through the repacker as usual; Done: handled, nothing
    // completed; Queued: queued verbatim, *code is the output pass's code;
    // Hold: what waits in the output (or a range) must go out first, the
    // frame stays current; Failed: the source could not be read.
    enum class Planned { Repack, Done, Queued, Hold, Failed };
    Planned StepPlanned(int* code);
    // Whether the source is as it was scanned; notes it when not.
    bool SourceUnchanged(OxFile* file);
    // Makes sure the read-ahead window holds file bytes from offset on (up to
    // length of them); how many it holds, 0 when they cannot be read or the
    // file changed since its scan.
    qint64 Window(OxFile* file, qint64 offset, qint64 length);
    // Points at the bytes [offset, offset + length) of the file, read
    // through the read-ahead window; NULL when they cannot be read.
    const unsigned char* SourceBytes(OxFile* file, qint64 offset, qint64 length);
    // Copies [offset, offset + length) of the file into the input buffer,
    // through a read-ahead window; the bytes copied, or 0 on failure.
    qint64 ReadSource(OxFile* file, qint64 offset, qint64 length);

    static const int kOutputSize = 65536;
    static const int kInputSize = 32768;

    std::vector<unsigned char> m_outputBuffer;
    out3Bits m_writer = {};
    std::unique_ptr<OxMP3_Repacker> m_pRepacker;
    tPVMP3RepackerExternal m_input;
    std::vector<unsigned char> m_inputBuffer;
    // Frames are read in windows of many frames, not one system call each.
    static const int kReadAheadSize = 1024 * 1024;
    static const int kJumpReadSize = 64 * 1024;
    std::unique_ptr<unsigned char[]> m_readAhead;
    OxFile* m_readAheadFile = nullptr;
    qint64 m_readAheadStart = 0;
    qint64 m_readAheadLength = 0;
    std::unique_ptr<OxMP3FrameListIterator> m_pIterator;
    // The frame table of the fragment it was looked up for, a fragment of
    // the current iterator's list (which keeps it alive).
    OxMP3FrameRepacker* m_pTable = nullptr;
    OxRepackInfo* m_pTableFragment = nullptr;
    std::unique_ptr<OxMP3FrameListIterator> m_pPrevIterator;
    int m_lastResult = 0;
    OxRepackInfoPtrListPtr m_pList;
    int m_chunkFrames = 0;
    qint64 m_listPosition = 0;
    qint64 m_listTotal = 0;
    qint64 m_framesDelivered = 0;
    bool m_bChunkSizing = false;
    bool m_bFailed = false;
    QString m_changedSource;
    // Run copying: the plan, the frames visited so far, a frame stepped onto
    // but not yet handled, and the source range waiting to go out.
    std::unique_ptr<OxMP3CopyPlan> m_pPlan;
    qint64 m_visits = 0;
    bool m_bHeld = false;
    OxFile* m_rangeFile = nullptr;
    qint64 m_rangeOffset = 0;
    qint64 m_rangeLength = 0;
};
