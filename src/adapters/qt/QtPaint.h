#pragma once

#include "kit/Color.h"
#include "kit/Paint.h"
#include "kit/Shape.h"

#include <QBrush>
#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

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

// Device pixels per point where painter draws: the scale of the picture or screen (a widget rendered
// into a picture at scale 2 is painted through a painter whose device() is the widget, at scale 1, so
// device() cannot tell) times any scaling of the painter's own transform. Pixel images drawn there
// should be made at this scale to stay sharp.
qreal deviceScale(const QPainter& painter);

} // namespace qc
