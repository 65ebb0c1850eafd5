/*
 * Turns the kit's colours, paints and shapes into the Qt objects a painter needs. A named colour
 * is looked up in a table for the light or dark appearance, while a custom one brings its own
 * components; both then get the colour's own alpha and are clamped. Brushes and paths are built
 * against the rectangle they are given, so a gradient or outline must be made again when that
 * rectangle moves or changes size. Nothing is cached or shared between calls.
 */
#include "adapters/qt/QtPaint.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <variant>

namespace qc {

namespace {

// Components run from 0 to 1, not 0 to 255; alpha is the swatch's own, before the colour's alpha
// multiplies it.
struct Swatch {
    double red, green, blue, alpha;
};

// Our palette: saturated hues that keep their character on white and on near-black, each a touch
// brighter in the dark appearance, where darker tones would sink into the background.
Swatch swatch(ColorName name, Appearance appearance) {
    const bool dark = appearance == Appearance::dark;
    // The text tones are one ink, black on light and white on dark, told apart by alpha alone, so
    // they blend with whatever lies behind them.
    const double ink = dark ? 1.0 : 0.0;
    switch (name) {
    case ColorName::primary:
        return {ink, ink, ink, 0.85};
    case ColorName::secondary:
        return {ink, ink, ink, dark ? 0.55 : 0.50};
    case ColorName::tertiary:
        return {ink, ink, ink, dark ? 0.25 : 0.26};
    case ColorName::blue:
    case ColorName::accent:
        return dark ? Swatch{0.04, 0.52, 1.00, 1} : Swatch{0.00, 0.48, 1.00, 1};
    case ColorName::purple:
        return dark ? Swatch{0.75, 0.35, 0.95, 1} : Swatch{0.69, 0.32, 0.87, 1};
    case ColorName::indigo:
        return dark ? Swatch{0.37, 0.36, 0.90, 1} : Swatch{0.35, 0.34, 0.84, 1};
    case ColorName::teal:
        return dark ? Swatch{0.25, 0.78, 0.88, 1} : Swatch{0.19, 0.69, 0.78, 1};
    case ColorName::orange:
        return dark ? Swatch{1.00, 0.62, 0.04, 1} : Swatch{1.00, 0.58, 0.00, 1};
    case ColorName::green:
        return dark ? Swatch{0.19, 0.82, 0.35, 1} : Swatch{0.16, 0.74, 0.33, 1};
    case ColorName::red:
        return dark ? Swatch{1.00, 0.27, 0.23, 1} : Swatch{1.00, 0.23, 0.19, 1};
    case ColorName::gray:
        return dark ? Swatch{0.60, 0.60, 0.63, 1} : Swatch{0.56, 0.56, 0.58, 1};
    case ColorName::brown:
        return dark ? Swatch{0.67, 0.55, 0.40, 1} : Swatch{0.64, 0.52, 0.37, 1};
    case ColorName::white:
        return {1, 1, 1, 1};
    case ColorName::black:
        return {0, 0, 0, 1};
    case ColorName::windowBackground:
        return dark ? Swatch{0.14, 0.14, 0.15, 1} : Swatch{0.95, 0.95, 0.95, 1};
    case ColorName::regularMaterial:
        // No blur behind the window here: the sidebar's material is a flat tone beside the background.
        return dark ? Swatch{0.18, 0.18, 0.19, 1} : Swatch{0.91, 0.91, 0.92, 1};
    case ColorName::clear:
        return {0, 0, 0, 0};
    case ColorName::custom:
        break;
    }
    // Opaque black for a custom colour, which has no entry here; toQColor takes its components
    // directly and doesn't ask for one.
    return {0, 0, 0, 1};
}

// Maps fractions of the rectangle to its coordinates: (0.5, 1) in a 100 by 40 rectangle at (10,
// 20) gives (60, 60).
QPointF pointIn(const UnitPoint& point, const QRectF& rect) {
    return {rect.left() + point.x * rect.width(), rect.top() + point.y * rect.height()};
}

// One corner of a continuous rounded rectangle: from the point `reach` along the incoming edge, a cubic
// that stays close to the edges for longer than a circular arc would.
void smoothCorner(QPainterPath& path, QPointF corner, QPointF towardsStart, QPointF towardsEnd,
                  double reach) {
    const QPointF start = corner + towardsStart * reach;
    const QPointF end = corner + towardsEnd * reach;
    // Draws the straight side left over since the previous corner, so the caller adds no lines
    // itself.
    path.lineTo(start);
    // Control points at 0.28 of the reach from the corner pull the curve outwards; a circular arc
    // would have them at about 0.45.
    path.cubicTo(corner + towardsStart * (reach * 0.28), corner + towardsEnd * (reach * 0.28), end);
}

// In a 100 by 40 rectangle, radius 10 gives a reach of 12.8, while radius 20 would give 25.6 and
// is held to 20.
QPainterPath continuousRoundedRect(const QRectF& rect, double radius) {
    // A continuous corner of radius r begins about 1.28 r from the corner; it cannot reach past the
    // middle of a side.
    const double reach = std::min({radius * 1.28, rect.width() / 2, rect.height() / 2});
    QPainterPath path;
    if (reach <= 0) {
        path.addRect(rect);
        return path;
    }
    const QPointF left(-1, 0), right(1, 0), up(0, -1), down(0, 1);
    // Starts just past the top left corner and goes clockwise; the last corner ends at this same
    // point, so the corners must keep this order.
    path.moveTo(rect.left() + reach, rect.top());
    smoothCorner(path, rect.topRight(), left, down, reach);
    smoothCorner(path, rect.bottomRight(), up, left, reach);
    smoothCorner(path, rect.bottomLeft(), right, up, reach);
    smoothCorner(path, rect.topLeft(), down, right, reach);
    path.closeSubpath();
    return path;
}

} // namespace

QColor toQColor(const Color& color, Appearance appearance) {
    Swatch s = color.name == ColorName::custom ? Swatch{color.rgb.red, color.rgb.green, color.rgb.blue, 1}
                                               : swatch(color.name, appearance);
    // The two alphas multiply: primary (0.85) at half opacity comes out at 0.425.
    const double alpha = std::clamp(s.alpha * color.alpha, 0.0, 1.0);
    return QColor::fromRgbF(static_cast<float>(std::clamp(s.red, 0.0, 1.0)),
                            static_cast<float>(std::clamp(s.green, 0.0, 1.0)),
                            static_cast<float>(std::clamp(s.blue, 0.0, 1.0)), static_cast<float>(alpha));
}

QBrush toBrush(const Paint& paint, const QRectF& rect, Appearance appearance) {
    if (const auto* color = std::get_if<Color>(&paint)) return QBrush(toQColor(*color, appearance));
    const auto& gradient = std::get<LinearGradient>(paint);
    QLinearGradient linear(pointIn(gradient.start, rect), pointIn(gradient.end, rect));
    // Stops clamped to the same end share one position, where QGradient keeps the last colour set.
    for (const auto& stop : gradient.stops)
        linear.setColorAt(std::clamp(stop.location, 0.0, 1.0), toQColor(stop.color, appearance));
    return QBrush(linear);
}

QPainterPath shapePath(const Shape& shape, const QRectF& rect) {
    QPainterPath path;
    switch (shape.kind) {
    case ShapeKind::rectangle:
        path.addRect(rect);
        break;
    case ShapeKind::roundedRectangle:
        if (shape.cornerStyle == CornerStyle::continuous)
            return continuousRoundedRect(rect, shape.cornerRadius);
        {
            const double radius = std::min({shape.cornerRadius, rect.width() / 2, rect.height() / 2});
            path.addRoundedRect(rect, radius, radius);
        }
        break;
    case ShapeKind::circle: {
        const double side = std::min(rect.width(), rect.height());
        // Centred on the shorter side: in a 100 by 40 rectangle the circle is 40 wide, with 30
        // free on either side.
        path.addEllipse(QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side));
        break;
    }
    case ShapeKind::capsule: {
        const double radius = std::min(rect.width(), rect.height()) / 2;
        path.addRoundedRect(rect, radius, radius);
        break;
    }
    case ShapeKind::ellipse:
        path.addEllipse(rect);
        break;
    }
    return path;
}

qreal deviceScale(const QPainter& painter) {
    // The device transform carries the picture's scale as well as the painter's own.
    const QTransform transform = painter.deviceTransform();
    // The length of the transformed horizontal unit vector, which rotation leaves alone: at scale
    // 2 turned by 90 degrees, m11 is 0 and m12 is 2 in size, giving 2. Vertical scale isn't
    // measured.
    const qreal scale = std::sqrt(transform.m11() * transform.m11() + transform.m12() * transform.m12());
    // A transform that flattens the horizontal axis yields 1, so the result can be divided by.
    return scale > 0 ? scale : 1;
}

} // namespace qc
