/*
 * Lays a small semibold symbol over a rounded square that is filled with the same tint at 16
 * percent opacity.
 */
#include "popover/IconChip.h"

#include "kit/Builders.h"

namespace qc {

Node IconChip(std::string system, Color tint) {
    constexpr double side = 26;
    return ZStack({RoundedRectangle(7, CornerStyle::continuous).fill(tint.opacity(0.16)).frame(side, side),
                   Image(std::move(system)).font(12, Weight::semibold).foreground(tint)})
        .frame(side, side);
}

} // namespace qc
