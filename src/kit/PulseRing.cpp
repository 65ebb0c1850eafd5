#include "kit/PulseRing.h"

#include "kit/Builders.h"

namespace qc {

PulseRing::PulseRing(bool active, Color color, double lineWidth, double scale, Animation animation)
    : active_(active), color_(color), lineWidth_(lineWidth), scale_(scale), animation_(animation) {}

void PulseRing::update(bool active, Color color, double lineWidth, double scale, Animation animation) {
    active_ = active;
    color_ = color;
    lineWidth_ = lineWidth;
    scale_ = scale;
    animation_ = animation;
}

void PulseRing::onAppear() {
    // Started by the change from still to pulsing, which the animation follows.
    if (active_) setState(pulse_, true);
}

Node PulseRing::body() {
    return Circle()
        .stroke(color_, lineWidth_)
        .scaleEffect(pulse_ ? scale_ : 1)
        .opacity(pulse_ ? 0 : 1)
        .animation(animation_, pulse_);
}

} // namespace qc
