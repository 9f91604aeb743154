// OxMP3AudioFile: an opened MP3 source, or a source of generated MP3
// silence, that hands out fragments of itself.
#pragma once

#include "OxAudioFile.h"

class OxMP3AudioFile : public OxAudioFile
{
public:
    // "" on success; otherwise why the file could not be opened.
    QString OpenFile(const QString& path) override;
    void SetTotalSilentFrames(OxFrameSizeInfoPtr format, qint64 count) override;
    OxRepackInfoPtr GetSilentFragment(qint64 count) override;
    OxRepackInfoPtr GetAudioFragment(qint64 start, qint64 count, OxFragmentType type) override;
};
