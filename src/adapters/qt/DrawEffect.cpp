/*
 * Draws a widget through a list of operations: opacity, clip, offset, scale and shadow. draw
 * captures the widget as a Layer and passes it through the apply overload for each operation in
 * turn, then paints the last layer at its origin. ops_ holds the list and uses mix for the steps
 * between two lists, refreshing the effect through its callback. boundingRectFor follows the same
 * geometry without pixels, so a change to how an operation moves or grows the layer has to be made
 * in both places.
 */
#include "adapters/qt/DrawEffect.h"

#include <QImage>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace qc {

namespace {

// The drawing so far: an image (with its device pixel ratio) and where its top-left corner sits in the
// widget's coordinates.
struct Layer {
    QImage image;
    QPointF origin;

    // In widget units, not pixels: an image 200 pixels wide at ratio 2 covers 100.
    QRectF rect() const {
        const qreal dpr = image.devicePixelRatio();
        return {origin, QSizeF(image.width() / dpr, image.height() / dpr)};
    }
};

QImage blankImage(const QSizeF& size, qreal dpr) {
    // Rounded up so that a fractional edge still has a pixel: 10.2 units at ratio 1.5 need 15.3,
    // so 16. The minimum of 1 keeps the image from being null, which a QPainter cannot open.
    QImage image(std::max(1, static_cast<int>(std::ceil(size.width() * dpr))),
                 std::max(1, static_cast<int>(std::ceil(size.height() * dpr))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    // A new QImage's pixels are uninitialized until filled.
    image.fill(Qt::transparent);
    return image;
}

QTransform scaleAbout(const Scale& scale, const QRectF& bounds) {
    // The anchor is a fraction of bounds, 0.5 being the middle. The transform's steps act on a
    // point last to first: anchor to zero, scale, back again. Halving about the middle of a span 0
    // to 100 takes 0 to 25 and 100 to 75.
    const QPointF anchor(bounds.left() + scale.anchor.x * bounds.width(),
                         bounds.top() + scale.anchor.y * bounds.height());
    return QTransform::fromTranslate(anchor.x(), anchor.y())
        .scale(scale.x, scale.y)
        .translate(-anchor.x(), -anchor.y());
}

// The blur of a shadow reaches about twice its radius.
double shadowReach(const Shadow& shadow) {
    // Used for both the layer's size and the effect's bounds, so the two agree. A radius of 3.2
    // reaches 7.
    return std::ceil(shadow.radius * 2);
}

Layer apply(const Layer& layer, const Opacity& op, const QRectF&, Appearance) {
    Layer out{blankImage(layer.rect().size(), layer.image.devicePixelRatio()), layer.origin};
    QPainter painter(&out.image);
    // Values beyond 0 to 1 are held at the nearer end.
    painter.setOpacity(std::clamp(op.value, 0.0, 1.0));
    painter.drawImage(QPointF(0, 0), layer.image);
    return out;
}

Layer apply(const Layer& layer, const Clip& op, const QRectF& bounds, Appearance) {
    Layer out{layer.image.copy(), layer.origin};
    out.image.setDevicePixelRatio(layer.image.devicePixelRatio());
    QPainter painter(&out.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    // The path is in widget coordinates, whereas the image starts at its own zero; this shift
    // lines them up. bounds stays that of the source, so an earlier Offset does not move the
    // shape.
    painter.translate(-layer.origin);
    painter.fillPath(shapePath(op.shape, bounds), Qt::black);
    return out;
}

Layer apply(const Layer& layer, const Offset& op, const QRectF&, Appearance) {
    // Only the origin moves; the pixels are shared, not redrawn.
    return {layer.image, layer.origin + QPointF(op.x, op.y)};
}

Layer apply(const Layer& layer, const Scale& op, const QRectF& bounds, Appearance) {
    const QTransform transform = scaleAbout(op, bounds);
    // The layer may already be larger than bounds or shifted, so its own rectangle is mapped,
    // while the anchor still comes from bounds.
    const QRectF target = transform.mapRect(layer.rect());
    Layer out{blankImage(target.size(), layer.image.devicePixelRatio()), target.topLeft()};
    QPainter painter(&out.image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(-target.topLeft());
    // Combined with the shift above rather than replacing it: points are scaled in widget
    // coordinates first, then moved so that target's corner lands on zero.
    painter.setTransform(transform, true);
    painter.drawImage(layer.origin, layer.image);
    return out;
}

Layer apply(const Layer& layer, const Shadow& op, const QRectF&, Appearance appearance) {
    const double reach = shadowReach(op);
    const QRectF source = layer.rect();
    // For a source of 100 by 100 at zero, radius 4 and y 2, reach is 8 and this spans -8 to 108
    // across and -6 to 110 down.
    const QRectF shadowRect = source.translated(op.x, op.y).adjusted(-reach, -reach, reach, reach);
    const QRectF target = source.united(shadowRect);
    const qreal dpr = layer.image.devicePixelRatio();

    QImage shadow = blankImage(target.size(), dpr);
    {
        // The inner block ends this painter before blurImage works on the same image.
        QPainter painter(&shadow);
        painter.drawImage(source.topLeft() - target.topLeft() + QPointF(op.x, op.y), layer.image);
        // Keeps the alpha already drawn and replaces the color, leaving the layer's silhouette in
        // the shadow's color.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRectF(QPointF(0, 0), target.size()), toQColor(op.color, appearance));
    }
    // Sigma is half the radius, and the ratio turns it into pixels, which blurImage counts in:
    // radius 4 at ratio 2 gives 4.
    blurImage(shadow, op.radius / 2 * dpr);

    Layer out{blankImage(target.size(), dpr), target.topLeft()};
    QPainter painter(&out.image);
    painter.drawImage(QPointF(0, 0), shadow);
    painter.drawImage(source.topLeft() - target.topLeft(), layer.image);
    return out;
}

// One horizontal or vertical pass of a box blur of the given half-width over every channel.
void boxPass(QImage& image, int half, bool horizontal) {
    const int width = image.width();
    const int height = image.height();
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    const int window = 2 * half + 1;
    // Holds the line's original values, since the loop overwrites the image while the window still
    // needs pixels already passed.
    std::vector<QRgb> line(static_cast<std::size_t>(length));
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> QRgb& {
            return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(l))[i]
                              : reinterpret_cast<QRgb*>(image.scanLine(i))[l];
        };
        for (int i = 0; i < length; ++i)
            line[static_cast<std::size_t>(i)] = at(i);
        int sums[4] = {0, 0, 0, 0};
        auto add = [&](int i, int sign) {
            // Pixels beyond the ends count as transparent while the divisor stays the full window,
            // so edges fade out.
            if (i < 0 || i >= length) return;
            const QRgb p = line[static_cast<std::size_t>(i)];
            sums[0] += sign * qAlpha(p);
            sums[1] += sign * qRed(p);
            sums[2] += sign * qGreen(p);
            sums[3] += sign * qBlue(p);
        };
        // Fills the window for pixel 0; from there it slides, and the cost per pixel does not grow
        // with half.
        for (int i = -half; i <= half; ++i)
            add(i, 1);
        for (int i = 0; i < length; ++i) {
            // Averaging channels separately is right because they are premultiplied by alpha.
            // Sharing one divisor and rounding down also keeps a color from exceeding its alpha.
            at(i) = qRgba(sums[1] / window, sums[2] / window, sums[3] / window, sums[0] / window);
            // Readies the sums for i + 1: with half 1 at pixel 5, pixel 4 leaves and 7 enters,
            // giving 5 to 7.
            add(i - half, -1);
            add(i + half + 1, 1);
        }
    }
}

} // namespace

void blurImage(QImage& image, double sigma) {
    // Sigma is in image pixels; at 0.2 or less the image is left untouched.
    if (sigma <= 0.2 || image.isNull()) return;
    // boxPass reads pixels as 32-bit QRgb values and relies on premultiplied channels.
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Three box passes of width w approximate a Gaussian of sigma when w^2 = 4 sigma^2 + 1.
    const int half = std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    // Sigma 2 gives (4.12 - 1) / 2 = 1.56, rounded to a half-width of 2 and a window of 5.
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(image, half, true);
        boxPass(image, half, false);
    }
}

bool DrawOps::operator==(const DrawOps& other) const {
    auto same = [](const DrawOp& a, const DrawOp& b) {
        // Must come first: std::get below throws when the types differ.
        if (a.index() != b.index()) return false;
        return std::visit(
            [&](const auto& x) {
                using T = std::decay_t<decltype(x)>;
                const T& y = std::get<T>(b);
                // A type without a branch here would make the lambda return void, which std::visit
                // refuses to compile beside bool.
                if constexpr (std::is_same_v<T, Opacity>) return x.value == y.value;
                if constexpr (std::is_same_v<T, Clip>) return x.shape == y.shape;
                if constexpr (std::is_same_v<T, Offset>) return x.x == y.x && x.y == y.y;
                if constexpr (std::is_same_v<T, Shadow>)
                    return x.color == y.color && x.radius == y.radius && x.x == y.x && x.y == y.y;
                if constexpr (std::is_same_v<T, Scale>)
                    return x.x == y.x && x.y == y.y && x.anchor == y.anchor;
            },
            a);
    };
    // The size test guards std::equal, which does not check the second list's end.
    return ops.size() == other.ops.size() && std::equal(ops.begin(), ops.end(), other.ops.begin(), same);
}

DrawOps mix(const DrawOps& a, const DrawOps& b, double t, Appearance appearance) {
    // Lists of different length have no matching pairs, so the change is immediate.
    if (t >= 1 || a.ops.size() != b.ops.size()) return b;
    // Starting from b means that what is not blended below, a Clip's shape and a Scale's anchor,
    // takes its new value at once.
    DrawOps mixed = b;
    auto lerp = [t](double x, double y) { return x + (y - x) * t; };
    for (std::size_t i = 0; i < b.ops.size(); ++i) {
        // One mismatched pair drops the partly mixed list and jumps to b as a whole.
        if (a.ops[i].index() != b.ops[i].index()) return b;
        std::visit(
            [&](auto& to) {
                using T = std::decay_t<decltype(to)>;
                const T& from = std::get<T>(a.ops[i]);
                if constexpr (std::is_same_v<T, Opacity>) {
                    to.value = lerp(from.value, to.value);
                } else if constexpr (std::is_same_v<T, Offset> || std::is_same_v<T, Scale>) {
                    to.x = lerp(from.x, to.x);
                    to.y = lerp(from.y, to.y);
                } else if constexpr (std::is_same_v<T, Shadow>) {
                    to.color = mix(from.color, to.color, t, appearance);
                    // From 2 to 10 at t 0.25 this gives 4.
                    to.radius = lerp(from.radius, to.radius);
                    to.x = lerp(from.x, to.x);
                    to.y = lerp(from.y, to.y);
                }
            },
            mixed.ops[i]);
    }
    return mixed;
}

DrawEffect::DrawEffect(QObject* parent)
    : QGraphicsEffect(parent),
      ops_(
          DrawOps{},
          [this](const DrawOps& a, const DrawOps& b, double t) { return mix(a, b, t, appearance_); },
          [this] {
              // Qt has to be told when boundingRectFor would answer differently; update alone only
              // asks for a repaint.
              updateBoundingRect();
              update();
          }) {}

void DrawEffect::setOps(std::vector<DrawOp> ops, Appearance appearance, const Motion& motion) {
    const bool restyled = appearance != appearance_;
    // Stored before ops_.set, as the mixing callback reads it.
    appearance_ = appearance;
    // set has to stay on the left of &&: placed after the restyled test it would be skipped
    // whenever the appearance changes, and the new operations lost.
    if (!ops_.set(DrawOps{std::move(ops)}, motion) && !restyled) return;
    updateBoundingRect();
    update();
}

QRectF DrawEffect::boundingRectFor(const QRectF& rect) const {
    QRectF bounds = rect;
    // Opacity and Clip have no case, as they leave the layer's rectangle as it is.
    for (const DrawOp& op : ops_.value().ops) {
        if (const auto* offset = std::get_if<Offset>(&op)) bounds.translate(offset->x, offset->y);
        // Anchored in rect, not in the bounds so far, as apply does. For 0 to 100 shifted by 10
        // and then halved about the middle, 10 to 110 becomes 30 to 80.
        if (const auto* scale = std::get_if<Scale>(&op)) bounds = scaleAbout(*scale, rect).mapRect(bounds);
        if (const auto* shadow = std::get_if<Shadow>(&op)) {
            const double reach = shadowReach(*shadow);
            bounds =
                bounds.united(bounds.translated(shadow->x, shadow->y).adjusted(-reach, -reach, reach, reach));
        }
    }
    return bounds;
}

void DrawEffect::draw(QPainter* painter) {
    QPoint offset;
    // No padding is asked for, because the operations that need room make larger images
    // themselves.
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (source.isNull()) return;
    // Taken once, so anchors and shapes refer to the untouched widget however far the layer has
    // moved.
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    Layer layer{source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), QPointF(offset)};
    // rect() divides by this ratio, and the apply overloads carry it forward.
    layer.image.setDevicePixelRatio(source.devicePixelRatio());
    // Order matters: Opacity after Shadow fades both, while Opacity first casts the shadow from a
    // faded drawing.
    for (const DrawOp& op : ops_.value().ops)
        layer = std::visit([&](const auto& one) { return apply(layer, one, bounds, appearance_); }, op);
    painter->drawImage(layer.origin, layer.image);
}

} // namespace qc
