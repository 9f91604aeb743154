/*
 * Answers source lookup and format matching for an AAC edit list, saves such a list and builds the
 * status text. A save starts in WriteAACHeaderAndFrames, which checks the library, the list and
 * the extension, lets writeFrames push the list frame by frame through one library writer, and
 * then commits the result over the target. CopyAACtoM4AFileHeaderAndFrames turns a scanned file
 * into a one-fragment list and takes the same path. Errors travel back as text, an empty string
 * meaning success.
 */
#include "OxAACRepackInfoPtrList.h"

#include "OxAACAudioListFileIO.h"

#include "OxAACAudioFile.h"
#include "OxAACFrameListIterator.h"
#include "OxAACFrameRepacker.h"
#include "OxAACFrameSizeInfo.h"
#include "OxAACRepackInfo.h"
#include "OxAssert.h"
#include "OxAudioFragmentList.h"
#include "OxLibavLoad.h"
#include "OxSaveFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTime>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("OxAACRepackInfoPtrList", text);
}

// Null for a null format or one that is not AAC. The raw pointer holds no share in the format, so
// it is usable only while another owner keeps the format alive.
OxAACFrameSizeInfo* aacFormat(OxFrameSizeInfoPtr format)
{
    return dynamic_cast<OxAACFrameSizeInfo*>(format.get());
}

// Writes every frame of the list through a new writer into path. The writer
// is the save's own: a silent fragment names no source, so the writer, which
// has no input, makes its silent frames without reading any file.
QString writeFrames(OxLibavLoad& library, OxRepackInfoPtrListPtr list, const QByteArray& path)
{
    // The writer keeps a pointer to the configuration: this copy outlives it.
    OxMPEG4AudioConfig config = *aacFormat(list->GetFirstFramesSizeInfo())->GetAACType();
    // Null on the first call makes the library create the writer; later fragments pass the same
    // writer back, so the whole list ends up in one output.
    void* writer = nullptr;
    QString error;
    OxAACFrameListIterator it(list);
    while (error.isEmpty() && it.MoveNext()) {
        // A new fragment has to be announced to the library, with its source handle and frame
        // range, before its first frame is written.
        if (it.NewFileInfo()) {
            auto* fragment = static_cast<OxAACRepackInfo*>(it.GetRepackInfo());
            void* next = library.init_aac_write_next_file_frames(
                writer, fragment->GetAACFrameRepacker()->GetAacHandle(), path.constData(), fragment->m_startFrame,
                fragment->m_numFrames, 0, &config);
            if (!writer)
                writer = next;
            // When the very first fragment fails, writer is still null and the close below is
            // skipped; when a later one fails, the writer made earlier is still closed.
            if (!next) {
                error = tr("Failed to set up the AAC writer.");
                break;
            }
        }
        if (library.aac_write_next_frame(writer, it.GetCurrentGainChange(), it.GetCurrentMakeSilentFlag() ? 1 : 0,
                                         nullptr, 0, nullptr)
            < 0)
            error = tr("failed to write aac frame");
    }
    // Closing writes the trailer; the file is complete only when that worked.
    if (writer && library.close_aac_handle(writer) < 0 && error.isEmpty())
        error = tr("Failed to finish the AAC file.");
    return error;
}

// The library does not say why its output failed. A full disk or a
// file-size limit refuses a write of our own at the file's end too, with
// the system's reason, which is then named as the MP3 writer names it;
// otherwise the library's text stands. The file is discarded either way.
QString withSystemReason(OxSaveFile& file, const QString& error)
{
    // Only a negative result counts as a refusal. If the seek fails, nothing is written and the
    // library's text is returned.
    const QByteArray probe(64 * 1024, '\0');
    OxFile& out = file.file();
    if (out.seek(out.size()) && out.write(probe) < 0)
        return tr("Failed to write the file %1: %2").arg(QDir::toNativeSeparators(file.targetPath()), out.errorString());
    return error;
}

} // namespace

// Builds a new fragment on the frame table that a fragment of the same file already uses, so the
// file need not be scanned again. The range is checked against the whole file, not the part in the
// list: with 1000 file frames, start 900 and count 100 pass, count 101 gives null.
OxRepackInfoPtr OxAACRepackInfoPtrList::FindAudioFileFragment(const QString& path, qint64 start, qint64 count)
{
    for (const OxRepackInfoPtr& fragment : *GetStdList()) {
        if (fragment->GetAudioFilename() != path)
            continue;
        auto* pAACRepackInfo = dynamic_cast<OxAACRepackInfo*>(fragment.get());
        if (!OX_ASSERT(pAACRepackInfo != nullptr))
            return OxRepackInfoPtr();
        OxFrameRepackerPtr table = fragment->GetFrameRepacker();
        const qint64 total = table->GetTotalFileFrames();
        if (start < total && start + count <= total)
            return OxRepackInfoPtr(new OxAACRepackInfo(table, start, count));
        // The first fragment with this path decides; later ones of the same file are not tried.
        return OxRepackInfoPtr();
    }
    return OxRepackInfoPtr();
}

