#include "adapters/qt/FrameClock.h"

#include <algorithm>

namespace qc {

namespace {

// A longer step between two readings is not time an animation should skip: the clock was set, or the
// process did not run.
constexpr double kLongestStepSeconds = 1;

} // namespace

FrameClock::FrameClock(RunLoop& runLoop, double framesPerSecond)
    : runLoop_(runLoop), interval_(1.0 / std::clamp(framesPerSecond, 1.0, 240.0)),
      lastWall_(runLoop.now().secondsSince1970()) {}

double FrameClock::now() const {
    const double wall = runLoop_.now().secondsSince1970();
    const double step = wall - lastWall_;
    lastWall_ = wall;
    if (step > 0 && step <= kLongestStepSeconds) time_ += step;
    return time_;
}

std::shared_ptr<FrameClock::Frame> FrameClock::subscribe(Frame frame) {
    auto held = std::make_shared<Frame>(std::move(frame));
    frames_.push_back(held);
    if (!timer_.held() && !paused_) {
        now(); // the first frame's step counts from here
        timer_ = runLoop_.every(interval_, [this] { tick(); });
    }
    return held;
}

std::size_t FrameClock::activeCount() const {
    return static_cast<std::size_t>(
        std::count_if(frames_.begin(), frames_.end(), [](const auto& weak) { return !weak.expired(); }));
}

void FrameClock::setPaused(bool paused) {
    paused_ = paused;
    std::erase_if(frames_, [](const std::weak_ptr<Frame>& weak) { return weak.expired(); });
    if (paused) {
        timer_.stop();
    } else if (!frames_.empty() && !timer_.held()) {
        now();
        timer_ = runLoop_.every(interval_, [this] { tick(); });
    }
}

void FrameClock::tick() {
    now();
    // A frame may start or end animations: call those there were, then keep what goes on.
    std::vector<std::shared_ptr<Frame>> due;
    for (const auto& weak : frames_) {
        if (auto frame = weak.lock()) due.push_back(std::move(frame));
    }
    std::vector<const Frame*> finished;
    for (const auto& frame : due) {
        if (!(*frame)()) finished.push_back(frame.get());
    }
    std::erase_if(frames_, [&](const std::weak_ptr<Frame>& weak) {
        auto frame = weak.lock();
        return !frame || std::find(finished.begin(), finished.end(), frame.get()) != finished.end();
    });
    if (frames_.empty()) timer_.stop();
}

} // namespace qc
