/*
 * Asks the artwork provider for pixmaps by URL-safe Base64 text and checks the pixels that come
 * back: a grey placeholder with black diagonals when the text holds no readable picture, otherwise
 * the decoded picture stretched to the requested size. The helpers build picture bytes, turn them
 * into request text and read single pixels; the fixture holds one provider and the placeholder
 * check. The pen test also passes the controller a painter on a doubled pixmap, because the width
 * of the diagonals follows the pixel ratio seen there.
 */
#include "ControllerHarness.h"
#include "OxArtworkImageProvider.h"
#include "OxQmlController.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace {

// The colour name "gray" is #808080 in Qt, which differs from the constant Qt::gray, so the two
// cannot be exchanged here.
const QColor kGrey("gray");

// A picture whose left half is red and right half blue, as file bytes.
QByteArray TwoColourPicture(int width, int height, const char* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The painter is a temporary that ends with this statement, so the image is no longer being
    // painted on when it is saved. At width 600, columns 0 to 299 turn red.
    QPainter(&image).fillRect(0, 0, width / 2, height, Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QString ArtworkText(const QByteArray& bytes, bool padded)
{
    return QString::fromLatin1(bytes.toBase64(padded ? QByteArray::Base64UrlEncoding
                                                     : QByteArray::Base64UrlEncoding
                                                         | QByteArray::OmitTrailingEquals));
}

QColor Pixel(const QPixmap& pixmap, int x, int y)
{
    return pixmap.toImage().pixelColor(x, y);
}

} // namespace

class OxArtworkImageProviderTest : public HarnessTest
{
protected:
    // The placeholder: grey, both diagonals black.
    void ExpectPlaceholder(const QPixmap& pixmap, int width, int height, const char* what)
    {
        // A wrong size ends the helper here, before pixels outside the pixmap are read.
        ASSERT_EQ(pixmap.size(), QSize(width, height)) << what;
        for (int i : {0, width / 4, width / 2, width - 1}) {
            // The row follows the shape of the pixmap: at 120 x 200, column 30 gives row 50 on the
            // falling diagonal and row 149 on the rising one.
            const int y = i * height / width;
            EXPECT_EQ(Pixel(pixmap, i, y), QColor(Qt::black)) << what << " falling diagonal at " << i;
            EXPECT_EQ(Pixel(pixmap, i, height - 1 - y), QColor(Qt::black)) << what << " rising diagonal at " << i;
        }
        // These three points lie far from both diagonals: at 150 x 150 they are (75, 18), (18, 75)
        // and (149, 75).
        EXPECT_EQ(Pixel(pixmap, width / 2, height / 8), kGrey) << what;
        EXPECT_EQ(Pixel(pixmap, width / 8, height / 2), kGrey) << what;
        EXPECT_EQ(Pixel(pixmap, width - 1, height / 2), kGrey) << what;
    }

    OxArtworkImageProvider provider;
};

TEST_F(OxArtworkImageProviderTest, PlaceholderForNoPictureOrUnreadableBytes)
{
    QSize size;
    ExpectPlaceholder(provider.requestPixmap("", &size, QSize(150, 150)), 150, 150, "empty text");
    EXPECT_EQ(size, QSize(150, 150));
    // A side that is zero or negative becomes 200, each side by itself: 120 x -1 below gives 120 x
    // 200.
    ExpectPlaceholder(provider.requestPixmap("", &size, QSize(0, 0)), 200, 200, "no size");
    EXPECT_EQ(size, QSize(200, 200));
    ExpectPlaceholder(provider.requestPixmap("", &size, QSize(120, -1)), 120, 200, "no height");
    const QString notAnImage = ArtworkText("this is no picture at all", true);
    ExpectPlaceholder(provider.requestPixmap(notAnImage, &size, QSize(150, 150)), 150, 150, "no image");
    // The size pointer may be null; the placeholder must come back all the same.
    ExpectPlaceholder(provider.requestPixmap("%%%", nullptr, QSize(150, 150)), 150, 150, "no Base64");
}

// Black pixels of the falling diagonal in one column, away from the crossing.
int StrokeHeight(const QPixmap& pixmap)
{
    int black = 0;
    // In column 25 of a 100 x 100 placeholder the falling diagonal lies near row 25 and the rising
    // one near row 74, so rows 10 to 39 meet the first alone.
    for (int y = 10; y < 40; ++y)
        black += Pixel(pixmap, 25, y) == QColor(Qt::black);
    return black;
}

// The pen is twice the largest device pixel ratio the controller has seen:
// 2 pixels at first, 4 once a painter on a doubled device was seen. A line
// of width w at 45 degrees covers about w x 1.41 pixels of a column.
TEST_F(OxArtworkImageProviderTest, PenFollowsTheLargestPixelRatio)
{
    QSize size;
    // Only pixels of exact black are counted: 2 x 1.41 is about 2.8 and comes out as 3, 4 x 1.41
    // is about 5.6 and comes out as 5.
    EXPECT_EQ(StrokeHeight(provider.requestPixmap("", &size, QSize(100, 100))), 3);
    MakeDocument();
    EXPECT_EQ(StrokeHeight(provider.requestPixmap("", &size, QSize(100, 100))), 3);
    QPixmap doubled(4, 4);
    doubled.setDevicePixelRatio(2);
    QPainter painter(&doubled);
    controller->OxDevicePixelRatio(&painter);
    EXPECT_EQ(StrokeHeight(provider.requestPixmap("", &size, QSize(100, 100))), 5);
}

TEST_F(OxArtworkImageProviderTest, PicturesAreScaledToTheRequestWithoutKeepingTheirShape)
{
    const QString wide = ArtworkText(TwoColourPicture(600, 300, "PNG"), true);
    QSize size;
    // 600 x 300 shrinks by four across and by two down, so the colours meet at column 75. Columns
    // 10 and 140 are far enough from there to stay unblended.
    QPixmap scaled = provider.requestPixmap(wide, &size, QSize(150, 150));
    EXPECT_EQ(size, QSize(150, 150));
    ASSERT_EQ(scaled.size(), QSize(150, 150));
    // Squeezed, not letter-boxed: red to the middle, blue after it, top to bottom.
    for (int y : {0, 75, 149}) {
        EXPECT_EQ(Pixel(scaled, 10, y), QColor(Qt::red)) << y;
        EXPECT_EQ(Pixel(scaled, 140, y), QColor(Qt::blue)) << y;
    }

    QPixmap own = provider.requestPixmap(wide, &size, QSize(0, 0));
    EXPECT_EQ(size, QSize(600, 300));
    EXPECT_EQ(own.size(), QSize(600, 300));

    const QByteArray squareBytes = TwoColourPicture(150, 150, "JPG");
    QImage square;
    ASSERT_TRUE(square.loadFromData(squareBytes));
    QPixmap untouched = provider.requestPixmap(ArtworkText(squareBytes, true), &size, QSize(150, 150));
    EXPECT_EQ(size, QSize(150, 150));
    // JPEG loses detail, so the expected pixels come from decoding the same bytes, not from the
    // drawn picture. Both sides go to one format because images of different formats do not
    // compare equal.
    EXPECT_EQ(untouched.toImage().convertToFormat(QImage::Format_RGB32), square.convertToFormat(QImage::Format_RGB32));
}

TEST_F(OxArtworkImageProviderTest, PaddingIsOptional)
{
    QByteArray bytes = TwoColourPicture(33, 17, "PNG");
    // Base64 needs padding only when the length is no multiple of three; one added byte is enough,
    // so the loop runs at most once.
    while (bytes.size() % 3 == 0)
        bytes.append('\0'); // trailing bytes after the image's end are ignored
    const QString padded = ArtworkText(bytes, true);
    const QString unpadded = ArtworkText(bytes, false);
    ASSERT_TRUE(padded.endsWith('='));
    ASSERT_FALSE(unpadded.endsWith('='));
    QSize a, b;
    // An invalid QSize requests no scaling, so both answers have the picture's own 33 x 17.
    const QImage one = provider.requestPixmap(padded, &a, QSize()).toImage();
    const QImage two = provider.requestPixmap(unpadded, &b, QSize()).toImage();
    EXPECT_EQ(a, QSize(33, 17));
    EXPECT_EQ(b, QSize(33, 17));
    EXPECT_EQ(one, two);
}
