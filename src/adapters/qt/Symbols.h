#pragma once

#include "kit/Font.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

namespace qc {

// Symbols: our own small icon set, one SVG per symbol name, built into the library as Qt resources
// (":/symbols/<name>.svg", from resources/symbols/). Each is drawn on a 24 × 24 grid in black:
//   - strokes say stroke-width="2"; the weight of the font a symbol is drawn with thickens or thins them;
//   - optional groups with ids "ink", "cut" and "over": the cut is knocked out of the ink, then the over
//     group is drawn (a slash with a gap beside it, a badge with a ring around it), so glyphs stay
//     legible on any background without knowing it;
// and is recoloured when drawn. A name without a file draws a neutral rounded square.
class Symbols {
public:
    static bool has(const QString& name);
    // The symbol in color, fitted into a square of side pixels at the given device pixel ratio.
    static QImage image(const QString& name, const QColor& color, Weight weight, int side, qreal dpr = 1);
    // Draws the symbol centred in rect, as large as its shorter side.
    static void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color,
                      Weight weight);
};

} // namespace qc
