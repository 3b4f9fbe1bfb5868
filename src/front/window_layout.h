// The drop window's geometry and timing, whichever toolkit draws it. Lengths
// are logical pixels (one pixel at 96 dots per inch, or at a scale of 1); a
// face scales them to the screen.
#pragma once

#include <cstdint>

namespace zarvik::layout {

// The client area.
inline constexpr int kWidth = 91;
inline constexpr int kHeight = 35;
// The picture, in the top-left corner.
inline constexpr int kPictureSize = 32;
// The progress bar along the bottom, under the picture, while a join runs.
inline constexpr int kProgressBarHeight = 3;

// How wide the progress bar is across a client area `width` pixels wide, the
// join `permille` done; rounded to the nearest pixel.
constexpr int progress_bar_width(int width, int permille) { return (width * permille + 500) / 1000; }

// How long the badge of a finished drop stays on the picture.
inline constexpr int kBadgeMilliseconds = 4000;
// How long the notice beside the window stays up (an earlier output replaced).
inline constexpr int kNoticeMilliseconds = 8000;
// How long the tip that a join is running stays up for a refused drag.
inline constexpr int kBusyTipMilliseconds = 5000;
// How long a join runs before a screen reader is told that it runs.
inline constexpr int kDescribeAJoinAfterMilliseconds = 500;

struct Point {
    double x, y;
};

struct Colour {
    std::uint8_t red, green, blue;
};

// The badge: a disc on the picture's lower right corner with a white rim, and
// on it a tick on green when the output was made from everything, an "i" on
// blue when it also replaced an earlier output, an exclamation mark on orange
// otherwise (OutcomeMark).
inline constexpr double kBadgeLeft = 19, kBadgeTop = 19, kBadgeSize = 13;
inline constexpr Colour kBadgeGood{0x2e, 0x9e, 0x44};
inline constexpr Colour kBadgeReplaced{0x1c, 0x64, 0xd8};
inline constexpr Colour kBadgeWarning{0xd9, 0x6c, 0x00};
inline constexpr double kBadgeStroke = 1.8;  // of the tick, the "i" and the exclamation mark
inline constexpr Point kTick[] = {{22.5, 25.5}, {24.8, 27.8}, {28.5, 23.0}};
inline constexpr Point kExclamationTop{25.5, 22.3}, kExclamationBottom{25.5, 26.3};
inline constexpr Point kExclamationDot{25.5, 28.8};
inline constexpr Point kInfoDot{25.5, 22.2};
inline constexpr Point kInfoTop{25.5, 24.7}, kInfoBottom{25.5, 28.7};

}  // namespace zarvik::layout
