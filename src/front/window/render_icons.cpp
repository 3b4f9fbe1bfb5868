// Build-time tool: renders the icon's SVG into the PNG sizes a desktop's icon
// theme looks for, so that every size is drawn from the SVG rather than scaled
// from another bitmap.
//
//   zarvik_render_icons ICON.SVG HICOLOR_FOLDER SIZE...
//
// writes HICOLOR_FOLDER/SIZExSIZE/apps/zarvik.png for each SIZE.

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s ICON.SVG HICOLOR_FOLDER SIZE...\n", argv[0]);
        return 2;
    }
    // Painting into an image needs no application object, so no display.
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "zarvik_render_icons: %s: not a readable SVG\n", argv[1]);
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[2])).arg(size);
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        const QString path = folder + QStringLiteral("/zarvik.png");
        if (!QDir().mkpath(folder) || !image.save(path)) {
            std::fprintf(stderr, "zarvik_render_icons: %s: cannot write\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
