/*
 * Draws a ring of twelve spokes that fades behind the brightest one and turns it with a timer.
 * Showing the widget starts the timer and hiding it stops it; each tick moves step_ on by one and
 * asks for a repaint. The paint works from step_, the look and the widget's size, so a spinner
 * shown again goes on from the spoke where it stopped.
 */
#include "adapters/qt/SpinnerWidget.h"

#include "adapters/qt/GraphicWidgets.h"

#include <QPainter>
#include <QTimerEvent>
#include <cmath>
#include <numbers>

namespace qc {

namespace {

constexpr int kSpokes = 12;
// One turn a second.
constexpr int kStepMilliseconds = 1000 / kSpokes;

} // namespace

SpinnerWidget::SpinnerWidget(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SpinnerWidget::setLook(ControlSize size, const QColor& color) {
    if (size_ == size && color_ == color) return;
    const bool resized = size_ != size;
    size_ = size;
    color_ = color;
    // The size policy is fixed, so a new side reaches the layout through this call; a new colour
    // needs just the repaint.
    if (resized) updateGeometry();
    update();
}

int SpinnerWidget::side() const {
    switch (size_) {
    case ControlSize::mini:
        return 10;
    case ControlSize::small:
        return 16;
    case ControlSize::regular:
    case ControlSize::large:
        return 32;
    }
    return 32;
}

void SpinnerWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    timer_.start(kStepMilliseconds, this);
}

void SpinnerWidget::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_.stop();
}

void SpinnerWidget::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timer_.timerId()) return QWidget::timerEvent(event);
    step_ = (step_ + 1) % kSpokes;
    update();
}

void SpinnerWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(kDisabledOpacity);
    const double s = side();
    const QPointF centre(width() / 2.0, height() / 2.0);
    const double outer = s / 2;
    const double inner = outer * 0.5;
    // The width floor matters at side 10, where 0.9 becomes 1; side 32 gives 2.88.
    QPen pen(color_, std::max(1.0, s * 0.09));
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke `step_` is the brightest; those behind it (anticlockwise) fade.
        const int behind = (step_ - i + kSpokes) % kSpokes;
        QColor color = color_;
        color.setAlphaF(color_.alphaF() * static_cast<float>(1.0 - 0.75 * behind / (kSpokes - 1)));
        pen.setColor(color);
        painter.setPen(pen);
        // The quarter turn puts spoke 0 at the top; y grows downwards, so higher indices run
        // clockwise.
        const double angle = 2 * std::numbers::pi * i / kSpokes - std::numbers::pi / 2;
        const QPointF direction(std::cos(angle), std::sin(angle));
        // Round caps reach half a pen width past each end, so both ends are pulled in by that
        // much.
        painter.drawLine(centre + direction * (inner + pen.widthF() / 2),
                         centre + direction * (outer - pen.widthF() / 2));
    }
}

} // namespace qc
