/*
 * Picks the MP3 or AAC implementation for the rest of the engine, which then works through the
 * base classes. The family comes from a file extension, a format code, a type name or the dynamic
 * type of an object already at hand, and the call is answered with a new object or passed on to
 * that family's code. No state is kept between calls. How a foreign or empty argument is answered
 * differs: some functions quietly return an empty result, others fail an assertion first, and a
 * few go on with AAC.
 */
#include "OxFileTypeFactory.h"

#include "OxAACAudioFile.h"
#include "OxAACAudioFragmentList.h"
#include "OxAACFrameListIterator.h"
#include "OxAACFrameSizeInfo.h"
#include "OxAACRepackInfo.h"
#include "OxAACRepackInfoPtrList.h"
#include "OxAssert.h"
#include "OxFile.h"
#include "OxFrameRepacker.h"
#include "OxMP3AudioFile.h"
#include "OxMP3AudioFragmentList.h"
#include "OxMP3Factory.h"
#include "OxMP3FrameListIterator.h"
#include "OxMP3FrameSizeInfo.h"
#include "OxMP3RepackInfo.h"
#include "OxMP3RepackInfoPtrList.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// A dynamic_cast of a null pointer gives null, so in all these overloads a null object belongs to
// neither family.
bool isMP3(OxRepackInfoPtrList* list)
{
    return dynamic_cast<OxMP3RepackInfoPtrList*>(list) != nullptr;
}

bool isMP3(OxRepackInfo* fragment)
{
    return dynamic_cast<OxMP3RepackInfo*>(fragment) != nullptr;
}

bool isMP3(OxFrameSizeInfo* format)
{
    return dynamic_cast<OxMP3FrameSizeInfo*>(format) != nullptr;
}

bool isMP3(OxAudioFragmentList* view)
{
    return dynamic_cast<OxMP3AudioFragmentList*>(view) != nullptr;
}

bool isAAC(OxRepackInfoPtrList* list)
{
    return dynamic_cast<OxAACRepackInfoPtrList*>(list) != nullptr;
}

bool isAAC(OxRepackInfo* fragment)
{
    return dynamic_cast<OxAACRepackInfo*>(fragment) != nullptr;
}

bool isAAC(OxFrameSizeInfo* format)
{
    return dynamic_cast<OxAACFrameSizeInfo*>(format) != nullptr;
}

bool isAAC(OxAudioFragmentList* view)
{
    return dynamic_cast<OxAACAudioFragmentList*>(view) != nullptr;
}

OxAudioFragmentListPtr newMP3View()
{
    return OxAudioFragmentListPtr(new OxMP3AudioFragmentList);
}

OxRepackInfoPtrListPtr newMP3List()
{
    return OxRepackInfoPtrListPtr(new OxMP3RepackInfoPtrList);
}

OxAudioFragmentListPtr newAACView()
{
    return OxAudioFragmentListPtr(new OxAACAudioFragmentList);
}

OxRepackInfoPtrListPtr newAACList()
{
    return OxRepackInfoPtrListPtr(new OxAACRepackInfoPtrList);
}

} // namespace

// The extension alone selects the reader; the content is not looked at here. A file object is
// returned even when OpenFile reports a problem, so callers must go by error, which holds
// OpenFile's text, and not by the pointer. The pointer is empty only for something that is not a
// regular file or has an unknown extension.
OxAudioFilePtr OxOpenAudioFile_Factory(const QString& path, bool& isHEAAC, QString& error)
{
    isHEAAC = false;
    // Whatever its name, a device or a folder holds no audio file.
    const QFileInfo info(path);
    // A path that does not exist passes this check and is left to OpenFile.
    if (info.exists() && !info.isFile()) {
        error = OxFile::notRegularText();
        return OxAudioFilePtr();
    }
    if (path.endsWith(".mp3", Qt::CaseInsensitive)) {
        OxAudioFilePtr file(new OxMP3AudioFile);
        error = file->OpenFile(path);
        return file;
    }
    for (const char* extension : {".m4a", ".m4b", ".m4r", ".mp4", ".aac"}) {
        if (!path.endsWith(extension, Qt::CaseInsensitive))
            continue;
        OxAudioFilePtr file(new OxAACAudioFile);
        error = file->OpenFile(path);
        // The repacker is asked for its format only after an open without error that found at
        // least one frame; otherwise isHEAAC stays false.
        if (error.isEmpty() && file->GetTotalFrames() >= 1) {
            auto* format = dynamic_cast<OxAACFrameSizeInfo*>(file->GetFrameRepacker()->GetFramesSizeInfo().get());
            isHEAAC = format && format->IsHEAAC();
        }
        return file;
    }
    error = QCoreApplication::translate("OxFileTypeFactory", "Internal error: unsupported file extension");
    return OxAudioFilePtr();
}

