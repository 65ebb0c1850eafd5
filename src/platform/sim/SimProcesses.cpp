#include "platform/sim/SimProcesses.h"

#include <algorithm>
#include <cmath>

namespace qc {

// A child on the virtual clock: it ends when its time comes (or its limit), as the run loop says.
class SimProcesses::Child final : public RunningProcess {
public:
    Child(SimRunLoop& loop, std::optional<double> endsAt, ProcessResult result)
        : loop_(loop), endsAt_(endsAt), result_(std::move(result)) {}

    bool ended() const override { return ended_; }
    std::optional<ProcessResult> result() const override {
        if (!ended_) return std::nullopt;
        return result_;
    }
    // The main thread is held while it waits: the virtual clock moves to the child's end when that falls
    // within the wait, else by the whole wait; nothing fires meanwhile.
    bool waitFor(double seconds) override {
        if (ended_) return true;
        const double now = loop_.now().secondsSince1970();
        const double wait = std::max(0.0, seconds);
        if (endsAt_ && *endsAt_ <= now + wait) {
            loop_.hold(std::max(0.0, *endsAt_ - now));
            ended_ = true;
        } else {
            loop_.hold(wait);
        }
        return ended_;
    }
    void end() { ended_ = true; }
    const ProcessResult& finalResult() const { return result_; }

    Timer timer;

private:
    SimRunLoop& loop_;
    std::optional<double> endsAt_; // seconds since 1970 on the loop's clock; none: never
    ProcessResult result_;
    bool ended_ = false;
};

std::shared_ptr<RunningProcess> SimProcesses::run(const std::string& executable,
                                                  const std::vector<std::string>& arguments,
                                                  const ProcessOptions& options,
                                                  std::function<void(const ProcessResult&)> done) {
    runs_.push_back({executable, arguments});
    ProcessResult result;
    std::optional<double> seconds = 0.0;
    auto program = programs_.find(executable);
    if (program == programs_.end()) {
        result.kind = ProcessResult::Kind::failedToStart;
        result.exitStatus = -1;
        result.error = "No such file or directory";
    } else {
        Outcome outcome = program->second(arguments);
        if (outcome.failsToStart) {
            result.kind = ProcessResult::Kind::failedToStart;
            result.exitStatus = -1;
            result.error = "Permission denied";
        } else {
            result.exitStatus = outcome.exitStatus;
            if (options.captureOutput) result.output = outcome.output.substr(0, options.maxOutputBytes);
            seconds = outcome.seconds;
        }
    }
    const bool limited = options.timeLimitSeconds > 0;
    if (options.handOff && result.kind != ProcessResult::Kind::failedToStart &&
        (!limited || !seconds || *seconds > options.timeLimitSeconds)) {
        // Handed off and not ended while it was watched: never reported, never ended.
        seconds.reset();
    } else if (limited && (!seconds || *seconds > options.timeLimitSeconds)) {
        result = ProcessResult{ProcessResult::Kind::timedOut, -1, {}, {}};
        seconds = options.timeLimitSeconds;
    }
    std::optional<double> endsAt;
    if (seconds) endsAt = runLoop_.now().secondsSince1970() + *seconds;
    auto child = std::make_shared<Child>(runLoop_, endsAt, result);
    if (seconds) {
        // The run loop owns the pending end; the child's handle may be dropped by its starter.
        auto keep = child;
        child->timer = runLoop_.after(*seconds, [keep, done] {
            keep->end();
            if (done) done(keep->finalResult());
        });
    }
    children_.push_back(child);
    return child;
}

std::size_t SimProcesses::runningCount() const {
    std::size_t n = 0;
    for (const auto& weak : children_) {
        if (auto child = weak.lock(); child && !child->ended()) ++n;
    }
    return n;
}

} // namespace qc
