// Saves the window's picture as the window draws it on a screen of the given
// scale, so that the end-to-end test can compare it with the compositor's
// screenshot pixel for pixel.
//
//   zarvik_picture_at_scale SCALE FILE.png

#include <QGuiApplication>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>

#include "front/window/artwork.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zarvik_picture_at_scale SCALE FILE.png\n");
        return 2;
    }
    const double scale = std::atof(argv[1]);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (!zarvik::picture_for(scale).save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "zarvik_picture_at_scale: %s: cannot write the picture\n", argv[2]);
        return 1;
    }
    return 0;
}
