// Build-time tool: decodes the window's 32 x 32 PNGs into the pixels Qt
// paints from (ARGB32 premultiplied, in this machine's byte order) and
// writes them out as C++ arrays. The window's first frame then reads no
// image file: the first one a program reads makes Qt load every image-format
// plugin it has, which cost more than a tenth of the first frame.
//
//   zarvik_make_ready_pixels OUTPUT.cpp NAME=IMAGE.png...
//
// defines, for each NAME, `const unsigned char NAME[]` in namespace zarvik,
// as front/window/ready_pixels.h declares them.

#include <QFileInfo>
#include <QImage>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "front/window/ready_pixels.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp NAME=IMAGE.png...\n", argv[0]);
        return 2;
    }
    std::string text =
        "// Made by zarvik_make_ready_pixels from the images named below: not to be edited.\n"
        "#include \"front/window/ready_pixels.h\"\n\nnamespace zarvik {\n";
    for (int i = 2; i < argc; ++i) {
        const char* equals = std::strchr(argv[i], '=');
        if (equals == nullptr) {
            std::fprintf(stderr, "zarvik_make_ready_pixels: %s: not NAME=IMAGE\n", argv[i]);
            return 2;
        }
        const std::string name(argv[i], static_cast<std::size_t>(equals - argv[i]));
        const QString path = QString::fromLocal8Bit(equals + 1);
        const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) {
            std::fprintf(stderr, "zarvik_make_ready_pixels: %s: not a readable image\n", equals + 1);
            return 1;
        }
        if (image.width() != zarvik::kReadyPixelsSide || image.height() != zarvik::kReadyPixelsSide) {
            std::fprintf(stderr, "zarvik_make_ready_pixels: %s: %d x %d, not %d x %d\n", equals + 1, image.width(),
                         image.height(), zarvik::kReadyPixelsSide, zarvik::kReadyPixelsSide);
            return 1;
        }
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a
        // literal added to a string.
        text += "\n// ";
        text += QFileInfo(path).fileName().toStdString();
        text += "\nalignas(4) extern const unsigned char ";
        text += name;
        text += "[kReadyPixelsBytes] = {";
        for (int row = 0; row < image.height(); ++row) {
            const uchar* line = image.constScanLine(row);
            text += "\n   ";
            for (int byte = 0; byte < zarvik::kReadyPixelsSide * 4; ++byte) {
                text += ' ';
                text += std::to_string(line[byte]);
                text += ',';
            }
        }
        text += "\n};\n";
    }
    text += "\n}  // namespace zarvik\n";
    std::FILE* out = std::fopen(argv[1], "w");
    const bool written = out != nullptr && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (out == nullptr || std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "zarvik_make_ready_pixels: %s: cannot write: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    return 0;
}
