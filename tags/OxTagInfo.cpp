#include "OxTagInfo.h"

QHash<OxByteArray*, boost::weak_ptr<OxByteArray>>* OxTagInfo::m_artworkReuse =
    new QHash<OxByteArray*, boost::weak_ptr<OxByteArray>>;

namespace {

// Empty and null texts are the same value of a tag.
bool SameText(const QString& a, const QString& b)
{
    return (a.isEmpty() && b.isEmpty()) || a == b;
}

} // namespace

bool OxTagInfo::Equals(const OxTagInfo& other) const
{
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
    if (OxByteArrayPtr found = FindRegistered(*image)) {
        delete image;
        return found;
    }
    OxByteArrayPtr shared(image);
    m_artworkReuse->insert(image, shared);
    return shared;
}

OxByteArrayPtr OxTagInfo::FindExistingArtwork(const OxByteArrayPtr& image)
{
    if (!image || image->isEmpty())
        return OxByteArrayPtr();
    if (OxByteArrayPtr found = FindRegistered(*image))
        return found;
    m_artworkReuse->insert(image.get(), image);
    return image;
}

void OxTagInfo::DeleteArtwork(OxByteArray* image)
{
    m_artworkReuse->remove(image);
}
