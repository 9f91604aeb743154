// Without the AAC helper library (the loader pointed at a folder that does
// not hold it) AAC files fail to open with the AAC family's error and AAC
// output fails with an error text, while MP3 files open and export as usual.
#include "OxAacTestTools.h"
#include "OxAudioFile.h"
#include "OxAudioFragmentList.h"
#include "OxFileTypeFactory.h"
#include "OxFrameRepacker.h"
#include "OxLibavLoad.h"
#include "OxRepackInfoPtrList.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

using T = OxAacTestTools;

// GoogleTest finds this printer by argument-dependent lookup. QString lives in the global
// namespace, so the function stays there too, outside the unnamed namespace below.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// SetUp runs after main has started and before the first test, so the global loader already points
// at the failed load when the tests ask for AAC.
class MissingLibraryEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        gp_OxLibavLoad = new OxLibavLoad(QString(FRAMELACE_TEST_BINARY_DIR) + "/no/such/liboxlibavlib.so");
        ASSERT_FALSE(gp_OxLibavLoad->IsAvailable());
    }
};
// This initializer registers the environment during static initialization; GoogleTest takes
// ownership of the object and deletes it.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new MissingLibraryEnvironment);

OxRepackInfoPtrListPtr silentAacList()
{
    OxMPEG4AudioConfig config = {};
    // Object type 2 is AAC LC, and index 4 stands for 44100 Hz in the MPEG-4 rate table, so
    // sampling_index and sample_rate have to change together.
    config.object_type = 2;
    config.sampling_index = 4;
    config.sample_rate = 44100;
    config.chan_config = 2;
    config.channels = 2;
    config.frame_length = 1024;
    OxRepackInfoPtrListPtr list = OxAudioFragmentList_Factory(QString("aac"))->GetRepackInfoPtrList();
    // Silence serves as the source because AAC files cannot be opened here; the fragment takes all
    // 10 frames of it.
    OxAudioFilePtr silence = OxSetTotalSilentFrames_Factory(OxFrameSizeInfo_Factory(12, 44100, 2, config), 10);
    list->Append(silence->GetSilentFragment(10));
    return list;
}

TEST(OxAACMissingLibraryTest, AacFilesDoNotOpen)
{
    for (const char* name : {"lc_stereo_44100_128.aac", "lc_stereo_44100_64.m4a"}) {
        SCOPED_TRACE(name);
        // Starting from true lets the check below show that a failed open clears the flag.
        bool heaac = true;
        QString error;
        OxOpenAudioFile_Factory(QString::fromStdString(T::Fixture(name)), heaac, error);
        EXPECT_EQ(error, "The file is not recognized as a supported AAC file format");
        EXPECT_FALSE(heaac);
    }
}

TEST(OxAACMissingLibraryTest, AacOutputFails)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("silence.m4a");
    EXPECT_EQ(OxWriteHeaderAndFrames_Factory(silentAacList(), target), "The AAC library is not available.");
    EXPECT_FALSE(QFileInfo::exists(target));

    // The stream still opens without the library; the failure comes with the first read, which
    // gives 0 bytes and sets the end-of-file state.
    QIODevice* stream = OxRepackInfoPtrList::fopen("rb", silentAacList(), 0);
    ASSERT_TRUE(stream);
    char buffer[4096];
    EXPECT_EQ(OxRepackInfoPtrList::fread(buffer, 1, sizeof buffer, stream), 0);
    EXPECT_TRUE(OxRepackInfoPtrList::oxfeof(stream));
    OxRepackInfoPtrList::fclose(stream);
}

TEST(OxAACMissingLibraryTest, Mp3WorkGoesOn)
{
    bool heaac = true;
    QString error;
    OxAudioFilePtr file =
        OxOpenAudioFile_Factory(QString(FRAMELACE_FIXTURES) + "/mp3/cbr128_joint.mp3", heaac, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // The fragment below reaches up to 20, so a shorter fixture has to stop the test here.
    ASSERT_GT(file->GetTotalFrames(), 20);
    OxAudioFragmentListPtr view = OxAudioFragmentList_Factory(QString("mp3"));
    view->GetRepackInfoPtrList()->Append(file->GetAudioFragment(0, 20, OxFragmentNormal));
    OxRepackInfoPtrList::CalcNewFrameSizes2(view->GetRepackInfoPtrList());

    QTemporaryDir dir;
    const QString target = dir.filePath("part.mp3");
    EXPECT_EQ(OxWriteHeaderAndFrames_Factory(view->GetRepackInfoPtrList(), target), QString());
    std::string errors;
    int channels = 0;
    EXPECT_FALSE(T::Decode(target.toStdString(), &channels, &errors).empty());
    EXPECT_EQ(errors, "");
}

} // namespace
