// OxTagInfo: one tag record, the values of a track or of the whole file.
//
// A value type: copies share the cover image object, never its bytes.
// Equality compares the texts and numbers and the cover by identity; since
// every cover passes through the registry below, equal bytes are one object,
// so identity stands for equal content and image bytes are never compared.
// The registry is process-wide and for the UI thread only.
#pragma once

#include "OxByteArray.h"

#include <QHash>
#include <QString>

#include <boost/weak_ptr.hpp>

#include <iosfwd>

class OxTagInfo
{
public:
    QString title;
    QString artist;
    QString albumArtist;
    QString composer;
    QString album;
    int track = 0; // 0: none
    int disc = 0;  // 0: none
    int year = 0;  // 0: none
    QString copyright;
    QString genre;
    QString comment;
    OxByteArrayPtr artwork; // null: no cover

    // Texts equal (an empty and a null text count as equal), numbers equal
    // and the same cover object (or both none).
    bool Equals(const OxTagInfo& other) const;
    bool operator==(const OxTagInfo& other) const { return Equals(other); }
    bool operator!=(const OxTagInfo& other) const { return !Equals(other); }

    // Takes ownership of image and returns the registered image with the
    // same bytes (destroying image), or image itself, now registered. Null
    // for a null image; an empty image is destroyed and gives null.
    static OxByteArrayPtr FindExistingArtwork(OxByteArray* image);
    // The same for an image already held by a shared pointer, which is
    // never destroyed here: the registered image with the same bytes, or
    // image itself after registering it. Null for a null or empty image.
    static OxByteArrayPtr FindExistingArtwork(const OxByteArrayPtr& image);
    // Forgets the registry entry of image, if any; run by its destructor.
    static void DeleteArtwork(OxByteArray* image);

    // The tags clipboard text: an XML declaration, a line feed, then the
    // root element OxTagInfo with one element per field in field order (no
    // white space between elements, no line feed at the end), numbers in
    // decimal, the cover in standard Base64 (empty element: no cover).
    void saveToStream(std::wostream& stream) const;
    // Reads that text into this record, field by field in the same order.
    // The fields only MP3 files hold (album artist, composer, disc,
    // copyright) are read only when full is set, and otherwise keep their
    // values. A missing or non-numeric number reads 0. Throws what Boost's
    // property tree throws (std::exception) for malformed XML or a missing
    // text element, leaving the fields before it set.
    void loadFromStream(std::wistream& stream, bool full);
    // The record as that text.
    QString clipboardText() const;
    // Reads text when it begins as a tags clipboard text does (its first 50
    // characters: the declaration, the line feed and the root's start tag),
    // as loadFromStream with full. False, and the record unchanged, when it
    // does not or cannot be read.
    bool loadFromClipboardText(const QString& text, bool full);

    // The artwork text of the program's own user interface: the image's
    // bytes as URL-safe Base64 without padding; "" for no bytes.
    static QString ArtworkText(const QByteArray& image);
    // The registered image of an artwork text, read with or without
    // padding; null for "" and for text holding no bytes.
    static OxByteArrayPtr ArtworkFromText(const QString& text);

private:
    // The registered image with these bytes; null when there is none.
    static OxByteArrayPtr FindRegistered(const QByteArray& bytes);

    // Address of each live shared image -> a weak pointer to it. Owns
    // nothing; never destroyed, so images that outlive static destruction
    // can still leave it.
    static QHash<OxByteArray*, boost::weak_ptr<OxByteArray>>* m_artworkReuse;
};
