/*
 * Checks that packing a list's gain and silence records loses nothing. Each test edits a private
 * copy of an MP3 and an AAC source, compresses the records and then compares what comes back: the
 * values per frame, the raw record bytes or a whole exported file. Reading a fragment through its
 * accessors is what unpacks it, so the reference values are always taken before the compression.
 */
#include "ArchiveTestTools.h"

#include "OxAACRepackInfo.h"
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

// Keeps one inner vector per fragment, so a frame that moved across a fragment boundary would show
// as a difference, which a flat list of frames would hide.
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

// The fragment's change records as bytes, through its family's accessor.
std::string recordBytes(const OxRepackInfoPtr& fragment)
{
    // MP3 fragments keep one record more than they have frames, hence the + 1, while AAC fragments
    // keep exactly one per frame. The bytes are copied into a string, so they stay comparable
    // after the fragment has been compressed.
    if (auto* mp3 = dynamic_cast<OxMP3RepackInfo*>(fragment.get()))
        return std::string(reinterpret_cast<const char*>(mp3->GetMP3GainChangeInfo()),
                           sizeof(OxMP3GainChangeInfo) * static_cast<size_t>(mp3->m_totalFrames + 1));
    // Whatever is not MP3 is taken as AAC, the only other family that families() supplies.
    auto* aac = dynamic_cast<OxAACRepackInfo*>(fragment.get());
    return std::string(reinterpret_cast<const char*>(aac->GetAACGainChangeInfo()),
                       sizeof(OxAACGainChangeInfo) * static_cast<size_t>(aac->m_numFrames));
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
        // QFile::copy refuses to overwrite, so a copy left by an earlier call in the same test has
        // to go first.
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(family.path, path));
        return openSource(path);
    }

    QByteArray exported(OxRepackInfoPtrListPtr list, const QString& name)
    {
        // The new frame sizes are worked out before the write, and the writer reports success as
        // an empty string.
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
        // This read makes the fragments unpack, so it tests the round trip and not just the
        // packing.
        EXPECT_EQ(changesOf(list), before) << family.name;
    }
}

TEST_F(CompressedRecordsTest, RecordsComeBackByteForByte)
{
    for (const Family& family : families()) {
        OxRepackInfoPtrListPtr list = editedListOf(openCopy(family));
        // Sized records included: they come back as they were.
        OxRepackInfoPtrList::CalcNewFrameSizes2(list);
        std::vector<std::string> before;
        for (const OxRepackInfoPtr& fragment : *list->GetStdList())
            before.push_back(recordBytes(fragment));
        // The reference bytes were copied above, while the records were still plain. Fragments are
        // compared by position, so compression must also keep their order.
        list->CompressGainChangeInfo();
        size_t i = 0;
        for (const OxRepackInfoPtr& fragment : *list->GetStdList())
            EXPECT_EQ(recordBytes(fragment), before[i++]) << family.name;
    }
}

TEST_F(CompressedRecordsTest, ExportsOfCompressedAndPlainListsAreEqual)
{
    for (const Family& family : families()) {
        OxRepackInfoPtrListPtr plain = editedListOf(openCopy(family));
        OxRepackInfoPtrListPtr compressed = plain->Select(0, -1);
        // Only the selected copy is compressed. The clone is taken from it before either is
        // exported, so it starts out from packed records.
        compressed->CompressGainChangeInfo();
        // Clones of compressed fragments share the compressed text and unpack
        // on their own.
        OxRepackInfoPtrListPtr cloned = compressed->Select(0, -1);
        const QByteArray expected = exported(plain, QString("plain") + family.suffix);
        // Guards the two comparisons below: if the exports came out empty, they would be equal and
        // prove nothing.
        EXPECT_GT(expected.size(), 1000) << family.name;
        EXPECT_EQ(exported(compressed, QString("compressed") + family.suffix), expected) << family.name;
        EXPECT_EQ(exported(cloned, QString("cloned") + family.suffix), expected) << family.name;
    }
}

TEST_F(CompressedRecordsTest, CopiesOwnTheirRecordsOnceUnpacked)
{
    for (const Family& family : families()) {
        // The audio file pointer is a temporary that ends with this statement, so from here on the
        // fragment has to keep what it needs of the source itself.
        OxRepackInfoPtr fragment = openCopy(family)->GetAudioFragment(20, 30, OxFragmentNormal);
        fragment->SetGainChange(5, -2);
        fragment->CompressGainChangeInfo();
        OxRepackInfoPtr copy = fragment->Clone();
        // Writing to the clone first forces it to unpack while the original is still packed. The
        // original must then still give -2, and the clone its own 6.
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
        // The path was read above, while the file object was still at hand. With that object
        // released and the file deleted, unpacking can only rely on what the fragments hold.
        file.reset();
        ASSERT_TRUE(QFile::remove(path)) << family.name;
        EXPECT_EQ(changesOf(list), before) << family.name;
    }
}

} // namespace
