#include "OxFileTypeFactory.h"

#include "OxAssert.h"
#include "OxMP3AudioFile.h"
#include "OxMP3AudioFragmentList.h"
#include "OxMP3AudioListFileIO.h"
#include "OxMP3Factory.h"
#include "OxMP3FrameListIterator.h"
#include "OxMP3FrameSizeInfo.h"
#include "OxMP3RepackInfo.h"
#include "OxMP3RepackInfoPtrList.h"

#include <QCoreApplication>

namespace {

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

OxAudioFragmentListPtr newMP3View()
{
    return OxAudioFragmentListPtr(new OxMP3AudioFragmentList);
}

OxRepackInfoPtrListPtr newMP3List()
{
    return OxRepackInfoPtrListPtr(new OxMP3RepackInfoPtrList);
}

} // namespace

OxAudioFilePtr OxOpenAudioFile_Factory(const QString& path, bool& isHEAAC, QString& error)
{
    isHEAAC = false;
    if (path.endsWith(".mp3", Qt::CaseInsensitive)) {
        OxAudioFilePtr file(new OxMP3AudioFile);
        error = file->OpenFile(path);
        return file;
    }
    error = QCoreApplication::translate("OxFileTypeFactory", "Internal error: unsupported file extension");
    return OxAudioFilePtr();
}

OxMPEG4AudioConfig* GetAACType_Factory(OxFrameSizeInfoPtr)
{
    return nullptr;
}

OxFrameSizeInfoPtr OxFrameSizeInfo_Factory(qint16 formatType, qint16 sampleRateCode, qint16 channelModeCode,
                                           OxMPEG4AudioConfig&)
{
    if (formatType >= 0 && formatType <= 9) {
        // Codes come from project and clipboard texts: ones no MP3 stream
        // can have give no format rather than one the engine cannot size.
        if (formatType > 2 || sampleRateCode < 0 || sampleRateCode > 2 || channelModeCode < 0 || channelModeCode > 3)
            return OxFrameSizeInfoPtr();
        return OxFrameSizeInfoPtr(new OxMP3FrameSizeInfo(formatType, sampleRateCode, channelModeCode));
    }
    return OxFrameSizeInfoPtr();
}

OxAudioFilePtr OxSetTotalSilentFrames_Factory(OxFrameSizeInfoPtr format, qint64 count)
{
    if (!format)
        return OxAudioFilePtr();
    OX_ASSERT(isMP3(format.get()));
    OxAudioFilePtr file(new OxMP3AudioFile);
    file->SetTotalSilentFrames(format, count);
    return file;
}

OxRepackInfoPtrListPtr OxRepackInfoPtrListPtr_Factory(OxAudioFragmentListPtr view)
{
    if (view && isMP3(view.get()))
        return newMP3List();
    return OxRepackInfoPtrListPtr();
}

OxRepackInfoPtrListPtr OxRepackInfoPtrListPtr_Factory(OxRepackInfoPtrList* list)
{
    OX_ASSERT(isMP3(list));
    return newMP3List();
}

OxRepackInfoPtrListPtr OxRepackInfoPtrListPtr_Factory(OxRepackInfoPtr fragment)
{
    OX_ASSERT(isMP3(fragment.get()));
    return newMP3List();
}

OxAudioFragmentListPtr OxAudioFragmentList_Factory(OxRepackInfoPtr fragment)
{
    if (!fragment)
        return OxAudioFragmentListPtr();
    OX_ASSERT(isMP3(fragment.get()));
    return newMP3View();
}

OxAudioFragmentListPtr OxAudioFragmentList_Factory(const QString& audioType)
{
    if (audioType.isEmpty() || audioType == "mp3")
        return newMP3View();
    return OxAudioFragmentListPtr();
}

OxAudioFragmentListPtr OxAudioFragmentList_Factory(OxRepackInfoPtrList* list)
{
    OX_ASSERT(isMP3(list));
    return newMP3View();
}

OxFrameListIteratorPtr OxFrameListIterator_Factory(OxRepackInfoPtrListPtr list)
{
    OX_ASSERT(isMP3(list.get()));
    return OxFrameListIteratorPtr(new OxMP3FrameListIterator(list, false));
}

QString OxAudioType_Factory(OxRepackInfoPtrListPtr list)
{
    OX_ASSERT(isMP3(list.get()));
    return "mp3";
}

QString OxWriteHeaderAndFrames_Factory(OxRepackInfoPtrListPtr list, const QString& path)
{
    OX_ASSERT(isMP3(list.get()));
    return WriteMP3HeaderAndFrames(list, path);
}

QString OxGetFileStatusMessage_Factory(OxAudioFragmentListPtr view)
{
    if (view && isMP3(view.get()))
        return GetMP3FileStatusMessage(view);
    return QString();
}

OxAudioListFileIO* OxAudioListFileIO_Factory(OxRepackInfoPtrListPtr list)
{
    OX_ASSERT(isMP3(list.get()));
    return new OxMP3AudioListFileIO;
}

int CalcNewFrameSizes_Factory(OxRepackInfoPtrListPtr list, bool trial)
{
    OX_ASSERT(isMP3(list.get()));
    return OxMP3RepackInfoPtrList::CalcNewFrameSizes(list, trial);
}

void CalcNewFrameSizes2_Factory(OxRepackInfoPtrListPtr list)
{
    OX_ASSERT(isMP3(list.get()));
    OxMP3RepackInfoPtrList::CalcNewFrameSizes(list, false);
}
