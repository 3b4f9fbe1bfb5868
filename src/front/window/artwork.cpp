#include "front/window/artwork.h"

#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace zarvik {
namespace {

constexpr int kArtSize = 32;

QPixmap rendered(const QString& svg, int pixels) {
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(svg);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

}  // namespace

QPixmap picture_for(qreal device_pixel_ratio) {
    if (device_pixel_ratio == 1.0) return QPixmap(QStringLiteral(":/zarvik/picture.png"));
    QPixmap pixmap =
        rendered(QStringLiteral(":/zarvik/picture.svg"), static_cast<int>(std::lround(kArtSize * device_pixel_ratio)));
    pixmap.setDevicePixelRatio(device_pixel_ratio);
    return pixmap;
}

QIcon first_frame_icon() {
    QIcon icon;
    icon.addFile(QStringLiteral(":/zarvik/icon.png"), QSize(kArtSize, kArtSize));
    return icon;
}

QIcon application_icon() {
    QIcon icon = first_frame_icon();
    for (const int pixels : {16, 24, 48, 64, 128, 256})
        icon.addPixmap(rendered(QStringLiteral(":/zarvik/icon.svg"), pixels));
    return icon;
}

}  // namespace zarvik
