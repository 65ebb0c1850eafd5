#pragma once

#include "core/Records.h"
#include "platform/Processes.h"
#include "platform/Signal.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qc {

class Defaults;
class RunLoop;
class Services;

// The Focus controller. The desktop offers no direct way to switch a Focus, so the user makes two
// Shortcuts with fixed names and this runs the first when protection wants the Focus on and the second
// when it wants it off again. It keeps the wanted state, a stored record of whether it left the Focus
// on itself ("focusTurnedOnByQuietcurtain", which outlives the process), at most one run in flight,
// and the outcome of the last switch-on run.
class NotificationShield final {
public:
    using Outcome = FocusOutcome;
    // A runner that replaces the Shortcuts tool (tests): called with the direction; calls completion
    // on the main loop with the run's outcome.
    using Runner = std::function<void(bool turnOn, std::function<void(Outcome)> completion)>;

    static constexpr const char* onShortcutName = "Quietcurtain DND On";
    static constexpr const char* offShortcutName = "Quietcurtain DND Off";
    static constexpr const char* toolPath = "/usr/bin/shortcuts";
    static constexpr const char* urlPrefix = "shortcuts://run-shortcut?name=";
    static constexpr const char* turnedOnKey = "focusTurnedOnByQuietcurtain";
    // A run that never ends must not hold every later Focus change: after these it is killed and fails.
    static constexpr double runTimeLimitSeconds = 30;
    static constexpr double listTimeLimitSeconds = 10;
    // The quit waits at most this long for the run in flight, then at most this long more for its own
    // Off run, looking every quitPollSeconds whether the child has ended. A desktop that ends its quit
    // sooner bounds the two waits together (Processes::quitWaitLimitSeconds).
    static constexpr double quitRunWaitSeconds = 5;
    static constexpr double quitOffWaitSeconds = 5;
    static constexpr double quitPollSeconds = 0.05;

    explicit NotificationShield(Services& services, Runner runShortcut = {});
    ~NotificationShield();
    NotificationShield(const NotificationShield&) = delete;
    NotificationShield& operator=(const NotificationShield&) = delete;

    static NotificationShield& shared();

    Signal<> objectWillChange;
    // The outcome of the last switch-on run; none before the first and while one is in flight.
    Published<std::optional<Outcome>> lastOnOutcome{objectWillChange};

    struct Run {
        std::shared_ptr<RunningProcess> process; // present for a run of the command-line tool
        bool turnOn = false;
        std::optional<Outcome> pendingOutcome;   // known, but recorded on a later turn
    };
    // The run in progress and its direction.
    const std::optional<Run>& inFlightRun() const { return inFlight_; }
    bool inFlight() const { return inFlight_.has_value(); }

    // Sets the wanted state and starts a run when one is needed; returns at once.
    void setDoNotDisturb(bool on);
    // At launch: switches off a Focus an earlier process left on.
    void restoreIfInterrupted();
    // At quit, after Privacy Mode went off: blocks the main thread at most quitRunWaitSeconds for the run
    // in flight and quitOffWaitSeconds for its own Off run. An On run it gives up on leaves the record
    // that the Focus is ours, so the next launch switches it off unless this quit's Off run did.
    void relinquishBeforeQuit();

    // Whether both Shortcuts exist (the tool's "list"); done runs on the main loop.
    static void isConfigured(Services& services, std::function<void(bool)> done);
    // Runs On, waits a second, runs Off; done(turnedOn, turnedOff) runs on the main loop.
    static void testShortcuts(Services& services, std::function<void(bool turnedOn, bool turnedOff)> done);

    // The names the tool's "list" output holds: one a line, empty lines dropped, nothing trimmed.
    static std::vector<std::string> parseShortcutList(const std::string& output);
    // The address that runs a Shortcut in the sandboxed edition; none when it cannot be formed.
    static std::optional<std::string> shortcutAddress(const std::string& name);

private:
    void pump();
    void start(bool turnOn);
    void finish(bool turnOn, const Outcome& outcome);
    // Records the outcome on a later turn of the main loop (never inside start()).
    void scheduleFinish(bool turnOn, Outcome outcome);
    // Blocks the main thread until the child has ended or the seconds have passed; true when it ended.
    bool waitAtQuit(RunningProcess& process, double seconds);
    bool turnedOnByUs() const;
    void setTurnedOnByUs(bool on);
    void announceToAppState();
    static Outcome outcomeOf(const ProcessResult& result, const std::string& name);

    Services& services_;
    Defaults& defaults_;
    RunLoop& runLoop_;
    Processes& processes_;
    Runner runShortcut_;
    bool wanted_ = false;
    std::optional<bool> failedAttempt_; // direction of the last run that failed
    std::optional<Run> inFlight_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace qc
