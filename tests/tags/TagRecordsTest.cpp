/*
 * Checks tag records from three sides: the shared registry of cover images behind
 * FindExistingArtwork, equality of OxTagInfo, and the display title OxTagProperty builds from a
 * template. Records hold covers through shared pointers and compare them by object, so two
 * separately built records with the same picture are equal when both covers went through the
 * registry. The registry adds no counted reference, so an image can be found again while some
 * owner still holds it and is gone after that.
 */
#include "ControllerHarness.h"
#include "OxTagInfo.h"
#include "OxTagProperty.h"

#include <boost/weak_ptr.hpp>

class TagRecordsTest : public HarnessTest {};

TEST_F(TagRecordsTest, EqualBytesAreOneSharedImage)
{
    auto* first = new OxByteArray(QByteArray("cover bytes"));
    // The raw-pointer form registers this very object when no equal image is alive, and the
    // returned pointer becomes its owner. The assertion below therefore needs a registry without
    // these bytes at the start.
    OxByteArrayPtr a = OxTagInfo::FindExistingArtwork(first);
    ASSERT_EQ(a.get(), first);
    OxByteArrayPtr b = OxTagInfo::FindExistingArtwork(new OxByteArray(QByteArray("cover bytes")));
    EXPECT_EQ(a.get(), b.get());
    // The two counts are a and b. A third would mean that the registry owns the image too and
    // keeps it past its last record.
    EXPECT_EQ(a.use_count(), 2);

    OxTagInfo one, two;
    one.title = two.title = "Same";
    one.artwork = a;
    two.artwork = b;
    EXPECT_TRUE(one == two);

    // The shared-pointer form: an equal registered image wins; a new one is
    // registered as given.
    OxByteArrayPtr held(new OxByteArray(QByteArray("cover bytes")));
    // held keeps its own, unregistered object. A caller has to store the returned pointer, not the
    // one passed in, to get the shared cover.
    EXPECT_EQ(OxTagInfo::FindExistingArtwork(held).get(), a.get());
    OxByteArrayPtr other(new OxByteArray(QByteArray("other bytes")));
    EXPECT_EQ(OxTagInfo::FindExistingArtwork(other).get(), other.get());
    EXPECT_EQ(OxTagInfo::FindExistingArtwork(new OxByteArray(QByteArray("other bytes"))).get(), other.get());

    // Same length, other bytes: not the same image.
    EXPECT_NE(OxTagInfo::FindExistingArtwork(new OxByteArray(QByteArray("cover bytez"))).get(), a.get());
}

TEST_F(TagRecordsTest, NoBytesNoCover)
{
    EXPECT_FALSE(OxTagInfo::FindExistingArtwork(static_cast<OxByteArray*>(nullptr)));
    // An empty array gives a null pointer just as no array does, so "no cover" has a single form
    // for equality to deal with.
    EXPECT_FALSE(OxTagInfo::FindExistingArtwork(new OxByteArray));
    EXPECT_FALSE(OxTagInfo::FindExistingArtwork(OxByteArrayPtr()));
    EXPECT_FALSE(OxTagInfo::FindExistingArtwork(OxByteArrayPtr(new OxByteArray)));

    OxTagInfo cleared;
    cleared.artwork = OxTagInfo::FindExistingArtwork(new OxByteArray(QByteArray("x")));
    cleared.artwork.reset();
    EXPECT_TRUE(cleared == OxTagInfo());
}

TEST_F(TagRecordsTest, TheLastOwnerTakesTheImageOutOfTheRegistry)
{
    // Watches the image without owning it; a shared pointer here would keep it alive past the
    // inner block.
    boost::weak_ptr<OxByteArray> gone;
    {
        OxTagInfo record;
        record.artwork = OxTagInfo::FindExistingArtwork(new OxByteArray(QByteArray("short-lived")));
        OxTagInfo copy = record;
        EXPECT_EQ(copy.artwork.get(), record.artwork.get());
        gone = record.artwork;
    }
    EXPECT_TRUE(gone.expired());
    auto* again = new OxByteArray(QByteArray("short-lived"));
    OxByteArrayPtr registered = OxTagInfo::FindExistingArtwork(again);
    // Getting the new object back shows that the entry left the registry along with the image; the
    // expired pointer alone shows just that the image was freed.
    EXPECT_EQ(registered.get(), again);
}

