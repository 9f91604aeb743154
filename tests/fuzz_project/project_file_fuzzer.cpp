// Fuzz entry: arbitrary bytes read as a project file by the project reader,
// in the check pass and, when that succeeds, in the apply pass, as the
// controller runs them. A failed check pass must leave the document's list
// alone; a loaded project must write a text that reads back into the same
// text. Paths in the inputs are relative to the project media.
#include "FuzzMedia.h"
#include "OxLibavLoad.h"
#include "OxProjectFile.h"
#include "OxRepackInfo.h"
#include "OxRepackInfoPtrList.h"


#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Check pass, then apply pass.
OxProjectFile::Result load(const std::string& bytes, OxRepackInfoPtrListPtr document, bool& checked)
{
    OxProjectFile::Pass pass;
    pass.path = QStringLiteral("p.flxproj");
    pass.previous = document;
    OxRepackInfoPtrListPtr output;
    OxProjectFile::Result result = OxProjectFile::Read(bytes, pass, output);
    checked = result.outcome == OxProjectFile::Loaded;
    if (!checked)
        return result;
    pass.pass = OxArchive::OxPasteApply;
    pass.lineBreaks = result.lineBreaks;
    return OxProjectFile::Read(bytes, pass, output);
}

std::string write(const OxProjectFile::Contents& contents)
{
    std::ostringstream text;
    OxProjectFile::Write(text, contents);
    return text.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!gp_OxLibavLoad)
        gp_OxLibavLoad = new OxLibavLoad(FRAMELACE_AAC_LIBRARY);
    const FuzzMediaFolder media(FRAMELACE_FIXTURES "/project");
    static const OxAudioFilePtr source = FuzzMediaSource("talk.mp3");
    // The other media the kept inputs name: without one, an input meant to
    // load would only take the path of a missing file.
    static const OxAudioFilePtr named[] = {FuzzMediaSource("second.mp3"), FuzzMediaSource("song.m4a")};
    OxRepackInfoPtrListPtr document = OxRepackInfoPtrListPtr_Factory(source->GetAudioFragment(0, 1, OxFragmentNormal));
    document->Append(source->GetAudioFragment(3, 20, OxFragmentNormal));
    document->GetStdList()->front()->SetGainChange(2, 3);
    const std::vector<std::pair<int, bool>> documentBefore = FuzzFrameChanges(document);

    bool checked = false;
    const OxProjectFile::Result result =
        load(std::string(reinterpret_cast<const char*>(data), size), document, checked);
    if (document->GetStdList()->size() != 1 || FuzzFrameChanges(document) != documentBefore)
        std::abort();
    if (result.outcome != OxProjectFile::Loaded)
        return 0;

    const std::string first = write(result.contents);
    const OxProjectFile::Result again = load(first, document, checked);
    if (again.outcome != OxProjectFile::Loaded || write(again.contents) != first)
        std::abort();
    return 0;
}
