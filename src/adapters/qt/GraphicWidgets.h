#pragma once

#include "adapters/qt/QtPaint.h"
#include "kit/Font.h"
#include "kit/Paint.h"
#include "kit/Shape.h"

#include <QColor>
#include <QWidget>
#include <optional>

namespace qc {

// Disabled views are drawn faded, as the kit's hosts do.
inline constexpr double kDisabledOpacity = 0.45;

// A symbol from our icon set, sized like a glyph of the font it is drawn with.
class SymbolWidget final : public QWidget {
    Q_OBJECT

public:
    explicit SymbolWidget(QWidget* parent = nullptr);

    void setSymbol(const QString& name);
    const QString& symbol() const { return symbol_; }
    void setColor(const QColor& color);
    QColor color() const { return color_; }
    // The glyph box follows the font's size; the weight thickens its strokes.
    void setGlyphFont(double size, Weight weight);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    QColor color_ = Qt::black;
    double size_ = kDefaultFontSize;
    Weight weight_ = Weight::regular;
};

// A shape filling its rectangle, and/or its outline. A stroke is drawn inside the rectangle (a widget
// cannot draw past its edges), so a centred stroke looks like a border drawn inside.
class ShapeWidget final : public QWidget {
    Q_OBJECT

public:
    explicit ShapeWidget(QWidget* parent = nullptr);

    void setShape(const Shape& shape, std::optional<Paint> fill, std::optional<Stroke> stroke,
                  Appearance appearance);
    const Shape& shape() const { return shape_; }
    const std::optional<Paint>& fill() const { return fill_; }

    QSize sizeHint() const override { return {10, 10}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Shape shape_;
    std::optional<Paint> fill_;
    std::optional<Stroke> stroke_;
    Appearance appearance_ = Appearance::light;
};

// A one-pixel line across a stack: horizontal in a vertical stack, vertical in a horizontal one.
class DividerWidget final : public QWidget {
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
