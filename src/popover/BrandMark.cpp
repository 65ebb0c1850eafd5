#include "popover/BrandMark.h"

#include "kit/Builders.h"

#include <algorithm>

namespace qc {

Node BrandMark(double size) {
    const double corner = 0.3 * size;
    // The outline would vanish on a small mark: it never gets thinner than half a point.
    const double border = std::max(0.5, 0.025 * size);
    return ZStack(
               {RoundedRectangle(corner, CornerStyle::continuous).fill(Color::white),
                RoundedRectangle(corner, CornerStyle::continuous)
                    .strokeBorder(Color::black.opacity(0.1), border),
                Image("shield.fill").font(0.62 * size, Weight::bold).foreground(Color::black),
                Text("Q").font(0.3 * size, Weight::black).foreground(Color::white).offset(0, -0.03 * size)})
        .frame(size, size)
        .shadow(Color::black.opacity(0.12), 0.06 * size, 0, 0.02 * size);
}

} // namespace qc
