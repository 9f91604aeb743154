// OxArtworkImageProvider: a cover picture from its artwork text.
//
// The artwork text is the URL-safe Base64 of the image file's bytes, with or
// without "=" padding. A text that is empty or holds no readable picture
// gives a placeholder: a grey square crossed by a black X, drawn with a pen
// as wide as the device pixel ratios ask. Pixel ratios come from the
// controller (g_controller); without one both count as 1. UI thread only.
#pragma once

#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>

class OxArtworkImageProvider : public QObject
{
public:
    // The picture at requestedSize (a side below 1: its own size; squeezed
    // or stretched to fit, never letter-boxed), or the placeholder at
    // requestedSize (200 for a side below 1). size receives the size of the
    // result when it is not null.
    QPixmap requestPixmap(const QString& id, QSize* size, const QSize& requestedSize);
};
