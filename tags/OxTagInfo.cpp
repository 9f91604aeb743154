/*
 * Turns a tag record into XML text and back, and keeps covers with equal bytes as one shared
 * object. Clipboard text is first checked by its opening characters, then parsed as a whole, and
 * its fields are copied into a scratch record that replaces the real one only on success. Covers
 * decoded on the way go through FindExistingArtwork, which searches the live images in
 * m_artworkReuse and registers a new one when none matches. That table is shared by all records
 * and has no lock, so calls must not overlap.
 */
#include "OxTagInfo.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <algorithm>
#include <exception>
#include <iterator>
#include <sstream>

QHash<OxByteArray*, boost::weak_ptr<OxByteArray>>* OxTagInfo::m_artworkReuse =
    new QHash<OxByteArray*, boost::weak_ptr<OxByteArray>>;

namespace {

namespace pt = boost::property_tree;

// Empty and null texts are the same value of a tag.
bool SameText(const QString& a, const QString& b)
{
    return (a.isEmpty() && b.isEmpty()) || a == b;
}

// wchar_t is UTF-32 here, so texts pass whole.
QString Text(const pt::wptree& tree, const wchar_t* path)
{
    // Without a default value, get throws for a missing element, which makes each text read this
    // way mandatory; Number passes 0 and so tolerates gaps.
    return QString::fromStdWString(tree.get<std::wstring>(path));
}

int Number(const pt::wptree& tree, const wchar_t* path)
{
    return tree.get<int>(path, 0);
}

// Boost's XML reader descends once per nested element, so a text nesting
// many thousands (anything another program puts on the clipboard) would
// overflow the stack. A record's own text has fewer than 30 tags.
const std::ptrdiff_t MaxTags = 1000;

pt::wptree ParsedXml(std::wistream& stream)
{
    // Counting needs the whole text before parsing starts, so the stream is drained here and the
    // parser reads from a second stream over the copy.
    const std::wstring text{std::istreambuf_iterator<wchar_t>(stream), std::istreambuf_iterator<wchar_t>()};
    // Counts opening and closing tags alike. A full record has at most 27: one declaration, two
    // for the root and two for each of 12 fields. A "<" inside a title is written escaped and does
    // not count.
    if (std::count(text.begin(), text.end(), L'<') > MaxTags)
        throw pt::xml_parser_error("too many tags for a tag record", std::string(), 0);
    std::wistringstream checked(text);
    pt::wptree tree;
    pt::read_xml(checked, tree);
    return tree;
}

} // namespace

bool OxTagInfo::Equals(const OxTagInfo& other) const
{
    // The last comparison is between pointers, so a cover put into a record without
    // FindExistingArtwork makes it unequal even to a record with the same image bytes.
    return SameText(title, other.title) && SameText(artist, other.artist)
        && SameText(albumArtist, other.albumArtist) && SameText(composer, other.composer)
        && SameText(album, other.album) && track == other.track && disc == other.disc && year == other.year
        && SameText(copyright, other.copyright) && SameText(genre, other.genre)
        && SameText(comment, other.comment) && artwork == other.artwork;
}

OxByteArrayPtr OxTagInfo::FindRegistered(const QByteArray& bytes)
{
    // A snapshot: a shared pointer taken here may be the last owner of an
    // image, whose destructor then edits the registry.
    const QList<boost::weak_ptr<OxByteArray>> images = m_artworkReuse->values();
    // The table is keyed by address, not content, so finding equal bytes means walking it. lock()
    // gives null for an image already on its way out, which is skipped.
    for (const boost::weak_ptr<OxByteArray>& weak : images) {
        OxByteArrayPtr image = weak.lock();
        if (image && image->size() == bytes.size() && *image == bytes)
            return image;
    }
    return OxByteArrayPtr();
}

OxByteArrayPtr OxTagInfo::FindExistingArtwork(OxByteArray* image)
{
    if (!image)
        return OxByteArrayPtr();
    if (image->isEmpty()) {
        delete image;
        return OxByteArrayPtr();
    }
    // The search runs before image is registered, so a match is another object and image can be
    // deleted.
    if (OxByteArrayPtr found = FindRegistered(*image)) {
        delete image;
        return found;
    }
    // From here the shared pointer owns image, so the caller must not pass one that another shared
    // pointer already owns: two counts would each delete it.
    OxByteArrayPtr shared(image);
    m_artworkReuse->insert(image, shared);
    return shared;
}

