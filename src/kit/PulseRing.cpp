/*
 * Draws a ring whose scale and opacity both follow one flag, which onAppear sets and the animation
 * is keyed to.
 */
#include "kit/PulseRing.h"

#include "kit/Builders.h"

#include <algorithm>

namespace qc {

PulseRing::PulseRing(bool active, Color color, double lineWidth, double diameter, double scale,
                     Animation animation)
    : active_(active), color_(color), lineWidth_(lineWidth), diameter_(diameter), scale_(scale),
      animation_(animation) {}

// Leaves pulse_ alone: a started ring keeps pulsing when active turns false, and turning it true
// here starts nothing.
void PulseRing::update(bool active, Color color, double lineWidth, double diameter, double scale,
                       Animation animation) {
    active_ = active;
    color_ = color;
    lineWidth_ = lineWidth;
    diameter_ = diameter;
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
        .frame(diameter_, diameter_)
        .scaleEffect(pulse_ ? scale_ : 1)
        .opacity(pulse_ ? 0 : 1)
        .padding(std::max(0.0, diameter_ * (scale_ - 1) / 2))
        .animation(animation_, pulse_);
}

} // namespace qc
