/*
 * Keeps settings, background jobs, time texts and played sounds in memory, where a test can
 * arrange and read them. Background work runs on the calling thread: submit queues it, a run loop
 * turn, runPending or wait takes it from the front, and runOne runs it and posts its continuation.
 * Times are worked out from one fixed UTC offset.
 */
#include "platform/sim/SimPorts.h"

#include "platform/CivilTime.h"

#include <cstdio>
#include <utility>

namespace qc {

std::optional<DefaultsValue> SimDefaults::value(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void SimDefaults::set(const std::string& key, DefaultsValue value) {
    values_[key] = std::move(value);
    writes_.push_back(key);
}

void SimDefaults::remove(const std::string& key) {
    values_.erase(key);
    // A stored value waiting unseen is dropped too, or it would come back in setUnreadable(false).
    // set needs no such step, because emplace there keeps the newer value.
    unseen_.erase(key);
    writes_.push_back(key);
}

void SimDefaults::setUnreadable(bool unreadable) {
    // A repeated true would otherwise replace unseen_ with the values written since, losing the
    // stored ones.
    if (unreadable == unreadable_) return;
    unreadable_ = unreadable;
    if (unreadable) {
        unseen_ = std::exchange(values_, {});
        return;
    }
    // With a=1 and b=2 stored, setting a=3 and removing b while unreadable leaves just a=3 here.
    for (auto& [key, value] : unseen_)
        values_.emplace(key, std::move(value)); // a write made meanwhile wins
    unseen_.clear();
    heldEditsDue(false);
}

Job SimBackground::submit(Work work) {
    auto state = std::make_shared<JobState>();
    if (stopped_) {
        state->markFinished();
        return Job(state);
    }
    jobs_.push_back(Pending{std::move(work), state});
    if (!holding_) scheduleRun();
    return Job(state);
}

void SimBackground::runOne(Pending job) {
    std::function<void()> done;
    try {
        done = job.work();
    } catch (...) {
        done = nullptr;
    }
    // Work that throws still finishes its job, without a continuation, so a wait for it ends. If
    // the work itself called shutdown, its continuation is dropped as well.
    job.state->markFinished();
    if (done && !stopped_) runLoop_.post(std::move(done));
}

void SimBackground::runPending() {
    while (!jobs_.empty()) {
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        runOne(std::move(job));
    }
}

void SimBackground::scheduleRun() {
    if (runScheduled_) return;
    runScheduled_ = true;
    runLoop_.post([this, weak = std::weak_ptr<bool>(alive_)] {
        // The posted turn can outlive this object; alive_ dies with it, and the turn then ends
        // before it touches a member.
        if (!weak.lock()) return;
        runScheduled_ = false;
        // Holding may have begun after the post; the jobs then stay queued, and setHolding(false)
        // posts a new turn.
        if (!holding_) runPending();
    });
}

void SimBackground::setHolding(bool holding) {
    holding_ = holding;
    if (!holding_ && !jobs_.empty()) scheduleRun();
}

bool SimBackground::wait(const Job& job, double /*timeoutSeconds*/) {
    if (!job.valid() || job.finished()) return true;
    // A released job would be taken by a worker at once: it ends within any wait. A held one does not.
    if (holding_) return false;
    // Jobs ahead of this one run first, and those behind it stay queued. A job waited for from its
    // own work has already left the queue, so the answer is then false.
    while (!job.finished() && !jobs_.empty()) {
        auto next = std::move(jobs_.front());
        jobs_.pop_front();
        runOne(std::move(next));
    }
    return job.finished();
}

void SimBackground::shutdown() {
    stopped_ = true;
    for (auto& job : jobs_)
        job.state->markFinished();
    jobs_.clear();
}

std::optional<std::string> SimEnvironment::variable(const std::string& name) const {
    auto it = variables.find(name);
    if (it == variables.end()) return std::nullopt;
    return it->second;
}

// With the offset 3600, 00:30 UTC is 01:30 local, so the result is 23:00 UTC of the day before. A
// date with no civil form comes back unchanged.
Date SimEnvironment::startOfDay(Date at) const {
    auto civil = civilFromDate(at, utcOffsetSeconds);
    if (!civil) return at;
    civil->hour = 0;
    civil->minute = 0;
    civil->second = 0;
    return dateFromCivil(*civil, utcOffsetSeconds);
}

namespace {

std::string clockText(const CivilTime& civil, bool twelveHourClock, bool withSeconds) {
    char seconds[8] = "";
    // The cast drops the fraction, so 59.9 seconds shows as 59 and not as 60.
    if (withSeconds) std::snprintf(seconds, sizeof seconds, ":%02d", static_cast<int>(civil.second));
    char text[32];
    if (twelveHourClock) {
        const int hour = civil.hour % 12 == 0 ? 12 : civil.hour % 12;
        std::snprintf(text, sizeof text, "%d:%02d%s %s", hour, civil.minute, seconds,
                      civil.hour < 12 ? "AM" : "PM");
    } else {
        std::snprintf(text, sizeof text, "%02d:%02d%s", civil.hour, civil.minute, seconds);
    }
    return text;
}

} // namespace

std::string SimEnvironment::shortTimeOfDay(Date at) const {
    auto civil = civilFromDate(at, utcOffsetSeconds);
    return civil ? clockText(*civil, twelveHourClock, false) : "";
}

std::string SimEnvironment::timeOfDayWithSeconds(Date at) const {
    auto civil = civilFromDate(at, utcOffsetSeconds);
    return civil ? clockText(*civil, twelveHourClock, true) : "";
}

std::string SimEnvironment::abbreviatedDateAndTime(Date at) const {
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    auto civil = civilFromDate(at, utcOffsetSeconds);
    if (!civil) return "";
    return std::string(months[civil->month - 1]) + " " + std::to_string(civil->day) + ", " +
           std::to_string(civil->year) + " at " + clockText(*civil, twelveHourClock, false);
}

Date SimEnvironment::timeOnDay(Date day, int hour) const {
    auto civil = civilFromDate(day, utcOffsetSeconds);
    if (!civil) return day;
    civil->hour = hour;
    civil->minute = 0;
    civil->second = 0;
    return dateFromCivil(*civil, utcOffsetSeconds);
}

std::optional<ScreenInfo> SimWindowServer::mainScreen() const {
    if (!mainIndex || *mainIndex >= screenList.size()) return std::nullopt;
    return screenList[*mainIndex];
}

std::optional<std::string> SimEnvironment::systemControl(const std::string& name) const {
    auto it = systemControls.find(name);
    if (it == systemControls.end()) return std::nullopt;
    return it->second;
}

bool SimSounds::play(const std::string& name) {
    // A missing name returns before it is recorded, so played lists just the sounds that were
    // found.
    if (missing.count(name)) return false;
    played.push_back(name);
    return true;
}

} // namespace qc
