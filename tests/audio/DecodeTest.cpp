// Decoding edit lists to PCM, judged by ffmpeg decoding the same frames.
#include "AudioTestTools.h"

#include "ControllerHarness.h"

#include "OxAudioFile.h"
#include "OxFileTypeFactory.h"
#include "OxFrameSizeInfo.h"
#include "OxRepackInfo.h"
#include "OxRepackInfoPtrList.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Turns edit lists into WAV through convertToWav and holds the PCM against ffmpeg's decode of the
// same frames. A fixture becomes a list through openList, the list becomes a WAV in a temporary
// folder, and wavSamples reads it back; ffmpegReferenceCopy and ffmpegDecode supply the other
// side. Expected lengths come from the list itself: frames times samples per frame times channels.
// The later tests damage a source behind an opened list, use a list no decoder takes, or change
// tempo and pitch, and check length, frequency or error text.
struct DecodeCase
{
    const char* fixture;
};

// Test names must be unique within a suite and hold just letters, digits and underscores, so the
// fixture's path goes through testName.
std::string caseName(const ::testing::TestParamInfo<DecodeCase>& info)
{
    return testName(info.param.fixture);
}

class DecodeEqualsFfmpeg : public HarnessTest, public ::testing::WithParamInterface<DecodeCase>
{
};

TEST_P(DecodeEqualsFfmpeg, WholeSource)
{
    QTemporaryDir folder;
    const QString source = audioFixture(GetParam().fixture);
    OxRepackInfoPtrListPtr list = openList(source);
    ASSERT_TRUE(list);
    const OxFrameSizeInfoPtr format = list->GetFirstFramesSizeInfo();
    const qint64 frames = list->GetTotalFrames();

    const QString wav = folder.path() + "/out.wav";
    ASSERT_EQ(convertToWav(list, wav).toStdString(), "");
    const std::vector<qint16> ours = wavSamples(wav);
    int channels = 0;
    // Decoding the source directly would let ffmpeg trim encoder delay and padding, and the
    // reference would be shorter than the list's full frames.
    const std::vector<qint16> reference = ffmpegDecode(ffmpegReferenceCopy(source, folder.path()), &channels);

    // Counts interleaved values: 100 stereo frames of 1152 samples must give 230400.
    EXPECT_EQ(qint64(ours.size()), frames * format->GetSamplesPerFrame() * format->GetChannels());
    EXPECT_EQ(ours.size(), reference.size());
    // One step of difference is left for rounding. maxDifference looks at the common length alone,
    // so the sizes are compared first.
    EXPECT_LE(maxDifference(ours, reference), 1);

    const ProbedStream probed = probeAudio(wav);
    EXPECT_EQ(probed.codec, "pcm_s16le");
    EXPECT_EQ(probed.sampleRate, format->GetSampleRate());
    EXPECT_EQ(probed.channels, format->GetChannels());
    // Samples per channel, so the channel count is not a factor here.
    EXPECT_EQ(probed.samples, frames * format->GetSamplesPerFrame());
}

INSTANTIATE_TEST_SUITE_P(Sources, DecodeEqualsFfmpeg,
                         ::testing::Values(DecodeCase{"mp3/cbr128_joint.mp3"}, DecodeCase{"mp3/vbr_stereo.mp3"},
                                           DecodeCase{"mp3/reservoir.mp3"}, DecodeCase{"mp3/crc_joint.mp3"},
                                           DecodeCase{"mp3/crc_mpeg2_mono.mp3"}, DecodeCase{"mp3/mpeg25_8k.mp3"},
                                           DecodeCase{"aac/lc_stereo_44100_128.aac"},
                                           DecodeCase{"aac/lc_stereo_44100_64.m4a"},
                                           DecodeCase{"audio/lc_mono_32000_48.m4a"}),
                         caseName);

} // namespace

