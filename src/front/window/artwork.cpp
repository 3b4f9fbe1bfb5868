/*
 * Makes the window's picture and the program's icon: at device pixel ratio 1 from pixels compiled
 * into the program, at any other ratio by rendering the SVG resource at the screen's own pixel
 * size.
 */
#include "front/window/artwork.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

#include "front/window/ready_pixels.h"

namespace zarvik {
namespace {

// The compiled pixels are square, four bytes each, premultiplied ARGB; the QImage below reads rows
// of kArtSize * 4 bytes.
constexpr int kArtSize = kReadyPixelsSide;

// Pixels made at build time: no image file read, and so no image-format
// plugins loaded, before the first frame.
QPixmap ready(const unsigned char* pixels) {
    return QPixmap::fromImage(
        QImage(pixels, kArtSize, kArtSize, kArtSize * 4, QImage::Format_ARGB32_Premultiplied));
}

QPixmap rendered(const QString& svg, int pixels) {
    QPixmap pixmap(pixels, pixels);
    // A new pixmap's contents are undefined, and the SVG need not cover every pixel.
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(svg);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

}  // namespace

QPixmap picture_for(qreal device_pixel_ratio) {
    if (device_pixel_ratio == 1.0) return ready(kPicturePixels);
    QPixmap pixmap =
        rendered(QStringLiteral(":/zarvik/picture.svg"), static_cast<int>(std::lround(kArtSize * device_pixel_ratio)));
    pixmap.setDevicePixelRatio(device_pixel_ratio);
    return pixmap;
}

QIcon first_frame_icon() {
    QIcon icon;
    icon.addPixmap(ready(kIconPixels));
    return icon;
}

QIcon application_icon() {
    QIcon icon = first_frame_icon();
    // Rendering these sizes is slow, so the drop window shows first_frame_icon until its first
    // frame is drawn.
    for (const int pixels : {16, 24, 48, 64, 128, 256})
        icon.addPixmap(rendered(QStringLiteral(":/zarvik/icon.svg"), pixels));
    return icon;
}

}  // namespace zarvik
