// OxAACAudioFile: an opened AAC source (ADTS ".aac" or MPEG-4 audio ".m4a",
// ".m4b", ".m4r", ".mp4"), or a source of generated AAC silence, that hands
// out fragments of itself.
#pragma once

#include "OxAudioFile.h"

class OxAACAudioFile : public OxAudioFile
{
public:
    // "" on success; otherwise why the file could not be opened.
    QString OpenFile(const QString& path) override;
    void SetTotalSilentFrames(OxFrameSizeInfoPtr format, qint64 count) override;
    OxRepackInfoPtr GetSilentFragment(qint64 count) override;
    OxRepackInfoPtr GetAudioFragment(qint64 start, qint64 count, OxFragmentType type) override;
};
