// The call verbs of a timeline: who captures the microphone, cameras, the recording indicator, inbound
// screen sharing, the meeting and ignored applications as the settings window edits them, and
// expectations on what call detection publishes and on why Privacy Mode went off.
#include "core/AppState.h"
#include "detection/MeetingDetector.h"
#include "detection/PrivacyIndicator.h"
#include "detection/RemoteSessionMonitor.h"
#include "platform/sim/SimPlatform.h"
#include "scenario/ScenarioRunner.h"
#include "scenario/ScenarioValues.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace qc {

using namespace scenario;
using Words = ScenarioRunner::Words;

namespace {

// Helper processes a timeline makes capture (no application with their identifier runs) get pids from
// here on, apart from the applications' own.
constexpr std::int32_t kFirstHelperPid = 9000;
// The window server's own process, the owner of the indicator's window.
constexpr std::int32_t kWindowServerPid = 88;
// isIndicatorWindow tests for this same layer, so "indicator off" finds the windows "indicator on"
// opened only as long as both use this constant.
constexpr int kIndicatorLayer = 2147483630;
constexpr double kIndicatorSide = 20;
// The inbound screen-sharing agent a timeline starts for "remote session on".
constexpr const char* kScreenSharingAgent = "com.apple.screensharing.agent";

// Why Privacy Mode went off, each switch-off since the timeline started (across restarts too).
struct SwitchOffs {
    // In the order they happened: the text of the pending reason, or "user" where none was
    // pending.
    std::vector<std::string> reasons;
    // The last value the signal brought, so that only a change from on to off is counted.
    bool wasOn = false;
    // The subscription to the state's signal, made anew by the launch hook.
    Connection watch;
};

// The audio process a word names: "pid N", or a bundle identifier.
struct ProcessName {
    // Set when the process was named by identifier, empty for "pid N"; findProcess chooses what to
    // compare by it.
    std::optional<std::string> bundleId;
    // Stays -1 for a process named by identifier. parseProcess refuses negative numbers, so "pid
    // N" cannot produce it.
    std::int32_t pid = -1;
};

// "com.example.app" gives that identifier with pid -1, and "pid 512" gives no identifier with pid
// 512. A lone "pid" is refused instead of being taken for an identifier.
std::optional<ProcessName> parseProcess(const Words& w) {
    if (w.size() == 1 && w[0] != "pid") return ProcessName{w[0], -1};
    if (w.size() == 2 && w[0] == "pid") {
        auto pid = parseInteger(w[1]);
        // The upper bound is the largest 32-bit signed value, so the cast below keeps the number
        // as written.
        if (!pid || *pid < 0 || *pid > 0x7FFFFFFF) return std::nullopt;
        return ProcessName{std::nullopt, static_cast<std::int32_t>(*pid)};
    }
    return std::nullopt;
}

// The first match wins when several processes share an identifier. The result points into
// audio.processes, so use it before that list changes.
SimAudioHardware::Process* findProcess(SimAudioHardware& audio, const ProcessName& name) {
    auto it = std::find_if(audio.processes.begin(), audio.processes.end(), [&](const auto& p) {
        return name.bundleId ? p.bundleId == name.bundleId : p.pid == name.pid;
    });
    return it == audio.processes.end() ? nullptr : &*it;
}

// Tries three cases in turn: a process the audio hardware already lists, an unlisted pid, and an
// unlisted identifier, for which a pid has to be found first.
std::string microphoneCapture(ScenarioRunner& r, const Words& w) {
    auto name = parseProcess(w);
    if (!name) return "usage: microphone capture BUNDLEID | microphone capture pid N";
    SimAudioHardware& audio = r.sim().audioHardware;
    if (SimAudioHardware::Process* known = findProcess(audio, *name)) {
        // Passes the pid on record, so a helper that captures again keeps the pid it was given the
        // first time.
        audio.captureMicrophone(known->bundleId.value_or(""), known->pid);
        return "";
    }
    if (!name->bundleId) {
        audio.process("", name->pid).bundleId.reset(); // a process that is no application bundle
        audio.captureMicrophone("", name->pid);
        return "";
    }
    // The application itself when it runs; otherwise a helper process of its own.
    std::int32_t pid = kFirstHelperPid;
    if (const RunningApplication* app = r.sim().workspace.application(*name->bundleId)) {
        // Using the application's own pid ties the capture to the running application, which a
        // helper pid would not do.
        pid = app->pid;
    } else {
        // Takes one more than the highest listed pid, but at least 9000. With pids 412 and 9000
        // listed, the first leaves 9000 (413 is lower) and the second raises it to 9001.
        for (const auto& p : audio.processes)
            pid = std::max(pid, p.pid + 1);
    }
    audio.captureMicrophone(*name->bundleId, pid);
    return "";
}

// Stops only a capture that is under way; anything else is reported, so a timeline cannot release
// by mistake what never captured.
std::string microphoneRelease(ScenarioRunner& r, const Words& w) {
    auto name = parseProcess(w);
    if (!name) return "usage: microphone release BUNDLEID | microphone release pid N";
    SimAudioHardware& audio = r.sim().audioHardware;
    SimAudioHardware::Process* process = findProcess(audio, *name);
    // A listed process that has stopped capturing fails just as an unknown one does. For "pid 512"
    // the message names 512, the second word.
    if (!process || !process->runningInput)
        return "nothing of " + (w.size() == 1 ? w[0] : w[1]) + " captures";
    audio.stopMicrophone(process->pid);
    return "";
}

std::string camera(ScenarioRunner& r, const Words& w) {
    // A missing or extra word skips the parsing and ends in the usage text, as a word that is no
    // Boolean does.
    auto on = w.size() == 1 ? parseBool(w[0]) : std::nullopt;
    if (!on) return "usage: camera on|off";
    if (*on) {
        r.sim().cameras.cameraOn();
    } else {
        r.sim().cameras.camerasOff();
    }
    return "";
}

// Both must match: the owner name alone would also take in other windows of the same owner.
bool isIndicatorWindow(const WindowInfo& w) {
    return w.ownerName == PrivacyIndicator::kOwnerName && w.layer == kIndicatorLayer;
}

// Each "on" opens one more window, even on a display that has one already. "off" closes them on
// all displays and succeeds when none is lit.
std::string indicator(ScenarioRunner& r, const Words& w) {
    const char* usage = "usage: indicator on DISPLAY | indicator off";
    SimWindowServer& ws = r.sim().windowServer;
    if (w.size() == 1 && w[0] == "off") {
        // The numbers are gathered first so that no window closes while the window list is being
        // walked.
        std::vector<std::uint32_t> lit;
        for (const WindowInfo& win : ws.windows()) {
            if (isIndicatorWindow(win)) lit.push_back(win.number);
        }
        for (std::uint32_t number : lit)
            ws.closeWindow(number);
        return "";
    }
    auto number = w.size() == 2 && w[0] == "on" ? parseInteger(w[1]) : std::nullopt;
    if (!number) return usage;
    // The range is tested before the cast to 32 bits: 4294967297 would otherwise wrap to 1 and
    // could pick display 1. A number out of range is answered like an unknown display.
    const ScreenInfo* screen =
        *number >= 0 && *number <= 0xFFFFFFFF ? ws.display(static_cast<std::uint32_t>(*number)) : nullptr;
    if (!screen) return "no display " + w[1];
    // In the menu bar near the display's right edge, as the system draws it.
    const DisplayRect frame = ws.toDisplayRect(screen->frame);
    // Placed from the display's own corner, so it lands on the right screen: a display at x 0 and
    // 1440 wide gets the window at x 1380, one at x 1440 and 1920 wide gets it at x 3300.
    ws.openWindow(
        WindowInfo{0, kWindowServerPid, PrivacyIndicator::kOwnerName,
                   DisplayRect{frame.x + frame.width - 60, frame.y + 2, kIndicatorSide, kIndicatorSide},
                   kIndicatorLayer, PrivacyIndicator::kNonRetainedStore});
    return "";
}

// Switching on while the agent runs changes nothing, so repeating it does not start a second one.
// Switching off with no agent running succeeds too.
std::string remoteSession(ScenarioRunner& r, const Words& w) {
    auto on = w.size() == 1 ? parseBool(w[0]) : std::nullopt;
    if (!on) return "usage: remote session on|off";
    SimWorkspace& workspace = r.sim().workspace;
    // Only this one agent is looked for; another inbound agent already running does not keep "on"
    // from launching it.
    const RunningApplication* agent = workspace.application(kScreenSharingAgent);
    if (*on && !agent) {
        workspace.launch(
            RunningApplication{0, kScreenSharingAgent, "Screen Sharing Agent", ActivationPolicy::prohibited});
    } else if (!*on) {
        // Any of the agents ends with the session.
        for (const auto& id : RemoteSessionMonitor::inboundAgentBundleIDs()) {
            // Each identifier is looked up afresh, because quitting one application changes what
            // the workspace runs.
            if (const RunningApplication* running = workspace.application(id)) workspace.quit(running->pid);
        }
    }
    return "";
}

// --- The lists the settings window edits ---

std::string listAdd(ScenarioRunner&, const Words& w) {
    const char* usage = "usage: list add customMeetingApps BUNDLEID NAME | "
                        "list add ignoredApps BUNDLEID NAME [coversCamera BOOL]";
    auto& state = AppState::shared();
    if (w.size() == 3 && w[0] == "customMeetingApps") {
        // The list is copied, extended and assigned back whole, so the change goes through the
        // field's own assignment. Duplicates are not checked: the same identifier added twice
        // makes two entries.
        auto apps = state.customMeetingApps();
        apps.push_back(CustomMeetingApp{w[1], w[2]});
        state.customMeetingApps = apps;
        return "";
    }
    if ((w.size() == 3 || w.size() == 5) && w[0] == "ignoredApps") {
        // Applies to the three-word form. In the five-word form the option's name and its Boolean
        // must both be right, or nothing is added.
        bool coversCamera = true;
        if (w.size() == 5) {
            auto v = w[3] == "coversCamera" ? parseBool(w[4]) : std::nullopt;
            if (!v) return usage;
            coversCamera = *v;
        }
        auto apps = state.ignoredApps();
        apps.push_back(IgnoredApp{w[1], w[2], coversCamera});
        state.ignoredApps = apps;
        return "";
    }
    return usage;
}

std::string listRemove(ScenarioRunner&, const Words& w) {
    const char* usage = "usage: list remove customMeetingApps|ignoredApps BUNDLEID";
    if (w.size() != 2) return usage;
    auto& state = AppState::shared();
    // Generic because the two lists hold different types; all it needs of an entry is a bundleId.
    auto drop = [&](auto& field) -> std::string {
        auto apps = field();
        const auto before = apps.size();
        // Takes out every entry with the identifier, so one removal also clears duplicates left by
        // "list add".
        std::erase_if(apps, [&](const auto& app) { return app.bundleId == w[1]; });
        // An identifier that is not in the list is an error, and the field is then not assigned at
        // all.
        if (apps.size() == before) return w[0] + " lacks " + w[1];
        field = apps;
        return "";
    };
    if (w[0] == "customMeetingApps") return drop(state.customMeetingApps);
    if (w[0] == "ignoredApps") return drop(state.ignoredApps);
    return usage;
}

// --- Expectations ---

std::string expectCallApp(ScenarioRunner&, const Words& w) {
    if (w.size() != 1) return "usage: expect call app none|NAME";
    const auto& saw = AppState::shared().activeMeetingApp();
    const std::string shown = saw ? quoted(*saw) : "none";
    // Tested before names are compared, so "none" means that no application is published and
    // cannot stand for one of that name.
    if (w[0] == "none") return saw ? expectedSaw("none", shown) : "";
    // An empty optional equals no string, so any name fails while no application is published.
    return saw == w[0] ? "" : expectedSaw(quoted(w[0]), shown);
}

std::string expectCallActive(ScenarioRunner&, const Words& w) {
    auto v = w.size() == 1 ? parseBool(w[0]) : std::nullopt;
    if (!v) return "usage: expect call active BOOL";
    // Reads what is published in AppState, while "expect call detecting" asks the detector itself;
    // the two are checked apart.
    const bool saw = AppState::shared().isMeetingActive();
    return saw == *v ? "" : expectedSaw(onOff(*v), onOff(saw));
}

std::string expectCallDetecting(ScenarioRunner&, const Words& w) {
    auto v = w.size() == 1 ? parseBool(w[0]) : std::nullopt;
    if (!v) return "usage: expect call detecting BOOL";
    const bool saw = MeetingDetector::shared().isDetectingNow();
    return saw == *v ? "" : expectedSaw(onOff(*v), onOff(saw));
}

std::string expectCallEnding(ScenarioRunner& r, const Words& w) {
    const char* usage = "usage: expect call ending none|in SECONDS";
    const auto& ending = AppState::shared().callEndingAt();
    // The run loop's virtual clock, the one "advance" moves, not the clock of the machine running
    // the timeline.
    const Date now = r.sim().runLoop.now();
    const std::string shown = ending ? "in " + describe(DefaultsValue(*ending - now)) : "none";
    if (w.size() == 1 && w[0] == "none") return ending ? expectedSaw("none", shown) : "";
    // "in 5" passes when the end lies less than a millionth of a second from 5 seconds ahead. With
    // no end pending it fails and shows "none".
    auto seconds = w.size() == 2 && w[0] == "in" ? parseNumber(w[1]) : std::nullopt;
    if (!seconds) return usage;
    // Virtual time is exact to the nanosecond; a difference of dates is a double.
    if (ending && std::abs((*ending - now) - *seconds) < 1e-6) return "";
    return expectedSaw("in " + w[1], shown);
}

// Compares the whole record since the timeline started, in order and number. After callEnded and
// then user, "callEnded user" passes while "callEnded" alone fails.
std::string expectDisarms(SwitchOffs& offs, const Words& w) {
    if (w.empty()) return "usage: expect disarms REASON... | expect disarms none";
    std::string expected, saw;
    // A lone "none" leaves the expected text empty, which equals the text built from an empty
    // record.
    if (!(w.size() == 1 && w[0] == "none")) {
        for (const auto& reason : w)
            expected += (expected.empty() ? "" : " ") + reason;
    }
    for (const auto& reason : offs.reasons)
        saw += (saw.empty() ? "" : " ") + reason;
    if (expected == saw) return "";
    return expectedSaw(expected.empty() ? "none" : expected, saw.empty() ? "none" : saw);
}

} // namespace

