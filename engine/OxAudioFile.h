// OxAudioFile: an opened source file, or a source of generated silence,
// that hands out fragments of itself.
//
// Made by OxOpenAudioFile_Factory or OxSetTotalSilentFrames_Factory. It is
// turned into a scanned source (OpenFile) or a silent source
// (SetTotalSilentFrames) once and never re-opened. All fragments share its
// frame table.
#pragma once

#include "OxEngineTypes.h"

#include <QString>
#include <QtGlobal>

class OxAudioFile
{
public:
    OxAudioFile() = default;
    virtual ~OxAudioFile() = default;
    OxAudioFile(const OxAudioFile&) = delete;
    OxAudioFile& operator=(const OxAudioFile&) = delete;

    // Scans the file; "" on success, else a one-line error text. A file that
    // could be read only in part (damaged frames left out, or a change of
    // format where the table ends) keeps the frames read and answers the
    // notice that tells what was left out: a caller tells it from a failure
    // by GetTotalFrames above 0.
    virtual QString OpenFile(const QString& path) = 0;
    // Makes this a source of generated silence of the given format.
    virtual void SetTotalSilentFrames(OxFrameSizeInfoPtr format, qint64 count) = 0;
    // A fragment of count silent frames; empty without a frame table.
    virtual OxRepackInfoPtr GetSilentFragment(qint64 count) = 0;
    // Source frames [start, start + count), count -1 to the end; empty
    // without a frame table. The type is not looked at.
    virtual OxRepackInfoPtr GetAudioFragment(qint64 start, qint64 count, OxFragmentType type) = 0;
    virtual OxFrameRepackerPtr GetFrameRepacker();
    // 0 when there is no frame table.
    virtual qint64 GetTotalFrames();
    virtual bool NeedsSandboxing();
    virtual bool IsSandboxed();

protected:
    OxFrameRepackerPtr m_pFrameRepacker;
};
