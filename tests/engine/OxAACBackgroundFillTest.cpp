// An AAC source is usable as soon as its frames are known; the full level of
// each stereo frame is read on worker threads afterwards. Whatever reads
// levels or writes frames must see the complete records: a document edited
// and written at once after opening gives the same bytes (exports in both
// containers, the stream that playback and conversion read, the frames
// clipboard, the project text) as one whose fill was left to finish.
#include "OxAACFrameRepacker.h"
#include "OxAacTestTools.h"
#include "OxArchive.h"
#include "OxAudioFile.h"
#include "OxFileTypeFactory.h"
#include "OxLibavLoad.h"
#include "OxProjectFile.h"
#include "OxRepackInfo.h"
#include "OxRepackInfoPtrList.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>
#include <sstream>

namespace {

using T = OxAacTestTools;
using Outputs = std::map<std::string, QByteArray>;

const char* const kMedia[] = {
    "aac/lc_stereo_44100_128.aac", "aac/lc_stereo_44100_64.m4a", "aac/lc_stereo_48000_192.m4a",
    "aac/lc_stereo_32000_96.aac", "aac/lc_stereo_96000_256.aac", "aac/lc_stereo_64000_160.m4a",
    "aac/lc_stereo_16000_32.aac", "aac/lc_stereo_22050_24.m4a", "aac/lc_mono_22050_48.aac",
    "aac/lc_mono_24000_40.m4a", "aac/lc_mono_11025_16.aac", "aac/lc_mono_8000_16.m4a",
    "aac/long_stereo_44100.aac", "aac/cover.m4a", "aac/chapters.m4a", "aac/id3.aac",
    "damaged/adts_header_damaged.aac", "damaged/adts_zero_length.aac", "damaged/adts_rate_change.aac",
    "damaged/adts_channel_change.aac", "damaged/m4a_sample_damaged.m4a",
};

QByteArray hashOf(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

QByteArray fileHash(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? hashOf(file.readAll()) : QByteArray("missing");
}

OxRepackInfoPtr range(OxAudioFilePtr file, qint64 start, qint64 count)
{
    return file->GetAudioFragment(start, count, OxFragmentNormal);
}

OxRepackInfoPtrListPtr listOf(const std::vector<OxRepackInfoPtr>& fragments)
{
    OxRepackInfoPtrListPtr list = OxRepackInfoPtrListPtr_Factory(fragments.front());
    for (const OxRepackInfoPtr& f : fragments)
        list->Append(f);
    return list;
}

// The raw frames a player or converter reads from the list.
QByteArray streamed(OxRepackInfoPtrListPtr list)
{
    QIODevice* stream = OxRepackInfoPtrList::fopen("rb", list, 0);
    QByteArray bytes;
    std::vector<char> buffer(1 << 16);
    while (stream && !OxRepackInfoPtrList::oxfeof(stream)) {
        const qint64 n = OxRepackInfoPtrList::fread(buffer.data(), 1, qint64(buffer.size()), stream);
        if (n > 0)
            bytes.append(buffer.data(), int(n));
    }
    OxRepackInfoPtrList::fclose(stream);
    return hashOf(bytes);
}

QByteArray projectText(OxRepackInfoPtrListPtr list)
{
    OxProjectFile::Contents contents;
    contents.audioType = OxAudioType_Factory(list);
    contents.editList = list;
    std::ostringstream text;
    OxProjectFile::Write(text, contents);
    return hashOf(QByteArray::fromStdString(text.str()));
}

// Everything that depends on the levels, for one source: its records and
// what whole, cut, joined, louder, quieter and silenced lists give. With
// waitFirst the fill is left to finish before anything reads.
Outputs outputsOf(const QString& path, bool waitFirst)
{
    Outputs out;
    bool heaac = false;
    QString notice;
    OxAudioFilePtr file = OxOpenAudioFile_Factory(path, heaac, notice);
    if (!file || file->GetTotalFrames() <= 0) {
        ADD_FAILURE() << path.toStdString() << ": " << notice.toStdString();
        return out;
    }
    auto* table = dynamic_cast<OxAACFrameRepacker*>(file->GetFrameRepacker().get());
    if (waitFirst)
        table->GetGainFrameInfo();
    const qint64 n = file->GetTotalFrames();
    const qint64 third = n / 3;

    OxRepackInfoPtrListPtr gains = listOf({range(file, 0, -1)});
    OxRepackInfoPtr whole = gains->GetStdList()->front();
    for (qint64 i = n / 4; i < n / 2; ++i)
        whole->SetGainChange(i, 3);
    for (qint64 i = n / 2; i < 3 * n / 4; ++i)
        whole->SetGainChange(i, -5);
    for (qint64 i = 10; i < std::min<qint64>(30, n); ++i)
        whole->SetMakeSilent(i, true);

    QByteArray levels;
    for (qint64 i = 0; i < n; ++i)
        levels += QByteArray::number(whole->GetPowerLevel(i)) + ',';
    out["levels"] = hashOf(levels);

    const std::map<std::string, OxRepackInfoPtrListPtr> lists = {
        {"whole", listOf({range(file, 0, -1)})},
        {"cut", listOf({range(file, 0, third), range(file, 2 * third, n - 2 * third)})},
        {"join", listOf({range(file, n / 2, n - n / 2), range(file, 0, n / 2)})},
        {"gains", gains},
        {"silence", listOf({range(file, 0, third), file->GetSilentFragment(20), range(file, third, n - third)})},
    };
    QTemporaryDir dir;
    for (const auto& [name, list] : lists) {
        for (const char* suffix : {".aac", ".m4a"}) {
            const QString target = dir.filePath(QString::fromStdString(name) + suffix);
            const QString error = OxWriteHeaderAndFrames_Factory(list, target);
            out[name + suffix] = error.isEmpty() ? fileHash(target) : error.toUtf8();
        }
    }
    out["stream"] = streamed(gains);
    out["clipboard"] = hashOf(OxArchive::CopyFragments(gains.get(), 0, n).toUtf8());
    out["project"] = projectText(gains);
    return out;
}

std::string mediumName(const testing::TestParamInfo<const char*>& info)
{
    std::string name = info.param;
    std::replace_if(name.begin(), name.end(), [](char c) { return !isalnum(c); }, '_');
    return name;
}

class BackgroundFillTest : public testing::TestWithParam<const char*>
{
};

TEST_P(BackgroundFillTest, EditedAtOnceGivesTheBytesOfAFinishedFill)
{
    const QString path = QString(FRAMELACE_FIXTURES) + "/" + GetParam();
    const Outputs atOnce = outputsOf(path, false);
    const Outputs finished = outputsOf(path, true);
    ASSERT_FALSE(atOnce.empty());
    EXPECT_EQ(atOnce, finished);
    if (const char* dump = getenv("FRAMELACE_AAC_DUMP")) {
        QFile file(dump);
        file.open(QIODevice::Append);
        for (const auto& [name, hash] : atOnce)
            file.write(QByteArray(GetParam()) + ' ' + QByteArray::fromStdString(name) + ' ' + hash + '\n');
    }
}

INSTANTIATE_TEST_SUITE_P(Media, BackgroundFillTest, ::testing::ValuesIn(kMedia), mediumName);

TEST(BackgroundFillLifetime, SourcesClosedWhileTheirFillRuns)
{
    const QString path = QString(FRAMELACE_FIXTURES) + "/aac/long_stereo_44100.aac";
    for (int i = 0; i < 4; ++i) {
        bool heaac = false;
        QString notice;
        OxAudioFilePtr file = OxOpenAudioFile_Factory(path, heaac, notice);
        ASSERT_TRUE(file && file->GetTotalFrames() > 0);
        // A fragment keeps the table, and with it the fill, after the file goes.
        OxRepackInfoPtr fragment = i % 2 ? range(file, 0, -1) : OxRepackInfoPtr();
        file.reset();
        if (fragment)
            EXPECT_GT(fragment->GetPowerLevel(fragment->GetNumFrames() - 1), 0);
    }
}

// The quick scan goes through the library's own entry point; a library
// without it scans with find_aac_gains_offsets2, complete at once. Either
// way the document gives the bytes it gives with the library itself.
TEST(BackgroundFillLibraries, QuickScanOnlyWhereTheLibraryHasIt)
{
    const QString path = QString(FRAMELACE_FIXTURES) + "/aac/lc_stereo_44100_128.aac";
    const Outputs direct = outputsOf(path, false);
    ASSERT_FALSE(direct.empty());
    const struct {
        const char* library;
        int quickScans;
        int completeScans;
    } cases[] = {
        {FRAMELACE_FORWARDING_LIBRARY, 1, 0},
        {FRAMELACE_FORWARDING_LIBRARY_WITHOUT_QUICK_SCAN, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library);
        OxLibavLoad loader{QString(c.library)};
        ASSERT_TRUE(loader.IsAvailable());
        const auto scans = reinterpret_cast<int (*)(int)>(loader.resolve("forwarded_scans"));
        ASSERT_TRUE(scans);
        OxLibavLoad* const library = gp_OxLibavLoad;
        gp_OxLibavLoad = &loader;
        const Outputs forwarded = outputsOf(path, false);
        gp_OxLibavLoad = library;
        EXPECT_EQ(scans(1), c.quickScans);
        EXPECT_EQ(scans(0), c.completeScans);
        EXPECT_EQ(forwarded, direct);
    }
}

// A library of an earlier generation (no quick scan, no damaged places,
// records laid out as its own header declared them) gives the program the
// frame table the library itself gives: every frame's size and level, and
// what the records tell the user. Damaged places go unnamed without their
// entry; the rest of the notice stays.
struct Table {
    std::vector<std::pair<int, int>> frames; // size, gain
    QString notice;
};

Table tableOf(const QString& path, OxLibavLoad* library)
{
    OxLibavLoad* const previous = gp_OxLibavLoad;
    gp_OxLibavLoad = library;
    Table table;
    bool heaac = false;
    OxAudioFilePtr file = OxOpenAudioFile_Factory(path, heaac, table.notice);
    gp_OxLibavLoad = previous;
    if (!file || file->GetTotalFrames() <= 0) {
        ADD_FAILURE() << path.toStdString() << ": " << table.notice.toStdString();
        return table;
    }
    const OxAACGainFrameInfo* info = dynamic_cast<OxAACFrameRepacker&>(*file->GetFrameRepacker()).GetGainFrameInfo();
    for (qint64 i = 0; i < file->GetTotalFrames(); ++i)
        table.frames.emplace_back(info[i].size, info[i].gain);
    return table;
}

class EarlierLibraryTest : public testing::TestWithParam<const char*>
{
};

TEST_P(EarlierLibraryTest, GivesTheTableOfTheLibraryItself)
{
    const QString path = QString(FRAMELACE_FIXTURES) + "/" + GetParam();
    OxLibavLoad earlier{QString(FRAMELACE_FORWARDING_LIBRARY_WITHOUT_QUICK_SCAN)};
    ASSERT_TRUE(earlier.IsAvailable());
    const Table expected = tableOf(path, gp_OxLibavLoad);
    const Table got = tableOf(path, &earlier);
    ASSERT_FALSE(expected.frames.empty());
    ASSERT_EQ(got.frames.size(), expected.frames.size());
    for (size_t i = 0; i < expected.frames.size(); ++i)
        ASSERT_EQ(got.frames[i], expected.frames[i]) << "frame " << i;
    QString notice = expected.notice;
    notice.remove(QRegularExpression(" ?Parts of the file could not be read: .*?(skipped|more)\\."));
    EXPECT_EQ(got.notice.toStdString(), notice.trimmed().toStdString());
}

INSTANTIATE_TEST_SUITE_P(Media, EarlierLibraryTest, ::testing::ValuesIn(kMedia), mediumName);

} // namespace
