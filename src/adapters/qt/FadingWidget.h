#pragma once

#include "adapters/qt/Motion.h"

#include <QWidget>

namespace qc {

// Disabled views are drawn faded, as the kit's hosts do.
inline constexpr double kDisabledOpacity = 0.45;

// A widget that paints itself in one pass, so that an opacity of the view it draws can be applied by
// its own painter rather than by a drawing effect (which paints the widget into an image first, at
// every repaint). The renderer hands it the opacities that apply to it alone.
class FadingWidget : public QWidget {
public:
    explicit FadingWidget(QWidget* parent = nullptr)
        : QWidget(parent),
          fade_(
              1.0, [](const double& a, const double& b, double t) { return a + (b - a) * t; },
              [this] { update(); }) {}

    void setFade(double opacity, const Motion& motion = {}) {
        if (fade_.set(opacity, motion)) update();
    }
    double fade() const { return fade_.target(); }
    double drawnFade() const { return fade_.value(); }

protected:
    // What the painter's opacity should be: the fade, and fainter while disabled.
    double paintOpacity() const { return fade_.value() * (isEnabled() ? 1.0 : kDisabledOpacity); }

private:
    Tween<double> fade_;
};

} // namespace qc