// Null when there is no format or it is not an AAC one.
OxMPEG4AudioConfig* GetAACType_Factory(OxFrameSizeInfoPtr format)
{
    auto* aac = dynamic_cast<OxAACFrameSizeInfo*>(format.get());
    return aac ? aac->GetAACType() : nullptr;
}

OxFrameSizeInfoPtr OxFrameSizeInfo_Factory(qint16 formatType, qint16 sampleRateCode, qint16 channelModeCode,
                                           OxMPEG4AudioConfig& config)
{
    // Types 0 to 9 are the MP3 range, of which 0 to 2 are accepted, and config is ignored there.
    // Type 1 with rate code 2 and mode 3 gives an MP3 format, while type 5 gives none. From 10
    // upwards only config counts and the two codes are ignored; a negative type falls through to
    // the empty result.
    if (formatType >= 0 && formatType <= 9) {
        // Codes come from project and clipboard texts: ones no MP3 stream
        // can have give no format rather than one the engine cannot size.
        if (formatType > 2 || sampleRateCode < 0 || sampleRateCode > 2 || channelModeCode < 0 || channelModeCode > 3)
            return OxFrameSizeInfoPtr();
        return OxFrameSizeInfoPtr(new OxMP3FrameSizeInfo(formatType, sampleRateCode, channelModeCode));
    }
    if (formatType >= 10) {
        // Likewise a configuration the AAC writers and the status line
        // cannot work with (they need a rate, a frame length and silent
        // frames of 1 or 2 channels) gives no format.
        if (config.sample_rate <= 0 || config.frame_length <= 0 || config.channels < 1 || config.channels > 2)
            return OxFrameSizeInfoPtr();
        return OxFrameSizeInfoPtr(new OxAACFrameSizeInfo(config));
    }
    return OxFrameSizeInfoPtr();
}

// Makes a file object of silence in the family of the format. No format is an ordinary case with
// an empty result; a format of neither family fails the assertion.
OxAudioFilePtr OxSetTotalSilentFrames_Factory(OxFrameSizeInfoPtr format, qint64 count)
{
    if (!format)
        return OxAudioFilePtr();
    if (!OX_ASSERT(isMP3(format.get()) || isAAC(format.get())))
        return OxAudioFilePtr();
    // The cast gives both branches of the conditional a common type; two unrelated derived
    // pointers would not compile.
    OxAudioFilePtr file(isMP3(format.get()) ? static_cast<OxAudioFile*>(new OxMP3AudioFile) : new OxAACAudioFile);
    file->SetTotalSilentFrames(format, count);
    return file;
}

// A missing view or one of neither family gives an empty list without an assertion, so the caller
// has to check the result.
OxRepackInfoPtrListPtr OxRepackInfoPtrListPtr_Factory(OxAudioFragmentListPtr view)
{
    if (view && isMP3(view.get()))
        return newMP3List();
    if (view && isAAC(view.get()))
        return newAACList();
    return OxRepackInfoPtrListPtr();
}

// Here the existing list makes the new one through NewList(); the other overloads construct it
// from the family alone.
OxRepackInfoPtrListPtr OxRepackInfoPtrListPtr_Factory(OxRepackInfoPtrList* list)
{
    if (!OX_ASSERT(isMP3(list) || isAAC(list)))
        return OxRepackInfoPtrListPtr();
    return list->NewList();
}

// The result of the assertion is not used: where it lets the program go on, anything that is not
// an MP3 fragment, an empty pointer included, gets an AAC list.
OxRepackInfoPtrListPtr OxRepackInfoPtrListPtr_Factory(OxRepackInfoPtr fragment)
{
    if (isMP3(fragment.get()))
        return newMP3List();
    OX_ASSERT(isAAC(fragment.get()));
    return newAACList();
}

// Unlike the list overload for a fragment, an empty fragment gives no view and no failed
// assertion.
OxAudioFragmentListPtr OxAudioFragmentList_Factory(OxRepackInfoPtr fragment)
{
    if (!fragment)
        return OxAudioFragmentListPtr();
    if (isMP3(fragment.get()))
        return newMP3View();
    OX_ASSERT(isAAC(fragment.get()));
    return newAACView();
}

