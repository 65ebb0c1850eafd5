#include "adapters/qt/GraphicWidgets.h"

#include "adapters/qt/Symbols.h"

#include <QPainter>
#include <cmath>

namespace qc {

// SymbolWidget

SymbolWidget::SymbolWidget(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
}

void SymbolWidget::setSymbol(const QString& name) {
    if (symbol_ == name) return;
    symbol_ = name;
    update();
}

void SymbolWidget::setColor(const QColor& color) {
    if (color_ == color) return;
    color_ = color;
    update();
}

void SymbolWidget::setGlyphFont(double size, Weight weight) {
    if (size_ == size && weight_ == weight) return;
    const bool resized = size_ != size;
    size_ = size;
    weight_ = weight;
    if (resized) updateGeometry();
    update();
}

QSize SymbolWidget::sizeHint() const {
    // A symbol stands a little taller than the font's capitals, about the font's line of text.
    const int side = static_cast<int>(std::lround(size_ * 1.2));
    return {side, side};
}

void SymbolWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!isEnabled()) painter.setOpacity(kDisabledOpacity);
    const QSize hint = sizeHint();
    const QRectF box(QPointF((width() - hint.width()) / 2.0, (height() - hint.height()) / 2.0), QSizeF(hint));
    Symbols::paint(painter, box, symbol_, color_, weight_);
}

// ShapeWidget

ShapeWidget::ShapeWidget(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ShapeWidget::setShape(const Shape& shape, std::optional<Paint> fill, std::optional<Stroke> stroke,
                           Appearance appearance) {
    if (shape_ == shape && fill_ == fill && stroke_ == stroke && appearance_ == appearance) return;
    shape_ = shape;
    fill_ = std::move(fill);
    stroke_ = std::move(stroke);
    appearance_ = appearance;
    update();
}

void ShapeWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(kDisabledOpacity);
    const QRectF bounds(rect());
    if (fill_) painter.fillPath(shapePath(shape_, bounds), toBrush(*fill_, bounds, appearance_));
    if (stroke_ && stroke_->lineWidth > 0) {
        const double half = stroke_->lineWidth / 2;
        const QRectF inset = bounds.adjusted(half, half, -half, -half);
        Shape outline = shape_;
        outline.cornerRadius = std::max(0.0, outline.cornerRadius - half);
        QPen pen(toBrush(stroke_->paint, bounds, appearance_), stroke_->lineWidth);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.strokePath(shapePath(outline, inset), pen);
    }
}

// DividerWidget

DividerWidget::DividerWidget(QWidget* parent) : QWidget(parent) {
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
    if (!isEnabled()) painter.setOpacity(kDisabledOpacity);
    if (orientation_ == Qt::Horizontal) {
        painter.fillRect(QRect(0, height() / 2, width(), 1), color_);
    } else {
        painter.fillRect(QRect(width() / 2, 0, 1, height()), color_);
    }
}

} // namespace qc
