// The picture being edited, held by the controller as URL-safe Base64, and
// the tag record made from it.
#include "ControllerHarness.h"

#include "OxQmlController.h"
#include "OxTagInfo.h"

class CurrentTrackPictureTest : public ControllerTest
{
};

TEST_F(CurrentTrackPictureTest, TheTextIsSignalledOnceForEachChange)
{
    // The recorder has to exist before the first set, since the expected list starts with that
    // call's signal.
    SignalRecorder recorded(controller);
    controller->setCurTrackArtworkData("AAEC");
    // Setting the same text again must raise nothing, so the three calls leave two records below.
    controller->setCurTrackArtworkData("AAEC");
    controller->setCurTrackArtworkData("");
    EXPECT_EQ(recorded.Args("curTrackArtworkDataChanged"),
              (std::vector<QVariantList>{{QString("AAEC")}, {QString("")}}));
    EXPECT_EQ(controller->property("curTrackArtworkData").toString(), "");
    EXPECT_FALSE(controller->canPasteArtworkTag());
}

TEST_F(CurrentTrackPictureTest, RecordsShareOneBufferForTheSameBytes)
{
    // Bytes whose Base64 needs padding and uses both URL-safe characters.
    const QByteArray image("\xfb\xff\xbf picture", 11);
    // The 11 bytes leave a rest of two after three groups of three, so the padded text ends in one
    // '='. The first three bytes encode as "-_-_", which gives both URL-safe characters.
    const QString padded = QString::fromLatin1(image.toBase64(QByteArray::Base64UrlEncoding));
    const QString unpadded = QString::fromLatin1(
        image.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    ASSERT_TRUE(padded.endsWith('='));
    ASSERT_TRUE(padded.contains('-') && padded.contains('_'));

    OxTagInfo first;
    controller->setCurTrackArtworkData(unpadded);
    controller->saveCurTrackInfo(first);
    ASSERT_TRUE(first.artwork);
    EXPECT_EQ(QByteArray(*first.artwork), image);

    OxTagInfo second;
    controller->setCurTrackArtworkData(padded);
    controller->saveCurTrackInfo(second);
    // This compares the pointers, not the bytes: the padded and the unpadded text decode to the
    // same image, and the second save must find the buffer that first still holds.
    EXPECT_EQ(second.artwork, first.artwork) << "one shared buffer";
    EXPECT_EQ(second, first);

    OxTagInfo none;
    // The record starts with a picture so that the check below shows the save removing it, not
    // just leaving an empty field empty.
    none.artwork = first.artwork;
    controller->setCurTrackArtworkData("");
    controller->saveCurTrackInfo(none);
    EXPECT_FALSE(none.artwork) << "the empty text is no picture";
}

TEST_F(CurrentTrackPictureTest, TheOtherFieldsComeFromTheCurrentTrackValues)
{
    controller->setCurTrackTitle("Title");
    controller->setCurTrackArtist("Artist");
    controller->setCurTrackAlbum("Album");
    controller->setCurTrackYear(1999);
    controller->setCurTrackTrack(3);
    OxTagInfo info;
    controller->saveCurTrackInfo(info);
    EXPECT_EQ(info.title, "Title");
    EXPECT_EQ(info.artist, "Artist");
    EXPECT_EQ(info.album, "Album");
    EXPECT_EQ(info.year, 1999);
    EXPECT_EQ(info.track, 3);
    // The test sets no genre, so "-" is what the controller supplies by itself.
    EXPECT_EQ(info.genre, "-");
}

TEST_F(CurrentTrackPictureTest, TrackInfoUpdatedIsRaised)
{
    SignalRecorder recorded(controller);
    controller->RaiseTrackInfoUpdated();
    // The whole list of names is compared, so a second signal of another name would fail here too.
    EXPECT_EQ(recorded.Names(), QStringList{"TrackInfoUpdated"});
}