// Takes the names that OxAudioType_Factory returns. "aac" and "m4a" lead to the same view class,
// and an empty name counts as MP3. The comparison is case-sensitive, so "MP3" gives an empty
// result.
OxAudioFragmentListPtr OxAudioFragmentList_Factory(const QString& audioType)
{
    if (audioType.isEmpty() || audioType == "mp3")
        return newMP3View();
    if (audioType == "aac" || audioType == "m4a")
        return newAACView();
    return OxAudioFragmentListPtr();
}

// A null list counts as foreign here: it fails the assertion and, where the program goes on, gets
// an AAC view.
OxAudioFragmentListPtr OxAudioFragmentList_Factory(OxRepackInfoPtrList* list)
{
    if (isMP3(list))
        return newMP3View();
    OX_ASSERT(isAAC(list));
    return newAACView();
}

OxFrameListIteratorPtr OxFrameListIterator_Factory(OxRepackInfoPtrListPtr list)
{
    if (isMP3(list.get()))
        return OxFrameListIteratorPtr(new OxMP3FrameListIterator(list, false));
    if (!OX_ASSERT(isAAC(list.get())))
        return OxFrameListIteratorPtr();
    return OxFrameListIteratorPtr(new OxAACFrameListIterator(list, false));
}

// For AAC the whole list may be walked: one fragment with SBR or PS among many plain ones is
// enough for "m4a", and a list without fragments is "aac".
QString OxAudioType_Factory(OxRepackInfoPtrListPtr list)
{
    if (isMP3(list.get()))
        return "mp3";
    if (!OX_ASSERT(isAAC(list.get())))
        return QString();
    // Any fragment with SBR or PS, silence included, makes the document HE-AAC.
    for (const OxRepackInfoPtr& fragment : *list->GetStdList()) {
        // A fragment whose format is not an AAC one is passed over and does not affect the answer.
        auto* format = dynamic_cast<OxAACFrameSizeInfo*>(fragment->GetFramesSizeInfo().get());
        if (format && format->HasSbrOrPs())
            return "m4a";
    }
    return "aac";
}

// Hands path and beforeCommit unchanged to the family's writer and returns its text. A list of
// neither family, or none at all, gets an error text and nothing is written.
QString OxWriteHeaderAndFrames_Factory(OxRepackInfoPtrListPtr list, const QString& path,
                                       const OxSaveFile::BeforeCommit& beforeCommit)
{
    if (isMP3(list.get()))
        return WriteMP3HeaderAndFrames(list, path, beforeCommit);
    if (!OX_ASSERT(isAAC(list.get())))
        return QCoreApplication::translate("OxFileTypeFactory", "Internal error: Invalid or empty project file list.");
    return OxAACRepackInfoPtrList::WriteAACHeaderAndFrames(list, path, beforeCommit);
}

// The text is empty without a view or for one of neither family; no assertion is involved, so it
// can be asked before a document has a view.
QString OxGetFileStatusMessage_Factory(OxAudioFragmentListPtr view)
{
    if (view && isMP3(view.get()))
        return GetMP3FileStatusMessage(view);
    if (view && isAAC(view.get()))
        return OxAACRepackInfoPtrList::GetAACFileStatusMessage(view);
    return QString();
}

// The list itself creates the device that suits its family. The result is a raw pointer and is
// null after a failed assertion, so it has to be checked before use.
OxAudioListFileIO* OxAudioListFileIO_Factory(OxRepackInfoPtrListPtr list)
{
    if (!OX_ASSERT(isMP3(list.get()) || isAAC(list.get())))
        return nullptr;
    return list->NewStreamDevice();
}

// The family check only guards the call; the sizing is done by the list, which also gets the trial
// flag. A 0 may therefore also mean that the list was of neither family.
int CalcNewFrameSizes_Factory(OxRepackInfoPtrListPtr list, bool trial)
{
    if (!OX_ASSERT(isMP3(list.get()) || isAAC(list.get())))
        return 0;
    return list->SizeOutputFrames(trial);
}

// The same run with trial off, for callers that do not need the result; a 0 from a foreign list is
// dropped as well.
void CalcNewFrameSizes2_Factory(OxRepackInfoPtrListPtr list)
{
    CalcNewFrameSizes_Factory(list, false);
}