OxByteArrayPtr OxTagInfo::FindExistingArtwork(const OxByteArrayPtr& image)
{
    if (!image || image->isEmpty())
        return OxByteArrayPtr();
    // An image that is registered already is found here, itself or an equal one, so it is not
    // entered twice.
    if (OxByteArrayPtr found = FindRegistered(*image))
        return found;
    m_artworkReuse->insert(image.get(), image);
    return image;
}

void OxTagInfo::DeleteArtwork(OxByteArray* image)
{
    m_artworkReuse->remove(image);
}

void OxTagInfo::saveToStream(std::wostream& stream) const
{
    pt::wptree tree;
    pt::wptree& root = tree.put_child(L"OxTagInfo", pt::wptree());
    root.put(L"title", title.toStdWString());
    root.put(L"artist", artist.toStdWString());
    root.put(L"albumArtist", albumArtist.toStdWString());
    root.put(L"composer", composer.toStdWString());
    root.put(L"album", album.toStdWString());
    root.put(L"track", track);
    root.put(L"disc", disc);
    root.put(L"year", year);
    root.put(L"copyright", copyright.toStdWString());
    root.put(L"genre", genre.toStdWString());
    root.put(L"comment", comment.toStdWString());
    // No cover gives an empty text, but the element is still written, because loadFromStream
    // throws when it is missing.
    const QByteArray base64 = artwork ? artwork->toBase64() : QByteArray();
    root.put(L"artwork", QString::fromLatin1(base64).toStdWString());
    // Indent 0 keeps white space out between elements. The encoding name only goes into the
    // declaration; the stream itself stays wide text.
    pt::write_xml(stream, tree, pt::xml_writer_make_settings<std::wstring>(L' ', 0, L"utf-8"));
}

void OxTagInfo::loadFromStream(std::wistream& stream, bool full)
{
    // Parsing ends before the first field is assigned, so malformed XML leaves the record
    // untouched; a missing text element throws later, between assignments.
    const pt::wptree tree = ParsedXml(stream);
    title = Text(tree, L"OxTagInfo.title");
    artist = Text(tree, L"OxTagInfo.artist");
    if (full) {
        albumArtist = Text(tree, L"OxTagInfo.albumArtist");
        composer = Text(tree, L"OxTagInfo.composer");
    }
    album = Text(tree, L"OxTagInfo.album");
    track = Number(tree, L"OxTagInfo.track");
    if (full)
        disc = Number(tree, L"OxTagInfo.disc");
    year = Number(tree, L"OxTagInfo.year");
    if (full)
        copyright = Text(tree, L"OxTagInfo.copyright");
    genre = Text(tree, L"OxTagInfo.genre");
    comment = Text(tree, L"OxTagInfo.comment");
    const QByteArray base64 = Text(tree, L"OxTagInfo.artwork").toLatin1();
    // An empty artwork element decodes to no bytes, for which FindExistingArtwork destroys the new
    // object and returns null.
    artwork = FindExistingArtwork(new OxByteArray(QByteArray::fromBase64(base64)));
}

QString OxTagInfo::clipboardText() const
{
    std::wostringstream stream;
    saveToStream(stream);
    return QString::fromStdWString(stream.str());
}

bool OxTagInfo::loadFromClipboardText(const QString& text, bool full)
{
    // The first 50 characters are the same for any record: 38 of declaration, one line feed and 11
    // of "<OxTagInfo>". An empty record therefore supplies them, built once on the first call.
    static const QString start = OxTagInfo().clipboardText().left(50);
    if (!text.startsWith(start))
        return false;
    // Into a copy: a reading that fails part way leaves this record whole.
    OxTagInfo read = *this;
    try {
        std::wistringstream stream(text.toStdWString());
        // Since read began as a copy, the fields skipped without full still hold this record's
        // values when it is assigned back.
        read.loadFromStream(stream, full);
    } catch (const std::exception&) {
        return false;
    }
    *this = read;
    return true;
}

QString OxTagInfo::ArtworkText(const QByteArray& image)
{
    // The URL-safe alphabet uses "-" and "_" for "+" and "/": the single byte FF gives "_w" here,
    // where the clipboard text would hold "/w==".
    return QString::fromLatin1(image.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

OxByteArrayPtr OxTagInfo::ArtworkFromText(const QString& text)
{
    return FindExistingArtwork(new OxByteArray(QByteArray::fromBase64(text.toLatin1(), QByteArray::Base64UrlEncoding)));
}