void OxAACRepackInfoPtrList::CompressGainChangeInfo()
{
    for (const OxRepackInfoPtr& fragment : *GetStdList())
        fragment->CompressGainChangeInfo();
}

bool OxAACRepackInfoPtrList::IsCompatibleFragment(OxFrameSizeInfoPtr format)
{
    OxAACFrameSizeInfo* candidate = aacFormat(format);
    if (!candidate)
        return false;
    // With no fragment, or a first format that is not AAC, there is nothing to compare with and
    // the candidate is accepted.
    OxAACFrameSizeInfo* first = GetStdList()->empty() ? nullptr : aacFormat(GetFirstFramesSizeInfo());
    if (!first)
        return true;
    const OxMPEG4AudioConfig& l = *first->GetAACType();
    const OxMPEG4AudioConfig& f = *candidate->GetAACType();
    if (l.object_type != f.object_type || l.sampling_index != f.sampling_index || l.sample_rate != f.sample_rate
        || l.chan_config != f.chan_config)
        return false;
    // SBR announced by one side only: the other must not say it has none.
    if (l.ext_object_type != f.ext_object_type && (l.ext_object_type == 5 || f.ext_object_type == 5)
        && ((l.ext_object_type == 5 && f.sbr == 0) || (f.ext_object_type == 5 && l.sbr == 0)))
        return false;
    // -1: not known, which agrees with anything.
    if (l.sbr != f.sbr && l.sbr != -1 && f.sbr != -1)
        return false;
    // Same rule as for SBR: a list with ps 1 accepts a candidate with 1 or -1, but not one with 0.
    if (l.ps != f.ps && l.ps != -1 && f.ps != -1)
        return false;
    // These fields have no value for "not known" and must be equal. ext_object_type is left out on
    // purpose of the rule above: 2 against 0 passes, since neither side is 5.
    return l.ext_sampling_index == f.ext_sampling_index && l.ext_sample_rate == f.ext_sample_rate
        && l.ext_chan_config == f.ext_chan_config && l.channels == f.channels;
}

OxRepackInfoPtrListPtr OxAACRepackInfoPtrList::NewList()
{
    return OxRepackInfoPtrListPtr(new OxAACRepackInfoPtrList);
}

// The list keeps no pointer to the new device, so its lifetime is up to the caller.
OxAudioListFileIO* OxAACRepackInfoPtrList::NewStreamDevice()
{
    return new OxAACAudioListFileIO;
}

int OxAACRepackInfoPtrList::SizeOutputFrames(bool)
{
    return 0;
}

// The checks that need no file come first, so a refusal for a missing library, an empty list or a
// wrong extension happens before the target is opened.
QString OxAACRepackInfoPtrList::WriteAACHeaderAndFrames(OxRepackInfoPtrListPtr list, const QString& path,
                                                        const OxSaveFile::BeforeCommit& beforeCommit)
{
    OxLibavLoad* library = OxAvailableLibav();
    if (!library)
        return tr("The AAC library is not available.");
    if (list->GetTotalFrames() == 0)
        return tr("There is no audio to write.");
    // The extension chooses the container; any other would get bytes no
    // program reads.
    const QString suffix = QFileInfo(path).suffix().toLower();
    // The suffix is in lower case by now, so ".M4A" passes, and it is the part after the last dot:
    // "song.mp4.aac" counts as aac.
    if (!QStringList{"aac", "m4a", "m4b", "m4r", "mp4"}.contains(suffix))
        return tr("AAC audio can only be saved as an .aac, .m4a, .m4b, .m4r or .mp4 file.");

    // The target stays locked from here until the finished file replaces it.
    OxSaveFile file;
    if (!file.open(path))
        return file.errorString();
    // The library takes a path as bytes, so the name of the save's own file, not the target path,
    // is passed in the system's file name encoding.
    QString error = writeFrames(*library, list, QFile::encodeName(file.file().fileName()));
    // The library fails on a source written over since its scan.
    const QString changed = error.isEmpty() ? QString() : list->ChangedSource();
    // A changed source explains a failed write better than the library's text, so it is reported
    // first.
    if (!changed.isEmpty())
        return OxSaveFile::SourceChangedError(changed);
    if (!error.isEmpty())
        return withSystemReason(file, error);
    // The check holds list by reference. That works because file is a local and is gone before the
    // parameter is.
    file.setSourceCheck([&list] { return list->ChangedSource(); });
    // error is still empty here, so a successful commit returns the empty string.
    if (!file.commit(beforeCommit))
        error = file.errorString();
    return error;
}

QString OxAACRepackInfoPtrList::CopyAACtoM4AFileHeaderAndFrames(const QString& source, const QString& destination,
                                                                const OxSaveFile::BeforeCommit& beforeCommit)
{
    OxAACAudioFile file;
    const QString scanError = file.OpenFile(source);
    // Both texts go into one arg call, so a "%2" inside the source path is not mistaken for the
    // second marker.
    if (!scanError.isEmpty())
        return tr("Failed to open source AAC file: %1, Error: %2").arg(source, scanError);
    OxRepackInfoPtrListPtr list(new OxAACRepackInfoPtrList);
    list->Append(file.GetAudioFragment(0, -1, OxFragmentNormal));
    // file stays in scope until the save has returned, so the source remains open while its frames
    // are read.
    return WriteAACHeaderAndFrames(list, destination, beforeCommit);
}

