#pragma once

#include "kit/Color.h"
#include "kit/Paint.h"
#include "kit/Shape.h"

#include <QBrush>
#include <QColor>
#include <QPainterPath>
#include <QRectF>

namespace qc {

// The palette views are drawn in. Hierarchical colours (primary, secondary, tertiary) are the text
// colour at falling opacities, so they read on either.
enum class Appearance { light, dark };

// A kit colour as Qt draws it: named colours from the palette of the appearance, custom components as
// given, the colour's opacity multiplied in.
QColor toQColor(const Color& color, Appearance appearance);

// A flat brush, or a linear gradient spanning rect between the gradient's unit points.
QBrush toBrush(const Paint& paint, const QRectF& rect, Appearance appearance);

// The outline of shape fitted into rect. Continuous corners are drawn as smooth curves that start
// further along each edge than a quarter circle would, so the corner blends into the straight side.
QPainterPath shapePath(const Shape& shape, const QRectF& rect);

} // namespace qc
