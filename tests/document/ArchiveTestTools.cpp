/*
 * Builds the inputs and readings the document tests share. Fixture paths become open sources,
 * sources become edit lists, and lists become archive text, which pasteBody reads back through the
 * program's own reader. The checks in the helpers use EXPECT, so a failed one marks the test as
 * failed but still returns to the caller. ScopedHost is the one part that touches global state:
 * the archive host.
 */
#include "ArchiveTestTools.h"

#include "OxFileTypeFactory.h"
#include "OxFrameListIterator.h"
#include "OxFrameRepacker.h"
#include "OxRepackInfo.h"
#include "OxTextIArchive.h"
#include "OxTextOArchive.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sstream>

QString fixturePath(const char* family, const char* name)
{
    return QString(FRAMELACE_FIXTURES) + "/" + family + "/" + name;
}

QString fixtureFile(const char* family, const char* name)
{
    const QString path = fixturePath(family, name);
    EXPECT_TRUE(QFileInfo(path).isFile()) << "missing fixture " << path.toStdString();
    return path;
}

QByteArray fixtureBytes(const char* family, const char* name)
{
    QFile file(fixtureFile(family, name));
    // A file that cannot be opened yields an empty array, so the one check below covers a failed
    // open as well as an empty file.
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    EXPECT_FALSE(bytes.isEmpty()) << "nothing read from " << file.fileName().toStdString();
    return bytes;
}

OxAudioFilePtr openSource(const QString& path)
{
    bool heAac = false;
    QString error;
    OxAudioFilePtr file = OxOpenAudioFile_Factory(path, heAac, error);
    EXPECT_TRUE(error.isEmpty()) << path.toStdString() << ": " << error.toStdString();
    EXPECT_TRUE(file && file->GetTotalFrames() > 0) << path.toStdString() << ": no frames";
    return file;
}

std::vector<Family> families()
{
    return {{"mp3", fixturePath("archive", "long.mp3"), ".mp3"},
            {"aac", fixturePath("aac", "lc_stereo_44100_128.aac"), ".aac"}};
}

OxRepackInfoPtrListPtr listOf(OxAudioFilePtr file, const std::vector<std::pair<qint64, qint64>>& ranges)
{
    // This one-frame fragment only tells the factory which family the list is for. It does not end
    // up in the list, so empty ranges give an empty list.
    OxRepackInfoPtr first = file->GetAudioFragment(0, 1, OxFragmentNormal);
    OxRepackInfoPtrListPtr list = OxRepackInfoPtrListPtr_Factory(first);
    for (const auto& r : ranges)
        list->GetStdList()->push_back(file->GetAudioFragment(r.first, r.second, OxFragmentNormal));
    return list;
}

OxRepackInfoPtrListPtr silenceOf(OxAudioFilePtr file, qint64 count)
{
    OxAudioFilePtr source = OxSetTotalSilentFrames_Factory(file->GetFrameRepacker()->GetFramesSizeInfo(), 0);
    OxRepackInfoPtrListPtr list = listOf(file, {});
    list->GetStdList()->push_back(source->GetSilentFragment(count));
    return list;
}

OxRepackInfoPtrListPtr editedListOf(OxAudioFilePtr file)
{
    OxRepackInfoPtrListPtr list = listOf(file, {{0, 40}, {100, 60}, {30, 25}});
    auto it = list->GetStdList()->begin();
    // Every third frame gets a gain from -3 to 3: frame 0 gives -3, frame 3 gives 0, frame 6 gives
    // 3 and frame 9 gives -1.
    for (qint64 i = 0; i < 40; i += 3)
        (*it)->SetGainChange(i, qint16(i % 7 - 3));
    ++it;
    // Frame 20 is both silenced and given a gain, and frame 59 is the last of this fragment's 60
    // frames.
    for (qint64 i = 10; i < 30; ++i)
        (*it)->SetMakeSilent(i, true);
    (*it)->SetGainChange(20, 5);
    (*it)->SetGainChange(59, 8);
    // The first fragment holds 40 frames, so position 50 is frame 10 of the second: inside a
    // fragment, just where its silenced frames begin.
    list->Insert(50, silenceOf(file, 12));
    return list;
}

std::string bodyText(OxRepackInfoPtrListPtr list)
{
    std::ostringstream text;
    OxTextOArchive ar(text);
    OxArchive::CopyFragments(list, ar);
    return text.str();
}

std::vector<std::pair<int, bool>> frameChanges(OxRepackInfoPtrListPtr list)
{
    std::vector<std::pair<int, bool>> out;
    OxFrameListIteratorPtr it = OxFrameListIterator_Factory(list);
    while (it->MoveNext())
        out.emplace_back(it->GetCurrentGainChange(), it->GetCurrentMakeSilentFlag());
    return out;
}

PasteResult pasteBody(const std::string& text, PasteArgs args)
{
    std::istringstream in(text);
    OxTextIArchive ar(in);
    PasteResult result;
    // The reader may replace these two pointers, so it works on the result's own copies.
    result.output = args.output;
    result.building = args.building;
    result.errors = OxArchive::PasteFragments(OxArchive::OxPastePass(args.pass), nullptr, result.output,
                                              args.storedProjectPath, args.currentProjectPath, result.building,
                                              args.comparison, args.further, ar, result.pathsChanged, nullptr);
    return result;
}

ScopedHost::ScopedHost(OxArchiveHost* host)
    : m_previous(OxArchive::Host())
{
    // The previous host was saved in the initializer list, before this replaces it. Nested scopes
    // must end in reverse order, and the host must outlive this object.
    OxArchive::SetHost(host);
}

ScopedHost::~ScopedHost()
{
    OxArchive::SetHost(m_previous);
}
