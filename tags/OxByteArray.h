// OxByteArray: the encoded bytes (JPEG or PNG) of one cover image.
//
// Covers are shared: every tag record whose cover holds the same bytes
// points at one OxByteArray, registered with OxTagInfo::FindExistingArtwork.
// Once registered an image is owned only through shared pointers, and its
// destructor takes it out of the registry, so the registry never names a
// dead image.
#pragma once

#include <QByteArray>

#include <boost/shared_ptr.hpp>

class OxByteArray : public QByteArray
{
public:
    using QByteArray::QByteArray;
    OxByteArray() = default;
    explicit OxByteArray(const QByteArray& bytes) : QByteArray(bytes) {}
    ~OxByteArray();
};

using OxByteArrayPtr = boost::shared_ptr<OxByteArray>;
