#pragma once

#include "adapters/qt/FadingWidget.h"
#include "adapters/qt/Motion.h"
#include "adapters/qt/QtPaint.h"
#include "kit/Font.h"
#include "kit/Paint.h"
#include "kit/Shape.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QWidget>
#include <optional>

namespace qc {

// A symbol from our icon set, sized like a glyph of the font it is drawn with.
class SymbolWidget final : public FadingWidget {
    Q_OBJECT

public:
    explicit SymbolWidget(QWidget* parent = nullptr);

    void setSymbol(const QString& name);
    const QString& symbol() const { return symbol_; }
    void setColor(const QColor& color, const Motion& motion = {});
    // The colour it goes to, and the one drawn now (they differ while the colour animates).
    QColor color() const { return color_.target(); }
    QColor drawnColor() const { return color_.value(); }
    // The glyph box follows the font's size; the weight thickens its strokes.
    void setGlyphFont(double size, Weight weight);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    Tween<QColor> color_;
    double size_ = kDefaultFontSize;
    Weight weight_ = Weight::regular;
};

// A shape filling its rectangle, and/or its outline. A stroke is drawn inside the rectangle (a widget
// cannot draw past its edges), so a centred stroke looks like a border drawn inside.
class ShapeWidget final : public FadingWidget {
    Q_OBJECT

public:
    explicit ShapeWidget(QWidget* parent = nullptr);

    // Fills and strokes move to new paints over motion's animation, if it has one.
    void setShape(const Shape& shape, std::optional<Paint> fill, std::optional<Stroke> stroke,
                  Appearance appearance, const Motion& motion = {});
    const Shape& shape() const { return shape_; }
    // The paints it goes to, and those drawn now (they differ while they animate).
    const std::optional<Paint>& fill() const { return fill_.target(); }
    std::optional<Paint> drawnFill() const { return fill_.value(); }
    std::optional<Stroke> drawnStroke() const { return stroke_.value(); }

    QSize sizeHint() const override { return {10, 10}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Shape shape_;
    Tween<std::optional<Paint>> fill_;
    Tween<std::optional<Stroke>> stroke_;
    Appearance appearance_ = Appearance::light;
    // The outline for a shape in a rectangle, kept while both stay: continuous corners are curves that
    // are costly to make again at every repaint.
    struct Outline {
        Shape shape;
        QRectF rect;
        QPainterPath path;
    };
    QPainterPath outline(const Shape& shape, const QRectF& rect, std::optional<Outline>& kept) const;
    mutable std::optional<Outline> fillOutline_;
    mutable std::optional<Outline> strokeOutline_;
};

// A one-pixel line across a stack: horizontal in a vertical stack, vertical in a horizontal one.
class DividerWidget final : public FadingWidget {
    Q_OBJECT

public:
    explicit DividerWidget(QWidget* parent = nullptr);

    void setLine(Qt::Orientation orientation, const QColor& color);
    Qt::Orientation orientation() const { return orientation_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation orientation_ = Qt::Horizontal;
    QColor color_;
};

} // namespace qc
