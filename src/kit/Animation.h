#pragma once

namespace qc {

// How an animation spends its time: evenly, or slow at its start, its end, or both.
enum class AnimationCurve { linear, easeIn, easeOut, easeInOut };

// A change drawn over time rather than at once: a curve and a duration, once or forever. A forever
// animation starts again from the old value at the end of each cycle, or, when it autoreverses, goes
// back to it along the same curve.
struct Animation {
    AnimationCurve curve = AnimationCurve::easeInOut;
    double durationSeconds = 0.35;
    bool repeatsForever = false;
    bool autoreverses = true; // read only when repeatsForever

    static constexpr Animation linear(double seconds) { return {AnimationCurve::linear, seconds}; }
    static constexpr Animation easeIn(double seconds) { return {AnimationCurve::easeIn, seconds}; }
    static constexpr Animation easeOut(double seconds) { return {AnimationCurve::easeOut, seconds}; }
    static constexpr Animation easeInOut(double seconds) { return {AnimationCurve::easeInOut, seconds}; }
    constexpr Animation repeatForever(bool reverses = true) const {
        Animation a = *this;
        a.repeatsForever = true;
        a.autoreverses = reverses;
        return a;
    }

    // How far along from the old value to the new one the drawing is, elapsed seconds after the change:
    // 0 at the start, 1 at the end, eased by the curve (within the current cycle when it repeats).
    double fraction(double elapsedSeconds) const;
    // Whether the new value is reached for good; never for an animation that repeats forever.
    bool isFinished(double elapsedSeconds) const;

    bool operator==(const Animation&) const = default;
};

// The curve's eased value at a time fraction t in [0, 1].
double ease(AnimationCurve curve, double t);

const char* name(AnimationCurve curve);

} // namespace qc