TEST_F(TagRecordsTest, EqualityComparesValuesAndTheCoverObject)
{
    OxTagInfo a;
    a.title = "";
    OxTagInfo b;
    b.title = QString();
    EXPECT_TRUE(a == b) << "empty and null texts are equal";

    // Equal bytes in two unregistered objects: different covers.
    a.artwork.reset(new OxByteArray(QByteArray("pic")));
    b.artwork.reset(new OxByteArray(QByteArray("pic")));
    EXPECT_TRUE(a != b);
    b.artwork = a.artwork;
    EXPECT_TRUE(a == b);

    const auto differs = [&](const std::function<void(OxTagInfo&)>& change) {
        // The copy shares a's cover pointer, so the changed field is the sole difference. a must
        // hold a cover by now, or resetting the artwork would change nothing.
        OxTagInfo c = a;
        change(c);
        return c != a;
    };
    EXPECT_TRUE(differs([](OxTagInfo& t) { t.artist = "x"; }));
    EXPECT_TRUE(differs([](OxTagInfo& t) { t.albumArtist = "x"; }));
    EXPECT_TRUE(differs([](OxTagInfo& t) { t.composer = "x"; }));
    EXPECT_TRUE(differs([](OxTagInfo& t) { t.album = "x"; }));
    EXPECT_TRUE(differs([](OxTagInfo& t) { t.track = 1; }));
    EXPECT_TRUE(differs([](OxTagInfo& t) { t.disc = 1; }));
    EXPECT_TRUE(differs([](OxTagInfo& t) { t.year = 1999; }));
    EXPECT_TRUE(differs([](OxTagInfo& t) { t.copyright = "x"; }));
    EXPECT_TRUE(differs([](OxTagInfo& t) { t.genre = "x"; }));
    EXPECT_TRUE(differs([](OxTagInfo& t) { t.comment = "x"; }));
    EXPECT_TRUE(differs([](OxTagInfo& t) { t.artwork.reset(); }));
}

TEST_F(TagRecordsTest, ATrackRecord)
{
    OxTagProperty fileLevel;
    EXPECT_EQ(fileLevel.startFrame(), -1);
    EXPECT_EQ(fileLevel.endFrame(), -1);
    EXPECT_TRUE(*fileLevel.trackInfo() == OxTagInfo());

    OxTagProperty track;
    track.setStartFrame(10);
    track.setEndFrame(20);
    track.setTrackTitle("T");
    track.setTrackArtist("A");
    EXPECT_EQ(track.trackInfo()->title, "T");
    EXPECT_EQ(track.trackArtist(), "A");
    OxTagInfo info;
    info.album = "Album";
    // Replaces the whole tag set: the title and artist set above must be gone, or the record would
    // not equal info, where just the album is filled.
    track.setTrackInfo(info);
    EXPECT_TRUE(*track.trackInfo() == info);
    track.trackInfo()->year = 2001;
    EXPECT_EQ(track.trackInfo()->year, 2001);
}

TEST_F(TagRecordsTest, DisplayTitles)
{
    struct Case
    {
        const char* name;
        QString format;
        int number;
        bool autoNumber;
        int trackField;
        QString title;
        QString artist;
        QString expected;
    };
    // The codes use number when autoNumber is true, otherwise trackField. Zeros in a code set the
    // minimum width: 3 gives "3" for %N and "03" for %0N. A template with neither a number nor a
    // title code gets the two-digit number in front, so "%A" becomes "05 Band". With an empty
    // template and a blank title, "[04] (Track 9)" shows the number passed in inside the brackets
    // and the record's own in the parentheses.
    const std::vector<Case> cases = {
        {"default template", "%0N %T", 3, true, 0, "Intro", "", "03 Intro"},
        {"number from the record", "%0N %T", 3, false, 12, "Intro", "", "12 Intro"},
        {"three digits and artist", "%00N-%A", 7, true, 0, "x", "Band", "007-Band"},
        {"empty template, blank title", "", 4, true, 0, "  ", "", "[04] (Track 4)"},
        {"empty template takes the number given", "", 4, false, 9, "", "", "[04] (Track 9)"},
        {"no code", "Live", 5, true, 0, "x", "", "05 Live"},
        {"artist alone is no code", "%A", 5, true, 0, "x", "Band", "05 Band"},
        {"trimmed template", "  %N. %T  ", 3, true, 0, "Intro", "", "3. Intro"},
        {"wide numbers keep their digits", "%0N|%00N", 1234, true, 0, "", "", "1234|1234"},
        {"codes are case-sensitive", "%t %n", 2, true, 0, "x", "", "02 %t %n"},
        {"title untrimmed", "[%T]", 1, true, 0, " Intro ", "", "[ Intro ]"},
        // Only the template's own codes are replaced, in one pass.
        {"title holding a code", "%0N %T", 1, true, 0, "Best of %A", "Band", "01 Best of %A"},
        {"title holding a number code", "%T / %A", 2, true, 0, "Side %0N", "Band", "Side %0N / Band"},
        {"artist holding a code", "%A: %T", 2, true, 0, "Intro", "%T", "%T: Intro"},
    };
    for (const Case& c : cases) {
        OxTagProperty track;
        track.trackInfo()->track = c.trackField;
        track.setTrackTitle(c.title);
        track.setTrackArtist(c.artist);
        EXPECT_EQ(track.trackTitle(c.number, c.autoNumber, c.format), c.expected) << c.name;
    }
}
