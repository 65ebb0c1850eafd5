#include "adapters/qt/Symbols.h"

#include "adapters/qt/QtPaint.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <cmath>
#include <memory>
#include <optional>

// The resources are compiled into an object library of their own; its initialiser is named after the
// resource set (see src/adapters/qt/CMakeLists.txt).
static void initSymbolResources() {
    static const bool done = [] {
        Q_INIT_RESOURCE(symbols);
        return true;
    }();
    (void)done;
}

namespace qc {

namespace {

QString pathFor(const QString& name) {
    return QStringLiteral(":/symbols/") + name + QStringLiteral(".svg");
}

// Stroke widths for the weights, on the 24-point grid; regular is the width the files are drawn with.
double strokeWidth(Weight weight) {
    switch (weight) {
    case Weight::ultraLight:
    case Weight::thin:
        return 1.3;
    case Weight::light:
        return 1.6;
    case Weight::regular:
        return 1.9;
    case Weight::medium:
        return 2.0;
    case Weight::semibold:
        return 2.2;
    case Weight::bold:
        return 2.4;
    case Weight::heavy:
    case Weight::black:
        return 2.6;
    }
    return 2;
}

// One symbol file at one weight, as its layers: the ink, what is cut out of it, and what is drawn over
// the cut. Each layer is the file with the other groups hidden.
struct Parsed {
    std::unique_ptr<QSvgRenderer> ink;
    std::unique_ptr<QSvgRenderer> cut;  // null when the file has no "cut" group
    std::unique_ptr<QSvgRenderer> over; // null when the file has no "over" group
};

std::unique_ptr<QSvgRenderer> layer(const QByteArray& text, const char* shown) {
    QByteArray only = text;
    for (const char* group : {"ink", "cut", "over"}) {
        if (qstrcmp(group, shown) == 0) continue;
        const QByteArray id = QByteArray("id=\"") + group + "\"";
        only.replace(id, id + " display=\"none\"");
    }
    return std::make_unique<QSvgRenderer>(only);
}

// Read afresh for each picture made: the pictures are kept (image()), and the parsed documents, with
// the paths Qt converts for drawing them, would take as much again for every symbol shown.
std::optional<Parsed> parsed(const QString& name, Weight weight) {
    initSymbolResources();
    QFile file(pathFor(name));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray text = file.readAll();
    text.replace("stroke-width=\"2\"", "stroke-width=\"" + QByteArray::number(strokeWidth(weight)) + "\"");
    Parsed made;
    made.ink = layer(text, "ink");
    if (!made.ink->isValid()) return std::nullopt;
    if (text.contains("id=\"cut\"")) made.cut = layer(text, "cut");
    if (text.contains("id=\"over\"")) made.over = layer(text, "over");
    return made;
}

void drawFallback(QPainter& painter, const QRectF& rect, Weight weight) {
    const double unit = rect.width() / 24;
    const QRectF square = rect.adjusted(4 * unit, 4 * unit, -4 * unit, -4 * unit);
    QPen pen(Qt::black, strokeWidth(weight) * unit);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(square, 4 * unit, 4 * unit);
}

} // namespace

bool Symbols::has(const QString& name) {
    static QHash<QString, bool> known;
    if (auto found = known.find(name); found != known.end()) return found.value();
    const bool readable = parsed(name, Weight::regular).has_value();
    known.insert(name, readable);
    return readable;
}

QImage Symbols::image(const QString& name, const QColor& color, Weight weight, int side, qreal dpr) {
    static QHash<QString, QImage> cache;
    const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                            .arg(name)
                            .arg(color.rgba())
                            .arg(static_cast<int>(weight))
                            .arg(side)
                            .arg(std::lround(dpr * 100));
    if (auto found = cache.find(key); found != cache.end()) return found.value();

    const int pixels = std::max(1, static_cast<int>(std::lround(side * dpr)));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(0, 0, pixels, pixels);
        if (const std::optional<Parsed> symbol = parsed(name, weight)) {
            symbol->ink->render(&painter, box);
            if (symbol->cut) {
                painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
                symbol->cut->render(&painter, box);
                painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            }
            if (symbol->over) symbol->over->render(&painter, box);
        } else {
            drawFallback(painter, box, weight);
        }
        // The files draw in black; keep their coverage and take the colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(box, color);
    }
    image.setDevicePixelRatio(dpr);
    if (cache.size() > 2000) cache.clear(); // bounded: colours and sizes of a running app are few
    cache.insert(key, image);
    return image;
}

void Symbols::paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color,
                    Weight weight) {
    const double side = std::min(rect.width(), rect.height());
    if (side <= 0) return;
    // At the scale the glyph lands on: a picture at scale 2 gets a glyph drawn with twice the pixels,
    // not one drawn at scale 1 and enlarged.
    const qreal dpr = deviceScale(painter);
    const QImage glyph = image(name, color, weight, static_cast<int>(std::ceil(side)), dpr);
    const QRectF target(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.drawImage(target, glyph);
}

} // namespace qc