// Adds up frames and bytes over the fragments for an average bit rate, then words the first
// fragment's configuration and the view's play time. Null lists and lists without an AAC format
// give an empty string.
QString OxAACRepackInfoPtrList::GetAACFileStatusMessage(OxAudioFragmentListPtr view)
{
    OxRepackInfoPtrListPtr list = view->GetRepackInfoPtrList();
    if (!list)
        return QString();

    OxAACFrameSizeInfo* format = nullptr;
    qint64 frames = 0;
    qint64 bytes = 0;
    for (const OxRepackInfoPtr& fragment : *list->GetStdList()) {
        // The first fragment of another kind ends the count, so the totals cover only the AAC
        // fragments before it.
        auto* aac = dynamic_cast<OxAACRepackInfo*>(fragment.get());
        if (!aac)
            break;
        if (!format)
            format = aac->GetAACFramesSizeInfo();
        frames += aac->m_numFrames;
        const OxAACFrameRepacker* source = aac->GetAACFrameRepacker();
        // A source with a size table adds the stored size of each frame in the fragment's range;
        // without a table the frames are taken as silent.
        if (const OxAACGainFrameInfo* table = source ? source->GetSizeFrameInfo() : nullptr) {
            for (qint64 i = 0; i < aac->m_numFrames; ++i)
                bytes += table[aac->m_startFrame + i].size;
        } else if (format) {
            // Silent frames as the library writes them.
            const bool sbr = format->GetAACType()->sbr == 1;
            // For example, 100 silent stereo frames without SBR add 100 * 10 = 1000 bytes.
            const int perFrame = format->GetAACType()->channels == 1 ? (sbr ? 13 : 4) : (sbr ? 20 : 10);
            bytes += aac->m_numFrames * perFrame;
        }
    }
    if (!format)
        return QString();
    const OxMPEG4AudioConfig& c = *format->GetAACType();

    QString text;
    switch (c.object_type) {
    case 0: text += "AAC "; break;
    case 1: text += "AAC Main "; break;
    // Type 2 is shown as HE-AAC only when SBR is known to be present; an sbr of -1 still reads as
    // AAC LC.
    case 2: text += c.sbr == 1 ? (c.ps == 1 ? "HE-AAC v2 " : "HE-AAC v1 ") : "AAC LC "; break;
    case 4: text += "AAC LTP "; break;
    case 5: text += c.ps == 1 ? "HE-AAC v2 " : "HE-AAC v1 "; break;
    case 36: text += "AAC ALS "; break;
    default: text += tr("MPEG (unsupported) "); break;
    }

    // With SBR the output rate and the samples in a frame grow together: 1024 samples at 22050 Hz
    // become 2048 at 44100 Hz, which last equally long.
    const bool extended = c.ext_sample_rate > c.sample_rate;
    const double rate = extended ? c.ext_sample_rate : c.sample_rate;
    const double samplesPerFrame = c.frame_length * (extended ? 2 : 1);
    // Bits per frame divided by seconds per frame, cut to whole kbps. An average of 371 bytes at
    // 1024 samples and 44100 Hz is 2968 bits in about 0.0232 s, so 127.
    const qint64 kbps = static_cast<qint64>((bytes * 8.0 / frames) / (samplesPerFrame / rate) / 1000.0);
    text += QString("- %1 kbps ").arg(kbps);
    text += QString("- %1 Hz - ").arg(c.ext_sample_rate > 0 ? c.ext_sample_rate : c.sample_rate);
    // Parametric stereo counts as stereo even when the core has one channel. Other channel counts
    // get no word.
    if (c.ps == 1 || c.channels == 2)
        text += "Stereo - ";
    else if (c.channels == 1)
        text += "Mono - ";

    // The base rate goes with the undoubled frame_length below; the fallback keeps the division
    // away from zero.
    const qint64 sampleRate = c.sample_rate > 0 ? c.sample_rate : 44100;
    // Rounded here to hundredths, because the text below is simply cut. 8850 frames of 1024
    // samples at 44100 Hz give 205496 ms, which becomes 205500 and shows as 0:03:25.50.
    qint64 ms = view->GetTotalNumFrames() * c.frame_length * 1000 / sampleRate;
    const qint64 r = ms % 10;
    ms -= r;
    if (r >= 5)
        ms += 10;
    const qint64 hours = ms / 3600000;
    // QTime holds less than a day, so hours are counted apart and only the rest goes through it.
    // left(8) drops the last digit of the milliseconds.
    const QString rest = QTime(0, 0).addMSecs(static_cast<int>(ms % 3600000)).toString("mm:ss.zzz").left(8);
    text += QString("%1:%2").arg(hours).arg(rest);
    return text;
}
