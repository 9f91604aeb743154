// OxAACRepackInfoPtrList: the AAC edit list.
//
// Adds to the edit list the AAC answers to source lookup and compatibility,
// and the ways out of an AAC list: saving it as a new ADTS or MPEG-4 audio
// file, rewriting a finished AAC file into its destination, and the
// document's status line. Frames are copied, never decoded: the helper
// library rewrites each frame's global gain or replaces it by its silent
// frame on the way. Output frame sizing has nothing to do for AAC.
//
// A save writes through its own library writer, one output per save, into
// a temporary file beside the target (OxSaveFile) that replaces the target
// only when every frame and the trailer were written. Each fragment of a
// source is read through that source's one library handle, so saves and
// streams over the same sources must not run at the same time.
#pragma once

#include "OxRepackInfoPtrList.h"
#include "OxSaveFile.h"

class OxAACRepackInfoPtrList : public OxRepackInfoPtrList
{
public:
    OxRepackInfoPtr FindAudioFileFragment(const QString& path, qint64 start, qint64 count) override;
    void CompressGainChangeInfo() override;
    // Same object type, rates, channel layout and SBR/PS signalling as the
    // first fragment, where SBR or PS not known agrees with anything; an
    // empty list takes any AAC format.
    bool IsCompatibleFragment(OxFrameSizeInfoPtr format) override;
    OxRepackInfoPtrListPtr NewList() override;
    OxAudioListFileIO* NewStreamDevice() override;
    // AAC frames keep their sizes: 0.
    int SizeOutputFrames(bool trial) override;

    // Saves the list at path; the container follows the extension (".aac"
    // ADTS, ".m4a" MPEG-4 audio). beforeCommit runs on the finished
    // temporary file. "" on success, else the error text.
    static QString WriteAACHeaderAndFrames(OxRepackInfoPtrListPtr list, const QString& path,
                                           const OxSaveFile::BeforeCommit& beforeCommit = OxSaveFile::BeforeCommit());
    // Rewrites a finished AAC file (the encoder's temporary output) at the
    // destination, which it leaves as it was. "" on success, else the error
    // text.
    static QString CopyAACtoM4AFileHeaderAndFrames(
        const QString& source, const QString& destination,
        const OxSaveFile::BeforeCommit& beforeCommit = OxSaveFile::BeforeCommit());
    // For example "AAC LC - 128 kbps - 44100 Hz - Stereo - 0:03:25.47"; ""
    // when the list has no AAC format.
    static QString GetAACFileStatusMessage(OxAudioFragmentListPtr view);
};
