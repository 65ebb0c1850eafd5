/*
 * Builds gradients from bare colours, placed at even steps, or from stops whose locations the
 * caller has chosen.
 */
#include "kit/Paint.h"

#include <utility>

namespace qc {

LinearGradient::LinearGradient(std::vector<Color> colors, UnitPoint startPoint, UnitPoint endPoint)
    : start(startPoint), end(endPoint) {
    const std::size_t count = colors.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Three colours land at 0, 0.5 and 1; a lone colour sits at 0, which avoids dividing zero
        // by zero.
        double location = count > 1 ? static_cast<double>(i) / static_cast<double>(count - 1) : 0;
        stops.push_back(GradientStop{colors[i], location});
    }
}

LinearGradient LinearGradient::withStops(std::vector<GradientStop> stops, UnitPoint startPoint,
                                         UnitPoint endPoint) {
    LinearGradient gradient;
    gradient.stops = std::move(stops);
    gradient.start = startPoint;
    gradient.end = endPoint;
    return gradient;
}

} // namespace qc
