// Writing MP3 edit lists as new MP3 files, and the status text of an MP3
// document.
//
// A written file is one Xing or Info frame (frame count, byte count and,
// for a varying bit rate, a seek table) followed by every repacked output
// frame of the list; nothing else (tags are added by the callers). Runs of
// frames whose output bytes are their source bytes are copied from the
// source as they stand instead of being repacked.
#pragma once

#include "OxEngineTypes.h"
#include "OxMP3RepackInfoPtrList.h"
#include "OxSaveFile.h"

#include <QString>

struct out3Bits;

// Writes the sized list to path through a temporary file that replaces the
// target only when everything was written; beforeCommit runs on the
// finished temporary file. "" on success, else the error.
QString WriteMP3HeaderAndFrames(OxRepackInfoPtrListPtr list, const QString& path,
                                const OxSaveFile::BeforeCommit& beforeCommit = OxSaveFile::BeforeCommit());
// For tests: with false, every frame is repacked (the reference the copied
// runs are compared with); true by default.
void SetMP3RunCopying(bool enabled);
// Writes the Xing or Info frame of the list's Xing state (CalcXingToc);
// false when the frame could not be written completely.
bool WriteMP3XingHeader(OxRepackInfoPtrListPtr list, OxSaveFile& file);
// The frame's contents up to the end of the seek table, without the zero
// fill; false when the counts do not fit the frame's 32-bit fields.
bool GenerateMP3XingFrame(OxCalcFrameSize& xing, out3Bits* writer);
// For example "MPEG 1/Layer 3 - 128 kbps - 44100 Hz - Joint Stereo - 0:03:25.43".
QString GetMP3FileStatusMessage(OxAudioFragmentListPtr view);
