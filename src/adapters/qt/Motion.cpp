/*
 * Blends two drawn values for one step of an animation. Optional paints and strokes hand their
 * paint to the Paint overload, which mixes gradients stop by stop through the Color overload; that
 * one resolves both colours for the appearance and leaves the arithmetic to the QColor overload.
 * Nothing is kept between calls.
 */
#include "adapters/qt/Motion.h"

#include <algorithm>

namespace qc {

namespace {

double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

// A flat colour as a gradient with the stops of another, so that the two can mix.
LinearGradient spread(const Color& color, const LinearGradient& like) {
    LinearGradient gradient = like;
    for (GradientStop& stop : gradient.stops)
        stop.color = color;
    return gradient;
}

// Exact comparison; the equal stop counts it requires also let the caller index both lists
// together.
bool sameGeometry(const LinearGradient& a, const LinearGradient& b) {
    if (a.start != b.start || a.end != b.end || a.stops.size() != b.stops.size()) return false;
    for (std::size_t i = 0; i < a.stops.size(); ++i) {
        if (a.stops[i].location != b.stops[i].location) return false;
    }
    return true;
}

} // namespace

QColor mix(const QColor& a, const QColor& b, double t) {
    if (t <= 0) return a;
    if (t >= 1) return b;
    const double alphaA = a.alphaF();
    const double alphaB = b.alphaF();
    const double alpha = lerp(alphaA, alphaB, t);
    // Both colours are clear here, and the channels below divide by alpha.
    if (alpha <= 0) return QColor::fromRgbF(0, 0, 0, 0);
    // Weights each channel by its own opacity, then divides the weight out. From clear black to
    // opaque red at t = 0.5, alpha is 0.5 and red is (0 + 1 * 0.5) / 0.5 = 1: pure red, half
    // opaque.
    auto channel = [&](double x, double y) {
        return std::clamp(lerp(x * alphaA, y * alphaB, t) / alpha, 0.0, 1.0);
    };
    return QColor::fromRgbF(static_cast<float>(channel(a.redF(), b.redF())),
                            static_cast<float>(channel(a.greenF(), b.greenF())),
                            static_cast<float>(channel(a.blueF(), b.blueF())), static_cast<float>(alpha));
}

Color mix(const Color& a, const Color& b, double t, Appearance appearance) {
    if (t <= 0) return a;
    if (t >= 1) return b;
    const QColor mixed = mix(toQColor(a, appearance), toQColor(b, appearance), t);
    return Color::custom(mixed.redF(), mixed.greenF(), mixed.blueF(), mixed.alphaF());
}

Paint mix(const Paint& a, const Paint& b, double t, Appearance appearance) {
    if (t <= 0) return a;
    if (t >= 1) return b;
    const auto* flatA = std::get_if<Color>(&a);
    const auto* flatB = std::get_if<Color>(&b);
    if (flatA && flatB) return mix(*flatA, *flatB, t, appearance);
    // At least one side is a gradient here, so a flat side borrows the other's geometry and stops.
    const LinearGradient from =
        flatA ? spread(*flatA, std::get<LinearGradient>(b)) : std::get<LinearGradient>(a);
    const LinearGradient to =
        flatB ? spread(*flatB, std::get<LinearGradient>(a)) : std::get<LinearGradient>(b);
    if (!sameGeometry(from, to)) return b;
    LinearGradient mixed = to;
    for (std::size_t i = 0; i < mixed.stops.size(); ++i)
        mixed.stops[i].color = mix(from.stops[i].color, to.stops[i].color, t, appearance);
    return mixed;
}

std::optional<Paint> mix(const std::optional<Paint>& a, const std::optional<Paint>& b, double t,
                         Appearance appearance) {
    // With nothing to mix on one side, b applies at once, even when it is empty.
    if (!a || !b) return b;
    return mix(*a, *b, t, appearance);
}

std::optional<Stroke> mix(const std::optional<Stroke>& a, const std::optional<Stroke>& b, double t,
                          Appearance appearance) {
    if (!a || !b) return b;
    // Whatever is not mixed below comes from b from the first step.
    Stroke mixed = *b;
    mixed.paint = mix(a->paint, b->paint, t, appearance);
    mixed.lineWidth = lerp(a->lineWidth, b->lineWidth, t);
    return mixed;
}

} // namespace qc
