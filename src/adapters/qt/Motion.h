#pragma once

#include "adapters/qt/FrameClock.h"
#include "adapters/qt/QtPaint.h"
#include "kit/Animation.h"
#include "kit/Paint.h"
#include "kit/Shape.h"

#include <QColor>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace qc {

// How a widget takes a new value: at once, or over an animation on a frame clock.
struct Motion {
    FrameClock* clock = nullptr;
    std::optional<Animation> animation;

    bool animates() const { return clock && animation; }
};

// Mixes of two values a fraction t of the way from a to b (t = 0 gives a, 1 gives b). Colours mix with
// their opacity premultiplied, so a fade from clear does not pass through black. Paints of different
// forms, or gradients of different geometry, do not mix: b is drawn from the first frame.
QColor mix(const QColor& a, const QColor& b, double t);
Color mix(const Color& a, const Color& b, double t, Appearance appearance);
Paint mix(const Paint& a, const Paint& b, double t, Appearance appearance);
std::optional<Paint> mix(const std::optional<Paint>& a, const std::optional<Paint>& b, double t,
                         Appearance appearance);
std::optional<Stroke> mix(const std::optional<Stroke>& a, const std::optional<Stroke>& b, double t,
                          Appearance appearance);

// The mix of two colours, as a Tween<QColor> takes it.
inline QColor mixColors(const QColor& a, const QColor& b, double t) {
    return mix(a, b, t);
}

// One drawn value of a widget. Set at once, it is simply the value; set with an animation, it moves
// from what is drawn at that moment to the new value, and asks the widget to repaint at every frame
// until it gets there (a forever animation goes on until the next change or the widget's end).
template <class T> class Tween {
public:
    using Mix = std::function<T(const T&, const T&, double)>;

    Tween(T initial, Mix mixer, std::function<void()> repaint)
        : from_(initial), to_(std::move(initial)), mix_(std::move(mixer)), repaint_(std::move(repaint)) {}

    // The value to draw now.
    T value() const {
        if (!running_) return to_;
        return mix_(from_, to_, animation_.fraction(clock_->now() - start_));
    }
    const T& target() const { return to_; }
    bool isRunning() const { return running_; }

    // Returns whether anything changed. The first value ever given is never animated (there is nothing
    // on screen to move from), nor a value equal to the one it goes to (a running animation goes on).
    bool set(const T& target, const Motion& motion) {
        if (given_ && target == to_) return false;
        const bool animate = given_ && motion.animates();
        given_ = true;
        if (!animate) {
            from_ = target;
            to_ = target;
            stop();
            return true;
        }
        from_ = value();
        to_ = target;
        clock_ = motion.clock;
        animation_ = *motion.animation;
        start_ = clock_->now();
        running_ = true;
        frame_ = clock_->subscribe([this] {
            repaint_();
            if (!animation_.isFinished(clock_->now() - start_)) return true;
            running_ = false;
            from_ = to_;
            return false;
        });
        return true;
    }

private:
    void stop() {
        running_ = false;
        frame_.reset();
    }

    T from_;
    T to_;
    Mix mix_;
    std::function<void()> repaint_;
    bool given_ = false;
    bool running_ = false;
    FrameClock* clock_ = nullptr;
    Animation animation_{};
    double start_ = 0;
    std::shared_ptr<FrameClock::Frame> frame_;
};

} // namespace qc
