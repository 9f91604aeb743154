// OxAudioFrameReader: the read interface the decoders of the audio engine
// use. It owns neither its stream nor the list behind it.
#pragma once

#include <QtGlobal>

class OxAudioListFileIO;

class OxAudioFrameReader
{
public:
    explicit OxAudioFrameReader(OxAudioListFileIO* stream);
    virtual ~OxAudioFrameReader() = default;

    // Closes the stream (without deleting it) and forgets it; returns 0.
    virtual int fclose();
    // The stream's end flag; -1 when there is no stream.
    virtual int oxfeof();
    // One frame or less; 0 at the end, -1 when the buffer is too small or
    // the stream failed (a stream that ended early is not at its end).
    virtual qint64 fread(void* buffer, qint64 size, qint64 count);
    // Replaces the stream; the old one is neither closed nor deleted.
    virtual void SetNewStream(OxAudioListFileIO* stream);

private:
    OxAudioListFileIO* m_pStream;
};
