// Fuzz entry: arbitrary text after an archive header, read as an edit-list
// body by PasteFragments. The first byte picks the pass and whether a
// document list (over long.mp3) and moved project paths are given. Whatever
// the text, the reading must end with error lines or the archive's own
// exception, leave the document list alone, and build only lists that can
// be written, compressed and read back.
#include "FuzzMedia.h"
#include "OxArchive.h"
#include "OxAudioFile.h"
#include "OxFileTypeFactory.h"
#include "OxFrameListIterator.h"
#include "OxRepackInfo.h"
#include "OxRepackInfoPtrList.h"
#include "OxTextIArchive.h"
#include "OxTextOArchive.h"

#include <boost/archive/archive_exception.hpp>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // Paths in the inputs are relative to the generated media.
    const FuzzMediaFolder media(FRAMELACE_FIXTURES "/archive");
    static const OxAudioFilePtr source = FuzzMediaSource("long.mp3");
    const uint8_t mode = data[0];
    const int passes[] = {OxArchive::OxPasteCheck, OxArchive::OxPastePrepare, OxArchive::OxPasteApply,
                          OxArchive::OxPasteCheckApply};
    const int pass = passes[mode & 3];
    const bool withDocument = mode & 4;
    const bool moved = mode & 8;

    OxRepackInfoPtrListPtr document = OxRepackInfoPtrListPtr_Factory(source->GetAudioFragment(0, 1, OxFragmentNormal));
    document->Append(source->GetAudioFragment(5, 20, OxFragmentNormal));
    const std::vector<std::pair<int, bool>> documentBefore = FuzzFrameChanges(document);

    std::istringstream text("22 serialization::archive 17 "
                            + std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    OxRepackInfoPtrListPtr output;
    try {
        OxTextIArchive ar(text);
        OxRepackInfoPtrListPtr building;
        OxRepackInfoPtrListPtr comparison = withDocument ? document : OxRepackInfoPtrListPtr();
        bool pathsChanged = false;
        OxArchive::PasteFragments(OxArchive::OxPastePass(pass), nullptr, output,
                                  moved ? QStringLiteral("/old/Music/Proj/p.flxproj") : QString(),
                                  moved ? QStringLiteral("Proj/p.flxproj") : QString(), building, comparison,
                                  OxRepackInfoPtrListPtr(), ar, pathsChanged, nullptr);
    } catch (const boost::archive::archive_exception&) {
    }
    if (document->GetStdList()->size() != 1 || FuzzFrameChanges(document) != documentBefore)
        std::abort();

    if (output && !output->GetStdList()->empty()) {
        const std::vector<std::pair<int, bool>> built = FuzzFrameChanges(output);
        std::ostringstream written;
        {
            OxTextOArchive ar(written);
            OxArchive::CopyFragments(output, ar);
        }
        output->CompressGainChangeInfo();
        if (FuzzFrameChanges(output) != built)
            std::abort();
    }
    return 0;
}
