/*
 * Writes a project as archive text and reads it back. Write stores a marker, the version, the view
 * and selection positions, the project path, the edit-list body and the tag records; readText
 * takes them in the same order, so the two must change together. Read chooses whether readText
 * sees the bytes as written or with converted line breaks, and may try both. Failures while
 * reading come back as an outcome with a message, whereas Write throws when there is no edit list.
 */
#include "OxProjectFile.h"

#include "OxAssert.h"
#include "OxAudioFragmentList.h"
#include "OxFileTypeFactory.h"
#include "OxGlobals.h"
#include "OxProjectIArchive.h"
#include "OxTagRecordArchive.h"
#include "OxTextOArchive.h"

#include <QCoreApplication>

#include <boost/archive/archive_exception.hpp>
#include <boost/iostreams/device/array.hpp>
#include <boost/iostreams/device/back_inserter.hpp>
#include <boost/iostreams/filter/newline.hpp>
#include <boost/iostreams/filtering_stream.hpp>

#include <sstream>
#include <stdexcept>

namespace {

const int kVersion = 2;

QString tr(const char* text)
{
    return QCoreApplication::translate("OxProjectFile", text);
}

bool knownAudioType(const QString& type)
{
    return type == QLatin1String("mp3") || type == QLatin1String("aac") || type == QLatin1String("m4a");
}

// The bytes with CR LF and lone CR turned into LF.
std::string convertedLineBreaks(const std::string& bytes)
{
    std::string converted;
    boost::iostreams::filtering_istream in;
    // The filter must be pushed before the source, because pushing a device completes the chain.
    in.push(boost::iostreams::newline_filter(boost::iostreams::newline::posix));
    in.push(boost::iostreams::array_source(bytes.data(), bytes.size()));
    converted.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return converted;
}

OxProjectFile::Result notRecognized(OxProjectFile::Result& result)
{
    result.outcome = OxProjectFile::NotRecognized;
    result.error = OxProjectFile::NotRecognizedText();
    return result;
}

OxProjectFile::Result readText(const std::string& text, const OxProjectFile::Pass& pass,
                               OxRepackInfoPtrListPtr& output)
{
    OxProjectFile::Result result;
    OxProjectFile::Contents& contents = result.contents;
    std::istringstream is(text);
    try {
        OxProjectIArchive ar(is);
        const std::string marker = ar.LoadCountedBytes();
        if (marker == Framelace_proj_check_ver_string) {
            int version = 0;
            ar >> version;
            // Versions below 2 are refused here; the older projects that are read carry a
            // different marker and no version number.
            if (version < kVersion)
                return notRecognized(result);
            // Later versions are read as this one.
            contents.audioType = QString::fromStdString(ar.LoadCountedBytes());
            if (!knownAudioType(contents.audioType))
                return notRecognized(result);
            long long scroll = 0;
            long long start = 0;
            long long end = 0;
            ar >> scroll >> start >> end;
            contents.scrollFrame = scroll;
            contents.selectionStart = start;
            // These markers name the audio type themselves and are followed directly by the
            // project path, so the scroll and selection fields keep their initial values.
            contents.selectionEnd = end;
        } else if (marker == Framelace_proj_check_mp3_string || marker == Framelace_proj_check_aac_string) {
            contents.audioType = marker == Framelace_proj_check_mp3_string ? QStringLiteral("mp3") : QStringLiteral("aac");
        } else {
            return notRecognized(result);
        }
        ar >> contents.projectPath;

        OxRepackInfoPtrListPtr comparison;
        // The stored project path and the present one are both passed, so that files moved along
        // with the project can be found. The rebuilt fragments gather in contents.editList.
        const QString errors =
            OxArchive::PasteFragments(pass.pass, pass.stack, output, contents.projectPath, pass.path,
                                      contents.editList, comparison, pass.previous, ar, result.pathsChanged,
                                      pass.parent);
        // A refused fragment leaves the archive in the middle of the body, so the tags behind it
        // cannot be read.
        if (!errors.isEmpty()) {
            result.outcome = OxProjectFile::FragmentsRefused;
            result.error = errors;
            return result;
        }

        // A body without fragments builds no list: an empty one of the type.
        if (!contents.editList)
            contents.editList = OxAudioFragmentList_Factory(contents.audioType)->GetRepackInfoPtrList();

        // The count only bounds the loop and reserves no memory; zero or a negative number reads
        // no tracks.
        int count = 0;
        ar >> count;
        for (int i = 0; i < count; ++i)
            contents.tracks.push_back(ar.LoadRecord());
        contents.fileTags = ar.LoadRecord();
    } catch (const boost::archive::archive_exception& e) {
        result.outcome = OxProjectFile::Damaged;
        result.error = OxProjectFile::LoadFailureText(e.code == boost::archive::archive_exception::unsupported_version
                                                          ? tr("Archive created with a later version")
                                                          : QString::fromLocal8Bit(e.what()));
    } catch (const std::exception& e) {
        result.outcome = OxProjectFile::Damaged;
        result.error = OxProjectFile::LoadFailureText(QString::fromLocal8Bit(e.what()));
    }
    return result;
}

} // namespace

void OxProjectFile::Write(std::ostream& os, const Contents& contents)
{
    // The assertion's result is tested too, so execution never reaches the archive with a null
    // list.
    if (!OX_ASSERT(contents.editList))
        throw std::invalid_argument("no edit list to save");
    OxTextOArchive ar(os);
    const std::string marker = Framelace_proj_check_ver_string;
    const int version = kVersion;
    const std::string audioType = contents.audioType.toStdString();
    const long long scroll = contents.scrollFrame;
    const long long start = contents.selectionStart;
    const long long end = contents.selectionEnd;
    ar << marker << version << audioType << scroll << start << end << contents.projectPath;
    OxArchive::CopyFragments(contents.editList, ar);
    const int count = static_cast<int>(contents.tracks.size());
    ar << count;
    for (const OxTagPropertyPtr& track : contents.tracks)
        OxTagRecordArchive::Save(ar, track);
    OxTagRecordArchive::Save(ar, contents.fileTags);
}

OxProjectFile::Result OxProjectFile::Read(const std::string& bytes, const Pass& pass, OxRepackInfoPtrListPtr& output)
{
    if (pass.lineBreaks != LineBreaksConverted) {
        Result asWritten = readText(bytes, pass, output);
        asWritten.lineBreaks = LineBreaksAsWritten;
        // Strings are stored with their byte count. "a", LF, "b" counts 3 but takes 4 bytes once
        // LF has become CR LF, so reading goes astray and ends as Damaged. That is the one outcome
        // worth a second try, and only if there is a CR to convert and the caller has not fixed
        // the mode.
        if (asWritten.outcome != Damaged || pass.lineBreaks == LineBreaksAsWritten
            || bytes.find('\r') == std::string::npos)
            return asWritten;
        Result converted = readText(convertedLineBreaks(bytes), pass, output);
        // The mode is reported with the result; given back in pass.lineBreaks, it leads straight
        // to the same reading without a trial.
        converted.lineBreaks = LineBreaksConverted;
        // Both failed: the text as written tells what is wrong.
        return converted.outcome == Damaged ? asWritten : converted;
    }
    Result converted = readText(convertedLineBreaks(bytes), pass, output);
    converted.lineBreaks = LineBreaksConverted;
    return converted;
}

QString OxProjectFile::LoadFailureText(const QString& reason)
{
    return tr("Unable to load project: %1 - please check for an updated version of this application.").arg(reason);
}

QString OxProjectFile::NotRecognizedText()
{
    return tr("File format is not recognized - please check for an updated version of this application.");
}
