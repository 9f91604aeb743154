// The file-type factories: the one place that chooses between the MP3 and
// the AAC family.
//
// They decide by a file's extension, by a runtime type test of an object
// passed in (MP3 first), by a format-type code (0..9 MP3, 10 and up AAC) or
// by an audio type text ("mp3", "aac", "m4a"). Codes and texts read from
// files that no family claims give an empty result; an object of neither
// family is a caller's broken invariant.
#pragma once

#include "OxEngineTypes.h"
#include "OxSaveFile.h"
#include "oxlibavlib.h"

#include <QString>
#include <QtGlobal>

// Opens a source by extension (".mp3"; ".m4a", ".m4b", ".m4r", ".mp4",
// ".aac"), without regard to case. The file is returned also when opening
// failed: look at the error first. An error with frames (GetTotalFrames
// above 0) is the notice of a file read only in part, which opens with the
// frames read. The HE-AAC flag is set for object type 2 or 5 with SBR or PS
// signalled.
OxAudioFilePtr OxOpenAudioFile_Factory(const QString& path, bool& isHEAAC, QString& error);
// The AAC configuration of a format; NULL for any other.
OxMPEG4AudioConfig* GetAACType_Factory(OxFrameSizeInfoPtr format);
// A stream format rebuilt from its stored codes; empty for a negative code.
OxFrameSizeInfoPtr OxFrameSizeInfo_Factory(qint16 formatType, qint16 sampleRateCode, qint16 channelModeCode,
                                           OxMPEG4AudioConfig& config);
// A silent source of the format's family; empty for an empty format.
OxAudioFilePtr OxSetTotalSilentFrames_Factory(OxFrameSizeInfoPtr format, qint64 count);
// New empty edit lists of the family of the object passed in.
OxRepackInfoPtrListPtr OxRepackInfoPtrListPtr_Factory(OxAudioFragmentListPtr view);
OxRepackInfoPtrListPtr OxRepackInfoPtrListPtr_Factory(OxRepackInfoPtrList* list);
OxRepackInfoPtrListPtr OxRepackInfoPtrListPtr_Factory(OxRepackInfoPtr fragment);
// New fragment list views, each with its own new empty edit list.
OxAudioFragmentListPtr OxAudioFragmentList_Factory(OxRepackInfoPtr fragment);
OxAudioFragmentListPtr OxAudioFragmentList_Factory(const QString& audioType);
OxAudioFragmentListPtr OxAudioFragmentList_Factory(OxRepackInfoPtrList* list);
// The family iterator over the whole list, standing before the first frame.
OxFrameListIteratorPtr OxFrameListIterator_Factory(OxRepackInfoPtrListPtr list);
// "mp3", "aac" or "m4a".
QString OxAudioType_Factory(OxRepackInfoPtrListPtr list);
// Writes the list as a new file through a temporary file beside it (see
// OxSaveFile), running beforeCommit on the finished temporary file; the
// error text, empty on success.
QString OxWriteHeaderAndFrames_Factory(OxRepackInfoPtrListPtr list, const QString& path,
                                       const OxSaveFile::BeforeCommit& beforeCommit = OxSaveFile::BeforeCommit());
QString OxGetFileStatusMessage_Factory(OxAudioFragmentListPtr view);
// A new, unopened stream device of the list's family, owned by the caller.
OxAudioListFileIO* OxAudioListFileIO_Factory(OxRepackInfoPtrListPtr list);
int CalcNewFrameSizes_Factory(OxRepackInfoPtrListPtr list, bool trial);
void CalcNewFrameSizes2_Factory(OxRepackInfoPtrListPtr list);
