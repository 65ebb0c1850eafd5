#pragma once

#include "platform/RunLoop.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace qc {

// The beat animations are drawn to: while anything animates, a repeating timer of one display frame on
// the run loop calls each animation, which repaints its own widget. Nothing else runs per frame (no view
// is evaluated, no layout is done), and with nothing animating there is no timer at all.
class FrameClock {
public:
    FrameClock(RunLoop& runLoop, double framesPerSecond);
    FrameClock(const FrameClock&) = delete;
    FrameClock& operator=(const FrameClock&) = delete;

    // Seconds on a clock that only moves forward: a wall clock set back or far ahead (or a sleep) does
    // not make animations jump or stall.
    double now() const;
    double frameSeconds() const { return interval_; }

    // Calls frame at every frame until it returns false or the handle is dropped.
    using Frame = std::function<bool()>;
    [[nodiscard]] std::shared_ptr<Frame> subscribe(Frame frame);
    // The animations still running.
    std::size_t activeCount() const;
    // While paused (the views are not shown), no frame fires; animations take up again on resuming.
    void setPaused(bool paused);
    bool isTicking() const { return timer_.held(); }

private:
    void tick();

    RunLoop& runLoop_;
    double interval_;
    std::vector<std::weak_ptr<Frame>> frames_;
    Timer timer_;
    bool paused_ = false;
    mutable double lastWall_;
    mutable double time_ = 0;
};

} // namespace qc
