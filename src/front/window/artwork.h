// The window's picture and the program's icon, crisp at every scale: at scale 1
// the 32 x 32 PNG drawn for that grid (its pixels, decoded when the program is built), at any other scale the SVG it was drawn
// from, rendered for the screen's pixels rather than the PNG blown up.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace zarvik {

// The picture for a screen of this device pixel ratio; 32 x 32 logical pixels.
QPixmap picture_for(qreal device_pixel_ratio);

// The icon at the sizes desktops ask for.
QIcon application_icon();
// The icon at 32 x 32 only, from its PNG's pixels: nothing drawn or decoded, for a
// window's first frame.
QIcon first_frame_icon();

}  // namespace zarvik
