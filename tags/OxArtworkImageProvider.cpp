/*
 * Decodes artwork text into a pixmap and falls back on a drawn placeholder. The placeholder is
 * made first on each request and is replaced only once the text has decoded into a picture.
 */
#include "OxArtworkImageProvider.h"

#include "OxQmlController.h"

#include <QColor>
#include <QPainter>
#include <QPen>

namespace {

QPixmap Placeholder(const QSize& requestedSize)
{
    // Each side falls back separately: a request of 0 by 50 gives 200 by 50.
    const int width = requestedSize.width() < 1 ? 200 : requestedSize.width();
    const int height = requestedSize.height() < 1 ? 200 : requestedSize.height();
    QPixmap pixmap(width, height);
    pixmap.fill(QColor("gray"));
    QPainter painter(&pixmap);
    const double screenRatio = OxQmlController::OxScreenDevicePixelRatio(g_controller);
    const int deviceRatio = g_controller ? g_controller->OxDevicePixelRatio(&painter) : 1;
    // The width is cut to a whole number: ratios of 1.25 and 1 give 2.5, so 2.
    painter.setPen(QPen(Qt::black, int(screenRatio * 2 * deviceRatio)));
    painter.drawLine(0, 0, width, height);
    painter.drawLine(0, height, width, 0);
    return pixmap;
}

} // namespace

QPixmap OxArtworkImageProvider::requestPixmap(const QString& id, QSize* size, const QSize& requestedSize)
{
    QPixmap result = Placeholder(requestedSize);
    QPixmap picture;
    if (!id.isEmpty()
        && picture.loadFromData(QByteArray::fromBase64(id.toLatin1(), QByteArray::Base64UrlEncoding))) {
        // Scaling needs both sides to be given; otherwise the picture keeps its own size.
        const bool resize = requestedSize.width() >= 1 && requestedSize.height() >= 1
            && picture.size() != requestedSize;
        result = resize ? picture.scaled(requestedSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation) : picture;
    }
    if (size)
        *size = result.size();
    return result;
}
