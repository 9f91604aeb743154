/*
 * Checks the factory functions that choose a concrete type from a file extension, a type name,
 * numeric format codes or an existing object. Unsupported input is expected to give a null result,
 * with an error text when opening a file. The last test uses formats made from such codes to find
 * out which of them a fragment view accepts beside what it already holds.
 */
#include "EngineTestMedia.h"

#include "OxAudioFragmentList.h"
#include "OxMP3AudioFragmentList.h"
#include "OxMP3FrameSizeInfo.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(FileTypeFactoryTest, OpensByExtension)
{
    QTemporaryDir dir;
    const QString upper = dir.filePath("LOUD.MP3");
    ASSERT_TRUE(QFile::copy(mp3Fixture("cbr128_joint.mp3"), upper));
    // Starts as true so that the check below proves the call clears it for an MP3 file.
    bool heaac = true;
    QString error;
    OxAudioFilePtr file = OxOpenAudioFile_Factory(upper, heaac, error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_FALSE(heaac);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->GetTotalFrames(), openMp3("cbr128_joint.mp3")->GetTotalFrames());

    // No sound.wav exists in the directory, yet the error is about the extension: that is judged
    // before a missing file is reported.
    file = OxOpenAudioFile_Factory(dir.filePath("sound.wav"), heaac, error);
    EXPECT_FALSE(file);
    EXPECT_EQ(error, "Internal error: unsupported file extension");
}

TEST(FileTypeFactoryTest, StoredCodesAndTexts)
{
    OxMPEG4AudioConfig config = {};
    // The second code, 1, stands for 48000 Hz and the third, 3, for a single channel.
    OxFrameSizeInfoPtr format = OxFrameSizeInfo_Factory(0, 1, 3, config);
    ASSERT_TRUE(dynamic_cast<OxMP3FrameSizeInfo*>(format.get()));
    EXPECT_EQ(format->GetSampleRate(), 48000);
    EXPECT_EQ(format->GetChannels(), 1);
    EXPECT_EQ(format->GetSamplesPerFrame(), 1152);
    // These are the highest codes accepted. The rows below go one further in each place: 3, 3 and
    // 4.
    EXPECT_TRUE(dynamic_cast<OxMP3FrameSizeInfo*>(OxFrameSizeInfo_Factory(2, 2, 3, config).get()));
    // Codes that no MP3 stream has, as a damaged project could hold them.
    const std::vector<std::tuple<int, int, int>> invalid = {{-1, 0, 0}, {3, 0, 0}, {9, 0, 0}, {0, 3, 0}, {0, -1, 0},
                                                            {0, 0, 4}, {0, 0, -2}};
    // Each row has one code out of range and the other two valid, so a missing check on any of the
    // three shows up.
    for (const auto& c : invalid)
        EXPECT_FALSE(OxFrameSizeInfo_Factory(std::get<0>(c), std::get<1>(c), std::get<2>(c), config))
            << std::get<0>(c) << " " << std::get<1>(c) << " " << std::get<2>(c);
    EXPECT_FALSE(OxSetTotalSilentFrames_Factory(OxFrameSizeInfoPtr(), 10));
    EXPECT_EQ(GetAACType_Factory(format), nullptr);

    // A null type name falls back to MP3, while a name that is not supported gives null.
    EXPECT_TRUE(dynamic_cast<OxMP3AudioFragmentList*>(OxAudioFragmentList_Factory(QString()).get()));
    EXPECT_TRUE(dynamic_cast<OxMP3AudioFragmentList*>(OxAudioFragmentList_Factory(QString("mp3")).get()));
    EXPECT_FALSE(OxAudioFragmentList_Factory(QString("AAC")));
    EXPECT_FALSE(OxAudioFragmentList_Factory(QString("ogg")));

    OxAudioFragmentListPtr view = OxAudioFragmentList_Factory(QString("mp3"));
    EXPECT_EQ(OxAudioType_Factory(view->GetRepackInfoPtrList()), "mp3");
    EXPECT_EQ(OxGetFileStatusMessage_Factory(OxAudioFragmentListPtr()), QString());
    // The null arguments are typed because the factories are overloaded on the kind of pointer.
    EXPECT_FALSE(OxRepackInfoPtrListPtr_Factory(OxAudioFragmentListPtr()));
    EXPECT_FALSE(OxAudioFragmentList_Factory(OxRepackInfoPtr()));
}

TEST(FileTypeFactoryTest, MP3Compatibility)
{
    OxMPEG4AudioConfig config = {};
    OxAudioFragmentListPtr view = OxAudioFragmentList_Factory(QString("mp3"));
    // The four formats differ in the third code alone, the channel mode.
    OxFrameSizeInfoPtr joint = OxFrameSizeInfo_Factory(0, 0, 1, config);
    OxFrameSizeInfoPtr stereo = OxFrameSizeInfo_Factory(0, 0, 0, config);
    OxFrameSizeInfoPtr mono = OxFrameSizeInfo_Factory(0, 0, 3, config);
    OxFrameSizeInfoPtr dual = OxFrameSizeInfo_Factory(0, 0, 2, config);
    // An empty view has no format to match yet, so even mono fits. A null format is refused all
    // the same.
    EXPECT_TRUE(view->IsCompatibleFragment(mono));
    EXPECT_FALSE(view->IsCompatibleFragment(OxFrameSizeInfoPtr()));

    OxAudioFilePtr silence = OxSetTotalSilentFrames_Factory(stereo, 0);
    // Three silent stereo frames are enough to fix the view's format.
    view->GetRepackInfoPtrList()->Append(silence->GetSilentFragment(3));
    // Joint and plain stereo may be mixed in one list, but mono and dual channel may not join
    // them.
    EXPECT_TRUE(view->IsCompatibleFragment(joint));
    EXPECT_TRUE(view->IsCompatibleFragment(stereo));
    EXPECT_FALSE(view->IsCompatibleFragment(mono));
    EXPECT_FALSE(view->IsCompatibleFragment(dual));
    // The mode matches here, but the second code gives another sample rate.
    EXPECT_FALSE(view->IsCompatibleFragment(OxFrameSizeInfo_Factory(0, 1, 0, config)));
}

} // namespace
