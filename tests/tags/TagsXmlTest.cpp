// The tags clipboard text of a tag record.
#include "ControllerHarness.h"
#include "OxTagInfo.h"

#include <sstream>
#include <stdexcept>

namespace {

// A record with characters XML escapes, a spaces-only text, CR LF, a
// character outside the basic multilingual plane and a 16-byte cover.
OxTagInfo Record()
{
    OxTagInfo tags;
    tags.title = "Rock & Roll <live> \"best\"";
    tags.artist = "   ";
    tags.albumArtist = "A\r\nB";
    tags.composer = QString::fromStdWString(L"Bach \U0001F3B5");
    tags.track = 3;
    tags.year = 1999;
    tags.genre = "Jazz";
    tags.comment = "it's";
    // Going through the registry lets a later read of the same bytes find this object while a
    // record still holds it, which matters because covers compare by identity. Sixteen bytes are
    // five groups of three and one left over, hence the "==" that ends the Base64 text.
    tags.artwork = OxTagInfo::FindExistingArtwork(new OxByteArray(QByteArray("0123456789abcdef")));
    return tags;
}

// The first space of the spaces-only artist is written as a character reference, so that an XML
// reader does not drop the text as blank filler. Unset texts become empty elements and unset
// numbers 0; no element is left out.
const std::wstring RecordText =
    L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    L"<OxTagInfo><title>Rock &amp; Roll &lt;live&gt; &quot;best&quot;</title><artist>&#32;  </artist>"
    L"<albumArtist>A\r\nB</albumArtist><composer>Bach \U0001F3B5</composer><album/><track>3</track>"
    L"<disc>0</disc><year>1999</year><copyright/><genre>Jazz</genre><comment>it&apos;s</comment>"
    L"<artwork>MDEyMzQ1Njc4OWFiY2RlZg==</artwork></OxTagInfo>";

std::wstring Written(const OxTagInfo& tags)
{
    std::wostringstream out;
    tags.saveToStream(out);
    return out.str();
}

// tags is what the record holds before the load, so a test can see which fields the text
// overwrites and which stay.
OxTagInfo Read(const std::wstring& text, bool full, OxTagInfo tags = OxTagInfo())
{
    std::wistringstream in(text);
    tags.loadFromStream(in, full);
    return tags;
}

std::wstring Replaced(std::wstring text, const std::wstring& from, const std::wstring& to)
{
    const size_t at = text.find(from);
    // This check records a failure but carries on, so the next line still has to guard against
    // npos: replace at that position would throw.
    EXPECT_NE(at, std::wstring::npos);
    return at == std::wstring::npos ? text : text.replace(at, from.size(), to);
}

class TagsXmlTest : public HarnessTest {};

TEST_F(TagsXmlTest, TheTextOfARecord)
{
    const OxTagInfo tags = Record();
    const std::wstring text = Written(tags);
    EXPECT_EQ(text, RecordText);
    // What the clipboard test looks for: declaration, line feed, root tag.
    EXPECT_EQ(text.substr(0, 50), L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<OxTagInfo>");

    const OxTagInfo read = Read(text, true);
    EXPECT_TRUE(read == tags);
    EXPECT_EQ(read.artwork.get(), tags.artwork.get()) << "the same image object";
    EXPECT_EQ(read.artist, "   ");
    // XML line-end handling normally turns CR LF into a lone LF; the reader has to keep both
    // characters for the text to come back whole.
    EXPECT_EQ(read.albumArtist, "A\r\nB");
    EXPECT_EQ(Written(read), text);
}

TEST_F(TagsXmlTest, ARecordWithoutCover)
{
    const OxTagInfo empty;
    const std::wstring text = Written(empty);
    EXPECT_EQ(text, L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<OxTagInfo><title/><artist/><albumArtist/>"
                    L"<composer/><album/><track>0</track><disc>0</disc><year>0</year><copyright/><genre/>"
                    L"<comment/><artwork/></OxTagInfo>");
    OxTagInfo covered = Record();
    // Loads over a record that has a cover: the empty artwork element must clear it, not leave it
    // in place.
    covered = Read(text, true, covered);
    EXPECT_FALSE(covered.artwork);
    EXPECT_TRUE(covered == empty);
}

TEST_F(TagsXmlTest, WithoutFullTheMp3OnlyFieldsStay)
{
    OxTagInfo target;
    target.title = "Old";
    target.albumArtist = "Kept artist";
    target.composer = "Kept composer";
    target.disc = 4;
    target.copyright = "Kept copyright";
    const OxTagInfo read = Read(RecordText, false, target);

    // read still holds its image here, so the registry gives expected the same cover object and
    // the comparison by identity can succeed.
    OxTagInfo expected = Record();
    expected.albumArtist = "Kept artist";
    expected.composer = "Kept composer";
    expected.disc = 4;
    expected.copyright = "Kept copyright";
    EXPECT_TRUE(read == expected);
}

TEST_F(TagsXmlTest, NumbersThatAreNoNumbersReadZero)
{
    OxTagInfo target;
    // Starting from 9 shows that a bad number is set to 0 and not left alone. "12x" gives 0, not
    // 12, and a missing year is no error, unlike a missing text element.
    target.track = target.disc = target.year = 9;
    std::wstring text = Replaced(RecordText, L"<track>3</track>", L"<track>three</track>");
    text = Replaced(text, L"<disc>0</disc>", L"<disc>12x</disc>");
    text = Replaced(text, L"<year>1999</year>", L"");
    const OxTagInfo read = Read(text, true, target);
    EXPECT_EQ(read.track, 0);
    EXPECT_EQ(read.disc, 0);
    EXPECT_EQ(read.year, 0);
    EXPECT_EQ(read.genre, "Jazz");
}

TEST_F(TagsXmlTest, AMissingTextElementThrows)
{
    OxTagInfo target;
    target.title = "Untouched";
    target.genre = "Untouched";

    // The first element: nothing is set.
    std::wistringstream noTitle(Replaced(RecordText, L"<title>Rock &amp; Roll &lt;live&gt; &quot;best&quot;</title>", L""));
    // Elements are stored as they are read, with no rollback: a failure at the title leaves the
    // record as it was, one at the artwork leaves it changed.
    EXPECT_THROW(target.loadFromStream(noTitle, true), std::exception);
    EXPECT_EQ(target.title, "Untouched");

    // The last: everything before it is set.
    std::wistringstream noArtwork(Replaced(RecordText, L"<artwork>MDEyMzQ1Njc4OWFiY2RlZg==</artwork>", L""));
    EXPECT_THROW(target.loadFromStream(noArtwork, true), std::exception);
    EXPECT_EQ(target.genre, "Jazz");

    // Another root, and text that is no XML.
    std::wistringstream otherRoot(Replaced(Replaced(RecordText, L"<OxTagInfo>", L"<Other>"), L"</OxTagInfo>", L"</Other>"));
    EXPECT_THROW(target.loadFromStream(otherRoot, true), std::exception);
    // Eighty characters end inside the title's text, so neither that element nor the root is
    // closed.
    std::wistringstream truncated(RecordText.substr(0, 80));
    EXPECT_THROW(target.loadFromStream(truncated, true), std::exception);

    // Deep nesting, which would overflow the reader's stack.
    std::wstring nested = RecordText.substr(0, 50);
    for (int i = 0; i < 200000; ++i)
        nested += L"<a>";
    std::wistringstream deep(nested);
    EXPECT_THROW(target.loadFromStream(deep, true), std::exception);
    // "Jazz" was stored by the load without artwork; the three failed loads since then have not
    // touched it.
    EXPECT_EQ(target.genre, "Jazz");
}

} // namespace
