#include "kit/FlowPlacement.h"

#include <algorithm>

namespace qc {

FlowPlacement FlowPlacement::arrange(const std::vector<Size>& children, std::optional<double> availableWidth,
                                     double spacing) {
    FlowPlacement placement;
    placement.origins.reserve(children.size());
    double x = 0;
    double y = 0;
    double rowHeight = 0;
    for (const Size& child : children) {
        // x carries the spacing after the previous child, so a child wraps as soon as it would not fit
        // behind that gap; the first of a row never wraps, however wide.
        if (availableWidth && x + child.width > *availableWidth && x > 0) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        placement.origins.push_back({x, y});
        x += child.width + spacing;
        rowHeight = std::max(rowHeight, child.height);
    }
    placement.size = {availableWidth.value_or(0), y + rowHeight};
    return placement;
}

} // namespace qc
