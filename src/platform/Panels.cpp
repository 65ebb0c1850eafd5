/*
 * Computes the rectangle in which a picture covers given bounds, without drawing anything.
 */
#include "platform/Panels.h"

#include <algorithm>

namespace qc {

std::optional<ScreenRect> aspectFillRect(const ScreenRect& bounds, double pictureWidth,
                                         double pictureHeight) {
    // Negating the test also turns away NaN sizes, for which a plain <= 0 check would be false.
    if (!(pictureWidth > 0) || !(pictureHeight > 0)) return std::nullopt;
    const double scale = std::max(bounds.width / pictureWidth, bounds.height / pictureHeight);
    const double width = pictureWidth * scale;
    const double height = pictureHeight * scale;
    // A 200 by 100 picture in a 100 by 100 square at x 0 gets scale 1 and x -50.
    return ScreenRect{bounds.x + bounds.width / 2 - width / 2, bounds.y + bounds.height / 2 - height / 2,
                      width, height};
}

} // namespace qc
