#include "ArchiveTestTools.h"

#include "OxFileTypeFactory.h"
#include "OxFrameRepacker.h"
#include "OxMP3GainChangeInfo.h"
#include "OxMP3GainFrameInfo.h"
#include "OxMP3RepackInfo.h"
#include "OxRepackInfo.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>

namespace {

std::vector<std::vector<std::pair<int, bool>>> changesOf(OxRepackInfoPtrListPtr list)
{
    std::vector<std::vector<std::pair<int, bool>>> out;
    for (const OxRepackInfoPtr& fragment : *list->GetStdList()) {
        out.emplace_back();
        for (qint64 i = 0; i < fragment->GetNumFrames(); ++i)
            out.back().emplace_back(fragment->GetGainChange(i), fragment->GetMakeSilent(i));
    }
    return out;
}

class CompressedRecordsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // A copy of the family's source of its own, so that a test may delete
    // it while it is open.
    OxAudioFilePtr openCopy(const Family& family)
    {
        const QString path = m_dir.filePath(QString("source-") + family.name + family.suffix);
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(family.path, path));
        return openSource(path);
    }

    QByteArray exported(OxRepackInfoPtrListPtr list, const QString& name)
    {
        OxRepackInfoPtrList::CalcNewFrameSizes2(list);
        const QString path = m_dir.filePath(name);
        EXPECT_EQ(OxWriteHeaderAndFrames_Factory(list, path), QString());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    QTemporaryDir m_dir;
};

TEST_F(CompressedRecordsTest, CompressDecompressGivesTheSameChanges)
{
    for (const Family& family : families()) {
        OxRepackInfoPtrListPtr list = editedListOf(openCopy(family));
        const auto before = changesOf(list);
        list->CompressGainChangeInfo();
        // A second compression before any access changes nothing.
        list->CompressGainChangeInfo();
        EXPECT_EQ(changesOf(list), before) << family.name;
    }
}

TEST_F(CompressedRecordsTest, MP3OutputFieldsComeBackAsANewFragmentOverTheRangeHasThem)
{
    OxRepackInfoPtrListPtr list = editedListOf(openCopy(families()[0]));
    // Sizing rewrites the output fields; compression forgets them.
    OxRepackInfoPtrList::CalcNewFrameSizes2(list);
    const OxMP3GainChangeInfo sizedFirst =
        dynamic_cast<OxMP3RepackInfo*>(list->GetStdList()->front().get())->GetMP3GainChangeInfo()[0];
    list->CompressGainChangeInfo();
    for (const OxRepackInfoPtr& fragment : *list->GetStdList()) {
        auto* mp3 = dynamic_cast<OxMP3RepackInfo*>(fragment.get());
        const OxMP3GainChangeInfo* records = mp3->GetMP3GainChangeInfo();
        ASSERT_NE(records, nullptr);
        const OxMP3GainFrameInfo* frames = mp3->GetMP3GainFrameInfo();
        for (qint64 i = 0; frames && i < mp3->m_totalFrames; ++i) {
            const OxMP3GainFrameInfo& f = frames[mp3->m_startFrame - mp3->m_preFrames + i];
            EXPECT_EQ(records[i].bitrateIndex(), f.bitrateIndex());
            EXPECT_EQ(records[i].newMainDataBegin, f.mainDataBegin);
            EXPECT_EQ(records[i].newMainDataSize, f.slotSize);
        }
        EXPECT_EQ(records[mp3->m_totalFrames].flags, 0);
    }
    // The sizing's first frame took no reservoir; the rebuilt one has the
    // source's flags again.
    const OxMP3GainChangeInfo* first =
        dynamic_cast<OxMP3RepackInfo*>(list->GetStdList()->front().get())->GetMP3GainChangeInfo();
    EXPECT_NE(std::memcmp(first, &sizedFirst, sizeof sizedFirst), 0);
}

TEST_F(CompressedRecordsTest, ExportsOfCompressedAndPlainListsAreEqual)
{
    for (const Family& family : families()) {
        OxRepackInfoPtrListPtr plain = editedListOf(openCopy(family));
        OxRepackInfoPtrListPtr compressed = plain->Select(0, -1);
        compressed->CompressGainChangeInfo();
        // Clones of compressed fragments share the compressed text and unpack
        // on their own.
        OxRepackInfoPtrListPtr cloned = compressed->Select(0, -1);
        const QByteArray expected = exported(plain, QString("plain") + family.suffix);
        EXPECT_GT(expected.size(), 1000) << family.name;
        EXPECT_EQ(exported(compressed, QString("compressed") + family.suffix), expected) << family.name;
        EXPECT_EQ(exported(cloned, QString("cloned") + family.suffix), expected) << family.name;
    }
}

TEST_F(CompressedRecordsTest, CopiesOwnTheirRecordsOnceUnpacked)
{
    for (const Family& family : families()) {
        OxRepackInfoPtr fragment = openCopy(family)->GetAudioFragment(20, 30, OxFragmentNormal);
        fragment->SetGainChange(5, -2);
        fragment->CompressGainChangeInfo();
        OxRepackInfoPtr copy = fragment->Clone();
        copy->SetGainChange(5, 6);
        EXPECT_EQ(fragment->GetGainChange(5), -2) << family.name;
        EXPECT_EQ(copy->GetGainChange(5), 6) << family.name;
    }
}

TEST_F(CompressedRecordsTest, TheSourceIsFoundThroughTheFragmentEvenWhenItsFileIsGone)
{
    for (const Family& family : families()) {
        OxAudioFilePtr file = openCopy(family);
        const QString path = file->GetFrameRepacker()->fileName();
        OxRepackInfoPtrListPtr list = editedListOf(file);
        const auto before = changesOf(list);
        list->CompressGainChangeInfo();
        file.reset();
        ASSERT_TRUE(QFile::remove(path)) << family.name;
        EXPECT_EQ(changesOf(list), before) << family.name;
    }
}

} // namespace
