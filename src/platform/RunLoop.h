#pragma once

#include "platform/Date.h"

#include <functional>
#include <utility>

namespace qc {

// A timer handle: the timer stops when the handle is destroyed or stopped.
class Timer {
public:
    Timer() = default;
    explicit Timer(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Timer(Timer&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    Timer& operator=(Timer&& other) noexcept {
        if (this != &other) {
            stop();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    ~Timer() { stop(); }

    void stop() {
        if (auto fn = std::exchange(cancel_, nullptr)) fn();
    }
    // True until the handle is stopped or moved from (a one-shot timer that fired still counts as held).
    bool held() const { return static_cast<bool>(cancel_); }

private:
    std::function<void()> cancel_;
};

// The main run loop. All application code runs on its thread.
class RunLoop {
public:
    virtual ~RunLoop() = default;
    // The wall clock.
    virtual Date now() const = 0;
    // A repeating timer; the first firing comes one interval from now.
    [[nodiscard]] virtual Timer every(double intervalSeconds, std::function<void()> fn) = 0;
    // A one-shot timer.
    [[nodiscard]] virtual Timer after(double delaySeconds, std::function<void()> fn) = 0;
    // Runs fn on a later turn of the loop.
    virtual void post(std::function<void()> fn) = 0;
};

} // namespace qc
