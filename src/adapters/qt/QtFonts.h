#pragma once

#include "kit/Font.h"

#include <QFont>

namespace qc {

// The font Qt draws a kit font with. Kit sizes are points, and views are drawn one pixel per point at
// scale 1, so the size becomes a pixel size whatever the screen's dots per inch. Designs map to
// families found on a Debian desktop (the fonts that scripts/setup installs first, then common
// fallbacks); tracking adds that many pixels between letters.
QFont toQFont(const Font& font, double tracking = 0);

// The families tried for a design, best first.
QStringList fontFamilies(Design design);

} // namespace qc
