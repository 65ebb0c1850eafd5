#pragma once

#include "adapters/qt/Motion.h"
#include "adapters/qt/QtPaint.h"
#include "kit/Modifiers.h"

#include <QGraphicsEffect>
#include <variant>
#include <vector>

namespace qc {

// What a view's drawing modifiers do to the pixels drawn so far, in order, innermost first.
using DrawOp = std::variant<Opacity, Clip, Offset, Shadow, Scale>;

struct DrawOps {
    std::vector<DrawOp> ops;
    bool operator==(const DrawOps& other) const;
};

// The operations a fraction t of the way from a to b: opacities, offsets, scales and shadows move
// between their values when both lists hold the same kinds in the same order; otherwise b.
DrawOps mix(const DrawOps& a, const DrawOps& b, double t, Appearance appearance);

// Applies a run of drawing modifiers to a widget and everything in it: the widget is drawn into an
// image, then each operation is applied to the result of the one before (clipped with an antialiased
// shape, faded, moved, scaled about an anchor, or given a blurred shadow), and the result is drawn in
// the widget's place. Layout is untouched, as the kit says of these modifiers.
class DrawEffect final : public QGraphicsEffect {
    Q_OBJECT

public:
    explicit DrawEffect(QObject* parent = nullptr);

    // The new operations are drawn at once, or reached over motion's animation.
    void setOps(std::vector<DrawOp> ops, Appearance appearance, const Motion& motion = {});
    // The operations it goes to, and those drawn now (they differ while they animate).
    const std::vector<DrawOp>& ops() const { return ops_.target().ops; }
    std::vector<DrawOp> drawnOps() const { return ops_.value().ops; }

    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    Tween<DrawOps> ops_;
    Appearance appearance_ = Appearance::light;
};

// Blurs an image in place with three box passes (close to a Gaussian of the given standard deviation).
void blurImage(QImage& image, double sigma);

} // namespace qc
