// The window's picture and the program's icon at 32 x 32 as ready pixels,
// decoded from res/picture.png and res/icon.png when the program is built:
// ARGB32 premultiplied, in this machine's byte order, 32 rows of 128 bytes.
#pragma once

namespace zarvik {

inline constexpr int kReadyPixelsSide = 32;
inline constexpr int kReadyPixelsBytes = kReadyPixelsSide * kReadyPixelsSide * 4;

// QImage wraps pixels only at a 4-byte boundary.
alignas(4) extern const unsigned char kPicturePixels[kReadyPixelsBytes];
alignas(4) extern const unsigned char kIconPixels[kReadyPixelsBytes];

}  // namespace zarvik