void registerCallCommands(ScenarioRunner& runner) {
    // Shared by the launch hook, the signal's observer and the "expect disarms" handler, all of
    // which are used after this function has returned.
    auto offs = std::make_shared<SwitchOffs>();
    runner.onLaunch([offs](ScenarioRunner&) {
        auto& state = AppState::shared();
        // Taken from the launched state, so a launch with Privacy Mode already on has its first
        // switch-off counted. The reasons are not cleared here, which keeps them across restarts.
        offs->wasOn = state.isPrivacyActive();
        // The field's own signal comes after the store and before the observer consumes the pending
        // reason, so the reason of each switch-off is still there to read.
        offs->watch = state.isPrivacyActive.changed.connect([offs, &state](const bool& on) {
            // A signal that says off when the last value was off already adds nothing.
            if (offs->wasOn && !on) {
                const auto& reason = state.pendingDisarmReason;
                // Stored as text at once, since the pending reason is gone after the observer has
                // consumed it.
                offs->reasons.push_back(reason ? std::string(toString(*reason)) : "user");
            }
            offs->wasOn = on;
        });
    });
    // A handler gets only the words after its verb: for "microphone capture pid 512" they are
    // "pid" and "512".
    runner.addCommand("microphone capture", microphoneCapture);
    runner.addCommand("microphone release", microphoneRelease);
    runner.addCommand("camera", camera);
    runner.addCommand("indicator", indicator);
    runner.addCommand("remote session", remoteSession);
    runner.addCommand("list add", listAdd);
    runner.addCommand("list remove", listRemove);
    runner.addCommand("expect call app", expectCallApp);
    runner.addCommand("expect call active", expectCallActive);
    runner.addCommand("expect call detecting", expectCallDetecting);
    runner.addCommand("expect call ending", expectCallEnding);
    // Wrapped in a lambda because the handler needs the shared record besides the words.
    runner.addCommand("expect disarms",
                      [offs](ScenarioRunner&, const Words& w) { return expectDisarms(*offs, w); });
}

} // namespace qc
