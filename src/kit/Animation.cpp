#include "kit/Animation.h"

#include <algorithm>
#include <cmath>

namespace qc {

namespace {

// A cubic Bezier timing curve from (0, 0) to (1, 1) through control points (x1, y1) and (x2, y2): the
// platform's standard ease curves are of this form.
double bezier(double x1, double y1, double x2, double y2, double x) {
    auto at = [](double p1, double p2, double s) {
        const double u = 1 - s;
        return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
    };
    // x(s) grows with s, so bisection finds the parameter whose x is the time fraction.
    double low = 0;
    double high = 1;
    for (int i = 0; i < 40; ++i) {
        const double mid = (low + high) / 2;
        if (at(x1, x2, mid) < x) {
            low = mid;
        } else {
            high = mid;
        }
    }
    return at(y1, y2, (low + high) / 2);
}

} // namespace

double ease(AnimationCurve curve, double t) {
    t = std::clamp(t, 0.0, 1.0);
    if (t == 0 || t == 1) return t;
    switch (curve) {
    case AnimationCurve::linear:
        return t;
    case AnimationCurve::easeIn:
        return bezier(0.42, 0, 1, 1, t);
    case AnimationCurve::easeOut:
        return bezier(0, 0, 0.58, 1, t);
    case AnimationCurve::easeInOut:
        return bezier(0.42, 0, 0.58, 1, t);
    }
    return t;
}

double Animation::fraction(double elapsedSeconds) const {
    if (!(durationSeconds > 0)) return 1;
    const double cycles = std::max(0.0, elapsedSeconds) / durationSeconds;
    if (!repeatsForever) return ease(curve, std::min(cycles, 1.0));
    const double whole = std::floor(cycles);
    double t = cycles - whole;
    // Going back on every second cycle.
    if (autoreverses && static_cast<long long>(whole) % 2 == 1) t = 1 - t;
    return ease(curve, t);
}

bool Animation::isFinished(double elapsedSeconds) const {
    if (repeatsForever) return false;
    return !(durationSeconds > 0) || elapsedSeconds >= durationSeconds;
}

const char* name(AnimationCurve curve) {
    switch (curve) {
    case AnimationCurve::linear:
        return "linear";
    case AnimationCurve::easeIn:
        return "easeIn";
    case AnimationCurve::easeOut:
        return "easeOut";
    case AnimationCurve::easeInOut:
        return "easeInOut";
    }
    return "?";
}

} // namespace qc
