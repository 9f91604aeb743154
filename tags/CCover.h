// CCover: cover art taken out of audio files, and the size covers are kept
// at.
//
// Covers are stored as the encoded bytes of an image file (JPEG, PNG...).
// A picture larger than 600 pixels on either side is kept as a 600 by 600
// JPEG (aspect ratio ignored, smooth scaling, quality 70), so that tracks,
// undo commands and projects carry small images.
#pragma once

#include <QByteArray>

class QImage;

namespace TagLib {
class FileRef;
}

class CCover
{
public:
    // Replaces data by the first embedded cover of an opened file: the first
    // attached picture of an MP3 (else its APE cover), the first picture of
    // a FLAC file (else its first attached picture), the first "covr" cover
    // of an MPEG-4 file, the first valid "WM/Picture" of an ASF file, the
    // APE cover of APE and Musepack files. False, with data untouched, when
    // the file has none or is of another type. Neither decodes nor checks
    // the bytes.
    static bool GetEmbeddedData(const TagLib::FileRef& file, QByteArray& data);

    // True when image is larger than 600 pixels on either side.
    static bool IsOversized(const QImage& image);
    // image as JPEG bytes at quality 70, scaled to exactly 600 by 600 first
    // when it is oversized; empty when the image is null or cannot be
    // encoded.
    static QByteArray EncodeJpeg(const QImage& image);
};
