/*
 * Keeps a covering panel in front of each window that must not be seen in a capture. A pass,
 * refreshBlurs(), gathers the settings, the window list, the peek and the front process, and stops
 * early if none of it changed. Otherwise activeGroup() and masks() decide by window number what to
 * cover, and placePanels() brings the panels in line with that decision. updateAppBlurs() must arm
 * the overlay first, since a pass does nothing while it is not tracking. Signals about rules and
 * applications only raise version counters; the lists behind them are rebuilt when a pass next
 * needs them.
 */
#include "protections/WindowBlurOverlay.h"

#include "core/AppAliases.h"
#include "core/AppState.h"
#include "core/Services.h"

#include <algorithm>

namespace qc {

namespace {

// What a pass reads of a window; owner names and store types do not matter to it.
bool sameForMasking(const WindowInfo& a, const WindowInfo& b) {
    return a.number == b.number && a.ownerPid == b.ownerPid && a.layer == b.layer && a.bounds == b.bounds;
}

// Both sides must reach 40: a 39 × 500 window does not count, a 40 × 40 one does. activeGroup()
// and masks() share this test, so a tiny window neither gets a panel nor closes the front group.
bool eligibleSize(const DisplayRect& frame) {
    return frame.width >= 40 && frame.height >= 40;
}

// Mask panels may be visited by window cycling, unlike the desktop cover and the backdrop.
constexpr PanelStyle maskStyle{
    .level = 0,
    .shownInCaptures = true,
    .onAllSpaces = true,
    .inWindowCycle = true,
    .hasShadow = true,
};

} // namespace

WindowBlurOverlay::WindowBlurOverlay(Services& services)
    : services_(services), platform_(services.platform()) {}

WindowBlurOverlay::~WindowBlurOverlay() = default;

WindowBlurOverlay& WindowBlurOverlay::shared() {
    return Services::current().get<WindowBlurOverlay>();
}

PanelContent WindowBlurOverlay::overlayContent(const std::string& appName) {
    return PanelContent{PanelColor::windowBackground(), std::nullopt,
                        PanelNotice{"eye.slash.fill", appName + " Hidden for Privacy",
                                    "Content covered by Quietcurtain during screen share."}};
}

void WindowBlurOverlay::updateAppBlurs(bool active) {
    if (!active) {
        trackingTimer_.stop();
        removeBlurs();
        return;
    }
    // Arming again while armed is allowed: the old timer stops, the panels are rebuilt, and the
    // connected() tests keep each observer from being connected twice.
    trackingTimer_.stop();
    isTracking_ = true;
    clearPanels();
    if (!rulesObserver_.connected()) {
        rulesObserver_ = services_.get<AppState>().appBlurRules.changed.connect(
            [this](const std::vector<AppBlurRule>&) { ++listedVersion_; });
        appsObserver_ = platform_.workspace.runningApplicationsChanged.connect([this] { ++appsVersion_; });
    }
    // Nothing seen while disarmed can be trusted.
    ++listedVersion_;
    // Raising both counters makes them differ from the versions the cached lists were built at, so
    // the pass below rebuilds whichever list it uses.
    ++appsVersion_;
    refreshBlurs();
    trackingTimer_ = platform_.runLoop.every(passInterval, [this] { refreshBlurs(); });
    if (!activationObserver_.connected()) {
        activationObserver_ = platform_.workspace.applicationActivated.connect([this] {
            // Delivered on a later turn, when the overlay may be gone with its Services.
            platform_.runLoop.post([weak = std::weak_ptr<bool>(alive_), this] {
                // The overlay holds the only lasting reference to alive_, so lock() fails once it
                // is destroyed and the captured this is not touched. If it was merely disarmed,
                // refreshBlurs() returns by itself.
                if (weak.lock()) refreshBlurs();
            });
        });
    }
}

void WindowBlurOverlay::removeBlurs() {
    // Cleared first, so that a timer tick or an already posted pass arriving later returns before
    // it can make new panels.
    isTracking_ = false;
    clearPanels();
    activationObserver_.disconnect();
    rulesObserver_.disconnect();
    appsObserver_.disconnect();
}

void WindowBlurOverlay::clearPanels() {
    for (auto& [number, entry] : panels_)
        entry.panel->orderOut();
    panels_.clear();
    // Forgetting the last inputs forces the next pass to do its full work. Otherwise an unchanged
    // desktop would match the previous pass and return early with no panels in place.
    lastInputs_.reset();
}

std::vector<WindowBlurOverlay::WindowSample>
WindowBlurOverlay::samplesOf(const std::vector<WindowInfo>& list) {
    std::vector<WindowSample> out;
    out.reserve(list.size());
    for (const WindowInfo& w : list) {
        if (!w.ownerPid) continue; // an entry without its owner is never covered
        out.push_back(WindowSample{w.number, *w.ownerPid, w.layer, w.bounds});
    }
    // The order of the list is kept; activeGroup() and placePanels() both rely on it being front
    // to back.
    return out;
}

std::optional<std::vector<WindowBlurOverlay::WindowSample>> WindowBlurOverlay::currentWindows() const {
    auto list = platform_.windowServer.onScreenWindows(true);
    // No value means the list could not be read, which differs from an empty desktop.
    if (!list) return std::nullopt;
    return samplesOf(*list);
}

// Reads the list afresh instead of using windows_, so a call from outside does not disturb the
// comparison between passes and also works while disarmed.
std::set<std::uint32_t> WindowBlurOverlay::frontWindowGroup() {
    auto windows = currentWindows();
    if (!windows) return {};
    std::optional<std::int32_t> frontPid;
    if (auto front = platform_.workspace.frontmostApplication()) frontPid = front->pid;
    return activeGroup(*windows, frontPid);
}

std::set<std::uint32_t> WindowBlurOverlay::activeGroup(const std::vector<WindowSample>& windows,
                                                       std::optional<std::int32_t> frontPid) {
    if (!frontPid) return {};
    std::set<std::uint32_t> group;
    std::optional<std::uint32_t> first;
    for (const WindowSample& w : windows) {
        // Windows of other processes lying in between are skipped and do not close the group. With
        // the front process owning, front to back, 11 (layer 3), 12 (layer 0) and 13 (layer 0),
        // the result is {11, 12}, and 13 can still be covered.
        if (w.pid != *frontPid || w.layer < 0 || w.layer > 8 || !eligibleSize(w.frame)) continue;
        if (!first) first = w.id;
        group.insert(w.id);
        // The first ordinary window closes the group: the panels and palettes in front of it belong to it.
        if (w.layer == 0) return group;
    }
    // No window of layer 0 was found, so the collected group is dropped for its frontmost member:
    // 11 (layer 3) and 14 (layer 5) give {11}.
    if (!first) return {};
    return {*first};
}

WindowBlurOverlay::Masks WindowBlurOverlay::masks(const std::vector<WindowSample>& windows, const Apps& apps,
                                                  const std::set<std::string>& listed, bool presenting,
                                                  const std::set<std::uint32_t>& activeGroup,
                                                  const std::set<std::uint32_t>& peeking,
                                                  std::int32_t ownPid) {
    Masks wanted;
    wanted.reserve(windows.size());
    for (const WindowSample& w : windows) {
        if (w.pid == ownPid || w.layer > 8 || !eligibleSize(w.frame)) continue;
        auto app = apps.find(w.pid);
        if (app == apps.end()) continue;
        // A peek outranks both rules, so it is tested before them. The active group exempts a
        // window from the Present Mode rule only: a listed application stays covered even when it
        // is in front.
        if (peeking.count(w.id)) continue;
        const bool isListed = listed.count(app->second.bundleId) > 0;
        const bool presented = presenting && app->second.isRegular && !activeGroup.count(w.id);
        if (isListed || presented) wanted.emplace(w.id, app->second.name);
    }
    return wanted;
}

const std::set<std::string>& WindowBlurOverlay::listedApps() {
    // Several rule changes between two passes cost one rebuild. The optional starts empty and so
    // differs from any version, which makes the first call build the set.
    if (listedBuilt_ != listedVersion_) {
        listed_.clear();
        for (const AppBlurRule& rule : services_.get<AppState>().appBlurRules()) {
            if (!rule.isEnabled) continue;
            listed_.insert(rule.bundleId);
            // The same application under the names this desktop knows it by.
            for (std::string_view name : AppAliases::namesOf(rule.bundleId))
                listed_.emplace(name);
        }
        listedBuilt_ = listedVersion_;
    }
    return listed_;
}

const WindowBlurOverlay::Apps& WindowBlurOverlay::runningApps() {
    if (appsBuilt_ != appsVersion_) {
        apps_.clear();
        for (const RunningApplication& app : platform_.workspace.runningApplications()) {
            // masks() finds no entry for such a process and passes over its windows. An
            // application without a name still gets an entry, and its card reads "Confidential App
            // Hidden for Privacy".
            if (!app.bundleId) continue; // processes without a bundle identifier are never covered
            apps_[app.pid] = AppSample{*app.bundleId, app.name.value_or("Confidential App"),
                                       app.activationPolicy == ActivationPolicy::regular};
        }
        appsBuilt_ = appsVersion_;
    }
    return apps_;
}

void WindowBlurOverlay::refreshBlurs() {
    AppState& state = services_.get<AppState>();
    if (!isTracking_ || !state.isPrivacyActive()) return;

    Inputs inputs;
    inputs.listing = state.get(Settings::blurConfidentialApps);
    inputs.presenting = state.get(Settings::presentModeEngaged);
    // A static empty set lets the reference below bind to either set without copying the cached
    // one.
    static const std::set<std::string> none;
    const std::set<std::string>& listed = inputs.listing ? listedApps() : none;
    // With neither rule able to choose a window, the pass ends before the cost of reading the
    // window list.
    if (!inputs.presenting && listed.empty()) {
        if (!panels_.empty()) clearPanels();
        return;
    }
    // The list is read into storage kept from pass to pass, and compared whole with the last pass's: an
    // unchanged desktop costs little more than reading the list.
    if (!platform_.windowServer.readOnScreenWindows(windows_, true)) return; // no list: the panels stay
    // Without lastInputs_ there is no earlier pass to compare with, and lastWindows_ may be stale.
    // Windows are compared pairwise, so a mere change of stacking order counts as a change.
    const bool sameWindows = lastInputs_ && std::equal(windows_.begin(), windows_.end(), lastWindows_.begin(),
                                                       lastWindows_.end(), sameForMasking);

    const std::optional<Date> peekUntil = state.peekUntil();
    if (peekUntil && *peekUntil > platform_.runLoop.now() && !state.peekWindowIDs.empty()) {
        // Only peeked windows still on screen are kept: peeking at 5 and 9 after 9 has closed
        // leaves {5}. Once the deadline passes the set stays empty, the inputs differ, and the
        // windows are covered again.
        for (const WindowInfo& w : windows_) {
            if (w.ownerPid && state.peekWindowIDs.count(w.number)) inputs.peeking.insert(w.number);
        }
        if (inputs.peeking.empty()) {
            // Every peeked window is gone: the peek is over.
            state.peekUntil = std::nullopt;
            state.peekWindowIDs.clear();
        }
    }
    // Read only in Present Mode, the one rule that depends on it; otherwise each switch of
    // application would force a full pass for nothing.
    if (inputs.presenting) {
        if (auto front = platform_.workspace.frontmostApplication()) inputs.frontPid = front->pid;
    }
    const auto screens = platform_.windowServer.screens();
    inputs.mainHeight = screens.empty() ? 1080 : screens.front().frame.height;
    // Zero while the list is off, so edits to unused rules do not defeat the early return below.
    inputs.listedVersion = inputs.listing ? listedVersion_ : 0;
    inputs.appsVersion = appsVersion_;

    if (sameWindows && *lastInputs_ == inputs) return;

    const std::vector<WindowSample> samples = samplesOf(windows_);
    const std::set<std::uint32_t> group =
        inputs.presenting ? activeGroup(samples, inputs.frontPid) : std::set<std::uint32_t>{};
    const auto wanted = masks(samples, runningApps(), listed, inputs.presenting, group, inputs.peeking,
                              platform_.workspace.currentProcessId());
    placePanels(samples, wanted, inputs.mainHeight);
    lastInputs_ = std::move(inputs);
    // Recorded only after the panels are placed. New panels can alter the window list themselves,
    // so the next pass may run in full once more before things settle. The swap keeps both buffers
    // for reuse.
    std::swap(lastWindows_, windows_);
}

// Creates, moves and orders the wanted panels, then removes the rest. The vertical flip uses the
// main screen's height: with 1080, a window 300 high at y = 100 gets a panel at y = 1080 - 400 =
// 680. A window above the main screen has a negative y and lands beyond 1080.
void WindowBlurOverlay::placePanels(const std::vector<WindowSample>& samples, const Masks& wanted,
                                    double mainHeight) {
    const std::uint64_t pass = ++pass_;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const WindowSample& w = samples[i];
        auto name = wanted.find(w.id);
        if (name == wanted.end()) continue;
        // From the window list's top-left coordinates to the screen's bottom-left ones.
        const ScreenRect target{w.frame.x, mainHeight - (w.frame.y + w.frame.height), w.frame.width,
                                w.frame.height};
        auto it = panels_.find(w.id);
        if (it != panels_.end()) {
            if (it->second.frame != target) {
                it->second.panel->setFrame(target, true);
                it->second.frame = target;
            }
        } else {
            // An existing panel keeps the name it was made with.
            std::unique_ptr<Panel> panel =
                platform_.panels.makePanel(maskStyle, overlayContent(name->second));
            panel->setFrame(target, false);
            // The entry records the level the panel was made with, so a window on another layer
            // triggers setLevel() below. Its ordered flag is still false, so a new panel is always
            // put in front of its window.
            it = panels_.emplace(w.id, BlurEntry{std::move(panel), target, maskStyle.level}).first;
        }
        BlurEntry& entry = it->second;
        entry.seenInPass = pass;
        // Ordering a panel that the list already shows directly in front of its window changes nothing.
        bool inPlace = entry.ordered && i > 0 && samples[i - 1].id == entry.panel->windowNumber();
        if (entry.level != w.layer) {
            entry.panel->setLevel(w.layer);
            entry.level = w.layer;
            inPlace = false; // a panel moved to another level has left its place
        }
        if (!inPlace) {
            entry.panel->orderAbove(w.id);
            entry.ordered = true;
        }
    }
    // Entries without this pass's number belong to windows that have gone or need no cover now.
    // Since erase() returns the next position, the loop advances only when an entry is kept.
    for (auto it = panels_.begin(); it != panels_.end();) {
        if (it->second.seenInPass == pass) {
            ++it;
            continue;
        }
        it->second.panel->orderOut();
        it = panels_.erase(it);
    }
}

} // namespace qc
