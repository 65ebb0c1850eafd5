#pragma once

#include "core/Services.h"
#include "kit/SimViewWindows.h"
#include "platform/sim/SimPlatform.h"

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qc {

class AppDelegate;

// The whole application on the simulated desktop and a virtual clock, driven by a plain-text timeline
// (docs/scenarios.md). Each line changes the desktop or the defaults, acts as the user or as automatic
// arming, moves time, or expects an observable result. The first failed expectation stops the run.
class ScenarioRunner {
public:
    struct Failure {
        std::string file;
        int line = 0;
        std::string text;    // the line as written
        std::string message; // what was expected and what was seen
    };
    // A line split into words; quoted words keep their spaces.
    using Words = std::vector<std::string>;
    // A command handler returns an empty string on success, else the failure message.
    using Handler = std::function<std::string(ScenarioRunner&, const Words&)>;

    explicit ScenarioRunner(std::ostream& log, bool verbose = false);
    ~ScenarioRunner();

    // Runs a timeline; true when every line held.
    bool run(std::istream& in, const std::string& fileName);
    bool runFile(const std::string& path);
    const std::optional<Failure>& failure() const { return failure_; }

    // Adds the verbs of a later capability (first word of a line; "expect X" lines use "expect X").
    void addCommand(const std::string& verb, Handler handler);
    // Lets a verb run after the application has quit (it changes the desktop or the stored defaults, or
    // only looks); every other verb then fails until a restart.
    void allowAfterQuit(const std::string& verb) { afterQuit_.insert(verb); }

    SimPlatform& sim() { return *sim_; }
    // Where the run reports what happened.
    std::ostream& log() { return log_; }
    Services& services() { return *services_; }
    // The running application's delegate and the windows it made.
    AppDelegate& delegate() { return *delegate_; }
    SimViewWindows& windows() { return *windows_; }
    // The application has quit (its quit sequence has run); a restart starts it again.
    bool hasQuit() const { return sim_->shell.terminated; }
    // The steps the delegate asked of the other subsystems during launches and quits, in order.
    const std::vector<std::string>& lifecycle() const { return lifecycle_; }
    // Stops the application and starts it again on the same defaults and clock.
    void restart();
    // Called after every (re)start, so that capabilities can rebuild what they keep per application.
    void onLaunch(std::function<void(ScenarioRunner&)> fn) { launchHooks_.push_back(std::move(fn)); }

    static Words split(const std::string& line, std::string* error = nullptr);

private:
    void launch();
    void shutDown();
    std::string execute(const Words& words);

    std::ostream& log_;
    bool verbose_;
    std::unique_ptr<SimPlatform> sim_;
    std::unique_ptr<Services> services_;
    std::unique_ptr<SimViewWindows> windows_;
    std::unique_ptr<AppDelegate> delegate_;
    std::vector<std::string> lifecycle_;
    std::map<std::string, Handler> commands_;
    std::set<std::string> afterQuit_;
    std::vector<std::function<void(ScenarioRunner&)>> launchHooks_;
    std::optional<Failure> failure_;
};

// Registers the core verbs: defaults, settings, time, Privacy Mode, pause, peek, restart, expectations.
void registerCoreCommands(ScenarioRunner& runner);
// Registers the expectations on what the core shows (part of the core verbs).
void registerCoreExpectations(ScenarioRunner& runner);
// Registers the popover verbs: open and close it, act on it and expect what it shows.
void registerPopoverCommands(ScenarioRunner& runner);
// Registers the calendar verbs: wall-clock dates, calendars and events, access answers, calendar auto-arm as
// the calendar pane drives it, and expectations on the next meeting, the hold and the phases.
void registerCalendarCommands(ScenarioRunner& runner);
// Registers the desktop verbs: displays, applications, windows, desktop pictures, and expectations on
// what the application covers.
void registerDesktopCommands(ScenarioRunner& runner);
// Registers the Focus verbs: the user's two Shortcuts and how their runs go (the desktop starts with both
// installed, each run taking a second and succeeding), and expectations on the runs and the outcome.
void registerFocusCommands(ScenarioRunner& runner);
// Registers the application shell verbs: the status item and its badge, the windows, the menu, alerts,
// quitting and reopening, the next meeting.
void registerShellCommands(ScenarioRunner& runner);
// Registers the hot-key verbs: presses, combinations other applications hold, rebinding.
void registerHotKeyCommands(ScenarioRunner& runner);
void registerSettingsCommands(ScenarioRunner& runner);
// Registers the call verbs: microphone capture, cameras, the recording indicator, inbound screen sharing,
// the meeting and ignored applications, and expectations on what call detection publishes.
void registerCallCommands(ScenarioRunner& runner);
// Registers the paste verbs: the clipboard, key presses, the key tap and the Accessibility permission,
// and expectations on held and passed pastes, the held-paste notice, the paste guard's state and the
// summary of held notifications.
void registerPasteCommands(ScenarioRunner& runner);

} // namespace qc
