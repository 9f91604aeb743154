// OxAudioListFileIO: an edit list read as a sequential stream of
// compressed frames.
//
// Created unopened by OxAudioListFileIO_Factory and used only through
// OxRepackInfoPtrList::fopen/fread/oxfeof/fclose or an OxAudioFrameReader.
// Reading goes through readData only; the QIODevice read buffer is never
// used.
#pragma once

#include "OxEngineTypes.h"

#include <QIODevice>

class OxAudioListFileIO : public QIODevice
{
public:
    bool isSequential() const override = 0;
    void close() override = 0;
    // Not supported: calling it is a programming error.
    qint64 bytesAvailable() const override = 0;

    // Binds the device to the list, read-only. chunkFrames 0: output frame
    // sizes were computed beforehand; above 0: the MP3 family sizes them
    // itself, that many frames at a time.
    virtual bool Open(OxRepackInfoPtrListPtr list, QIODevice::OpenMode mode, int chunkFrames) = 0;
    // Nonzero when no more data will come.
    virtual int oxfeof() = 0;
    // Frames delivered since the last call.
    virtual qint64 GetLastDecodedFrames() = 0;
    // True when the stream ended early because a source could not be read
    // or a frame could not be produced.
    virtual bool HasFailed() const { return false; }

    // Delivers the frames completed during the call, 0 at the end, -1 when
    // maxSize is too small for what has to be delivered.
    qint64 readData(char* data, qint64 maxSize) override = 0;

protected:
    qint64 writeData(const char*, qint64) override = 0;

    bool m_bEndOfList = true;
};
