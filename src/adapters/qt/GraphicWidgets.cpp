/*
 * Paints a view's symbols, its filled or stroked shapes and its one-pixel dividers. Setters
 * compare the new values with those held and ask for a repaint only when something differs.
 * Colours and paints sit in tweens, so paintEvent() reads the value of the moment while setters
 * move the target, and each tween holds a callback that asks for a repaint. Each paintEvent() puts
 * paintOpacity() on its painter before drawing, which is how a fade and the disabled look reach
 * the pixels.
 */
#include "adapters/qt/GraphicWidgets.h"

#include "adapters/qt/Symbols.h"

#include <QPainter>
#include <cmath>

namespace qc {

// SymbolWidget

SymbolWidget::SymbolWidget(QWidget* parent)
    : FadingWidget(parent), color_(QColor(Qt::black), &mixColors, [this] { update(); }) {
    // The size hint is the most width the symbol wants and, through minimumSizeHint(), also the
    // least; spare height may still be given, and paintEvent() centres the glyph in it.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
}

void SymbolWidget::setSymbol(const QString& name) {
    if (symbol_ == name) return;
    symbol_ = name;
    update();
}

void SymbolWidget::setColor(const QColor& color, const Motion& motion) {
    if (color_.set(color, motion)) update();
}

void SymbolWidget::setGlyphFont(double size, Weight weight) {
    if (size_ == size && weight_ == weight) return;
    const bool resized = size_ != size;
    size_ = size;
    weight_ = weight;
    // Only the size enters sizeHint(), so a new weight needs a repaint but no new layout.
    if (resized) updateGeometry();
    update();
}

QSize SymbolWidget::sizeHint() const {
    // A symbol stands a little taller than the font's capitals, about the font's line of text.
    const int side = static_cast<int>(std::lround(size_ * 1.2));
    // A size of 13 gives 15.6, so a square with sides of 16.
    return {side, side};
}

void SymbolWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(paintOpacity());
    const QSize hint = sizeHint();
    // The box keeps the hinted size whatever room the widget got: a hint of 16 in a widget 40 by
    // 20 puts it at (12, 2).
    const QRectF box(QPointF((width() - hint.width()) / 2.0, (height() - hint.height()) / 2.0), QSizeF(hint));
    Symbols::paint(painter, box, symbol_, color_.value(), weight_);
}

// ShapeWidget

ShapeWidget::ShapeWidget(QWidget* parent)
    : FadingWidget(parent), fill_(
                                std::nullopt,
                                [this](const std::optional<Paint>& a, const std::optional<Paint>& b,
                                       double t) { return mix(a, b, t, appearance_); },
                                [this] { update(); }),
      stroke_(
          std::nullopt,
          [this](const std::optional<Stroke>& a, const std::optional<Stroke>& b, double t) {
              // Reads the appearance when called rather than when the tween is built, so a mix
              // under way follows a later setShape().
              return mix(a, b, t, appearance_);
          },
          [this] { update(); }) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ShapeWidget::setShape(const Shape& shape, std::optional<Paint> fill, std::optional<Stroke> stroke,
                           Appearance appearance, const Motion& motion) {
    bool changed = shape_ != shape || appearance_ != appearance;
    shape_ = shape;
    // Stored before the tweens are set, since their mix functions read it.
    appearance_ = appearance;
    // The call stands left of the || so that it runs even when a change is already known; the
    // other way round the new paint would be dropped.
    changed = fill_.set(fill, motion) || changed;
    changed = stroke_.set(stroke, motion) || changed;
    if (changed) update();
}

QPainterPath ShapeWidget::outline(const Shape& shape, const QRectF& rect,
                                  std::optional<Outline>& kept) const {
    // Fill and stroke each have their own slot because their rectangles and corner radii differ;
    // with one slot, drawing both would rebuild both paths at each repaint.
    if (!kept || kept->shape != shape || kept->rect != rect)
        kept = Outline{shape, rect, shapePath(shape, rect)};
    // A path of its own for the painter: Qt keeps the form it converts a path to for drawing inside the
    // path, and for the kept one that would be some kilobytes more for every shape on screen.
    QPainterPath drawn;
    drawn.addPath(kept->path);
    // addPath() copies the elements only, so the fill rule has to be carried over separately.
    drawn.setFillRule(kept->path.fillRule());
    return drawn;
}

void ShapeWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(paintOpacity());
    const QRectF bounds(rect());
    const std::optional<Paint> fill = fill_.value();
    const std::optional<Stroke> stroke = stroke_.value();
    if (fill) painter.fillPath(outline(shape_, bounds, fillOutline_), toBrush(*fill, bounds, appearance_));
    if (stroke && stroke->lineWidth > 0) {
        const double half = stroke->lineWidth / 2;
        // A pen straddles its path, so the path moves in by half the width. With a width of 4 and
        // a radius of 10, it runs 2 inside the bounds with a radius of 8, and the stroke's outer
        // edge is back at the bounds with radius 10.
        const QRectF inset = bounds.adjusted(half, half, -half, -half);
        Shape inner = shape_;
        inner.cornerRadius = std::max(0.0, inner.cornerRadius - half);
        QPen pen(toBrush(stroke->paint, bounds, appearance_), stroke->lineWidth);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.strokePath(outline(inner, inset, strokeOutline_), pen);
    }
}

// DividerWidget

DividerWidget::DividerWidget(QWidget* parent) : FadingWidget(parent) {
    // Presses on the line go to whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setLine(Qt::Horizontal, QColor(0, 0, 0, 26));
}

void DividerWidget::setLine(Qt::Orientation orientation, const QColor& color) {
    if (orientation_ == orientation && color_ == color) return;
    const bool turned = orientation_ != orientation;
    orientation_ = orientation;
    color_ = color;
    if (turned) updateGeometry();
    update();
}

QSize DividerWidget::sizeHint() const {
    // One pixel thick; its length is what the stack gives it.
    return {1, 1};
}

void DividerWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(paintOpacity());
    if (orientation_ == Qt::Horizontal) {
        // Integer division picks the middle row: row 4 of a height of 9, row 0 of a height of 1.
        painter.fillRect(QRect(0, height() / 2, width(), 1), color_);
    } else {
        painter.fillRect(QRect(width() / 2, 0, 1, height()), color_);
    }
}

} // namespace qc