namespace {

// An edited list: a cut, a second range of the source joined in, gain steps
// and silenced frames.
void editList(OxRepackInfoPtrListPtr list, OxAudioFilePtr file)
{
    list->Delete(40, 30);
    list->Insert(10, file->GetAudioFragment(150, 25, OxFragmentNormal));
    // Taken after the cut and the insertion, which may change what the last entry is. Its indexes
    // 0 to 19 get the gain change and 20 to 25 are silenced, so it needs at least 26 frames.
    OxRepackInfoPtr last = list->GetStdList()->back();
    for (qint64 i = 0; i < 20; ++i)
        last->SetGainChange(i, 3);
    for (qint64 i = 20; i < 26; ++i)
        last->SetMakeSilent(i, true);
}

class EditedDecode : public HarnessTest, public ::testing::WithParamInterface<DecodeCase>
{
};

TEST_P(EditedDecode, DecodesLikeTheExport)
{
    QTemporaryDir folder;
    const QString source = audioFixture(GetParam().fixture);
    OxAudioFilePtr file;
    OxRepackInfoPtrListPtr list = openList(source, &file);
    ASSERT_TRUE(list);
    editList(list, file);
    // Keeps the source's extension with its dot: lc_stereo_44100_64.m4a is exported as edit.m4a.
    const QString exported = folder.path() + "/edit" + source.mid(source.lastIndexOf('.'));
    OxRepackInfoPtrList::CalcNewFrameSizes2(list);
    ASSERT_EQ(OxWriteHeaderAndFrames_Factory(list, exported).toStdString(), "");

    const QString wav = folder.path() + "/edit.wav";
    ASSERT_EQ(convertToWav(list, wav).toStdString(), "");
    const std::vector<qint16> ours = wavSamples(wav);
    // The reference is the exported file, not the source, so the cut, gain and silence must come
    // out the same whether they are written into frames or applied while decoding the list.
    const std::vector<qint16> reference = ffmpegDecode(ffmpegReferenceCopy(exported, folder.path()));
    const OxFrameSizeInfoPtr format = list->GetFirstFramesSizeInfo();
    EXPECT_EQ(qint64(ours.size()), list->GetTotalFrames() * format->GetSamplesPerFrame() * format->GetChannels());
    EXPECT_EQ(ours.size(), reference.size());
    EXPECT_LE(maxDifference(ours, reference), 1);
}

INSTANTIATE_TEST_SUITE_P(Sources, EditedDecode,
                         ::testing::Values(DecodeCase{"mp3/vbr_joint.mp3"}, DecodeCase{"aac/lc_stereo_44100_64.m4a"}),
                         caseName);

class DamagedSource : public HarnessTest
{
};

// A source damaged after it was opened either decodes to its full length
// (damaged frames come out as silence or noise) or fails with a text; it
// never ends early as a success.
TEST_F(DamagedSource, FullLengthOrError)
{
    QTemporaryDir folder;
    struct Damage
    {
        const char* name;
        bool truncate;
    };
    for (const Damage damage : {Damage{"overwritten", false}, Damage{"truncated", true}}) {
        SCOPED_TRACE(damage.name);
        const QString copy = folder.path() + "/" + damage.name + ".mp3";
        ASSERT_TRUE(QFile::copy(audioFixture("mp3/cbr128_joint.mp3"), copy));
        // Opened while the copy is intact, so the list still counts the frames that the damage
        // below spoils.
        OxRepackInfoPtrListPtr list = openList(copy);
        ASSERT_TRUE(list);
        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        if (damage.truncate) {
            ASSERT_TRUE(file.resize(file.size() / 2));
        } else {
            // Garbage over the middle frames, headers included.
            file.seek(file.size() / 3);
            // Covers the middle third and leaves the file's size as it was. The bytes repeat from
            // run to run: index 1 gives 7919 >> 3 = 989, whose low byte is 221.
            QByteArray junk(file.size() / 3, '\0');
            for (int i = 0; i < junk.size(); ++i)
                junk[i] = char((i * 7919) >> 3);
            file.write(junk);
        }
        file.close();

        const QString wav = folder.path() + "/" + damage.name + ".wav";
        const QString error = convertToWav(list, wav);
        const OxFrameSizeInfoPtr format = list->GetFirstFramesSizeInfo();
        // Both outcomes pass, but after an error no WAV may be left behind.
        if (!error.isEmpty()) {
            EXPECT_EQ(error.toStdString(), "Failed to read the source audio frames.");
            EXPECT_FALSE(QFile::exists(wav));
        } else {
            EXPECT_EQ(qint64(wavSamples(wav).size()),
                      list->GetTotalFrames() * format->GetSamplesPerFrame() * format->GetChannels());
        }
    }
}

class DecoderSetUp : public HarnessTest
{
};

// A decoder that cannot be set up fails the conversion with its reason.
TEST_F(DecoderSetUp, FailureIsTheConversionsError)
{
    QTemporaryDir folder;
    const QString wav = folder.path() + "/als.wav";
    EXPECT_EQ(convertToWav(undecodableList(), wav).toStdString(),
              "AudioConverterNew: Audio Converter returned kAudioConverterErr_FormatNotSupported!");
    EXPECT_FALSE(QFile::exists(wav));
}

// Conversion applies the tempo and pitch it is given.
TEST_F(DecoderSetUp, ConversionAppliesTempoAndPitch)
{
    QTemporaryDir folder;
    OxRepackInfoPtrListPtr list = openList(audioFixture("audio/tone1k.mp3"));
    ASSERT_TRUE(list);
    // An MPEG-1 Layer III frame holds 1152 samples per channel, so 100 frames last about 2.61 s.
    const double seconds = list->GetTotalFrames() * 1152 / 44100.0;
    const QString wav = folder.path() + "/faster.wav";
    ASSERT_EQ(convertToWav(list, wav, 2.0, 12.0).toStdString(), "");
    const std::vector<qint16> out = wavSamples(wav);
    // Half of the values belong to one channel of the stereo output; tempo 2.0 halves the playing
    // time.
    EXPECT_NEAR(out.size() / 2 / 44100.0, seconds / 2, 0.1);
    // Twelve semitones are one octave, so the 1000 Hz tone must come out at 2000 Hz, within 2
    // percent, whatever the tempo did.
    EXPECT_NEAR(toneFrequency(out, 2, 44100), 2000, 40);
}

} // namespace
