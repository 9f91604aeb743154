// OxAACAudioListFileIO: an AAC edit list read as a stream of raw AAC
// frames (no headers), one frame per read, for playback and decoding.
//
// The stream has its own library writer in raw mode: for each fragment it
// is pointed at the fragment's source handle and window, and it hands each
// frame back with its gain change applied or replaced by the silent frame.
// Silent fragments name no source; the writer has no input of its own, so
// their frames are made without reading any file. A buffer smaller than the
// next frame gets -1 and the frame waits for the next read; a fragment the
// library fails on is skipped and the stream goes on with the next one.
#pragma once

#include "OxAudioListFileIO.h"
#include "oxlibavlib.h"

#include <memory>

class OxAACFrameListIterator;

class OxAACAudioListFileIO : public OxAudioListFileIO
{
public:
    OxAACAudioListFileIO();
    ~OxAACAudioListFileIO() override;

    bool isSequential() const override { return true; }
    void close() override;
    qint64 bytesAvailable() const override;
    bool Open(OxRepackInfoPtrListPtr list, QIODevice::OpenMode mode, int chunkFrames) override;
    int oxfeof() override;
    qint64 GetLastDecodedFrames() override;
    // One raw frame and its size, 0 at the end of the list, -1 when maxSize
    // cannot hold the frame (it is kept for the next call).
    qint64 readData(char* data, qint64 maxSize) override;

protected:
    qint64 writeData(const char*, qint64) override { return 0; }

private:
    enum State {
        Delivering, // the writer is set to the current fragment
        Skipping    // no fragment entered yet, or the rest of it is dropped
    };

    void EnterFragment();
    void ReleaseWriter();

    OxRepackInfoPtrListPtr m_pList;
    std::unique_ptr<OxAACFrameListIterator> m_pIterator;
    // The writer keeps a pointer to this copy of the first fragment's
    // configuration, which lives as long as the stream.
    OxMPEG4AudioConfig m_config = {};
    void* m_pWriter = nullptr;
    State m_state = Skipping;
    bool m_bFrameKept = false;
    qint64 m_framesDelivered = 0;
};
