// The application shell verbs of a timeline: the status item (where it lies, whether it shows, a click)
// and its badge, which windows are open, the main menu, alerts and their answers, quitting and
// launching again while running, and the next meeting the badge counts down to.
#include "app/AppDelegate.h"
#include "core/AppState.h"
#include "kit/SimViewWindows.h"
#include "scenario/ScenarioRunner.h"
#include "scenario/ScenarioValues.h"
#include "settings/SettingsTab.h"
#include "settings/SettingsView.h"

#include <algorithm>
#include <cmath>

namespace qc {

using namespace scenario;
using Words = ScenarioRunner::Words;

namespace {

// An empty list becomes the word "none", which lets a timeline write none and have it compared
// like any other list.
std::string joined(const std::vector<std::string>& words, const std::string& empty = "none") {
    std::string out;
    for (const auto& word : words)
        out += (out.empty() ? "" : " ") + word;
    return out.empty() ? empty : out;
}

// --- The status item ---

// Sets a fact of the status bar for the item that exists and for items made at later launches.
std::string statusSet(ScenarioRunner& r, const Words& w) {
    // The item can be null, when no status item exists. The status bar's own fields are still set
    // then, so a later item starts from them.
    SimShell& shell = r.sim().shell;
    SimStatusItem* item = shell.statusItem();
    const std::string what = w.empty() ? "" : w[0];
    if ((what == "visible" || what == "button") && w.size() == 2) {
        auto on = parseBool(w[1]);
        // A word that is not a boolean returns before either copy of the fact is changed.
        if (!on) return "usage: status " + what + " BOOL";
        (what == "visible" ? shell.statusBar.visible : shell.statusBar.button) = *on;
        if (item) (what == "visible" ? item->visible : item->button) = *on;
        return "";
    }
    if (what == "frame" && w.size() == 2 && w[1] == "none") {
        shell.statusBar.frame.reset();
        if (item) item->frame.reset();
        return "";
    }
    if (what == "frame" && w.size() == 5) {
        // All four numbers are read before the frame is assigned, so a bad third word leaves the
        // old frame in place.
        double v[4];
        for (int i = 0; i < 4; ++i) {
            auto n = parseNumber(w[static_cast<std::size_t>(i) + 1]);
            // parseNumber lets inf and nan through, and neither can be part of a screen rectangle.
            if (!n || !std::isfinite(*n)) return "usage: status frame X Y WIDTH HEIGHT|none";
            v[i] = *n;
        }
        shell.statusBar.frame = ScreenRect{v[0], v[1], v[2], v[3]};
        if (item) item->frame = shell.statusBar.frame;
        return "";
    }
    return "usage: status click | status visible BOOL | status button BOOL | status frame X Y WIDTH "
           "HEIGHT|none";
}

// This verb is allowed after a quit so that the status bar can be arranged before a restart. A
// click needs the application to respond, so that form checks for the quit itself; every other
// form goes on to statusSet.
std::string status(ScenarioRunner& r, const Words& w) {
    if (w.size() == 1 && w[0] == "click") {
        if (r.hasQuit()) return "the application has quit (\"restart\" starts it again)";
        SimStatusItem* item = r.sim().shell.statusItem();
        if (!item) return "there is no status item";
        item->click();
        return "";
    }
    return statusSet(r, w);
}

std::string expectBadge(ScenarioRunner& r, const Words& w) {
    if (w.size() != 2) return "usage: expect badge title|tip|icon VALUE";
    SimStatusItem* item = r.sim().shell.statusItem();
    if (!item) return "there is no status item";
    if (w[0] == "title")
        return item->title() == w[1] ? ""
                                     : expectedSaw(scenario::quoted(w[1]), scenario::quoted(item->title()));
    // The tool tip and the accessibility label must both equal the expected words. The label has
    // its own message, so a failure shows which of the two differs.
    if (w[0] == "tip") {
        if (item->toolTip != w[1])
            return expectedSaw(scenario::quoted(w[1]), scenario::quoted(item->toolTip));
        if (item->accessibilityLabel != w[1])
            return "the accessibility label is " + scenario::quoted(item->accessibilityLabel) +
                   ", not the tool tip";
        return "";
    }
    // The expected picture comes from the delegate's own statusImage for the given state, so the
    // check follows a change of the icons. A failure names the two pictures by their accessibility
    // descriptions.
    if (w[0] == "icon") {
        auto on = parseBool(w[1]);
        if (!on) return "usage: expect badge icon on|off";
        auto image = item->image();
        if (!image) return "the status item has no icon";
        const StatusIcon expected = AppDelegate::statusImage(*on);
        return *image == expected ? ""
                                  : expectedSaw(scenario::quoted(expected.accessibilityDescription),
                                                scenario::quoted(image->accessibilityDescription));
    }
    return "usage: expect badge title|tip|icon VALUE";
}

// --- Windows ---

std::vector<std::string> openWindows(ScenarioRunner& r) {
    // The order is fixed, popover before settings, and expectOpen compares the joined text. With
    // both open, "expect open popover settings" holds and the reverse order does not.
    std::vector<std::string> open;
    if (auto* popover = r.delegate().popover(); popover && popover->isShown()) open.push_back("popover");
    if (auto* window = r.delegate().preferencesWindow(); window && window->isVisible())
        open.push_back("settings");
    return open;
}

std::string expectOpen(ScenarioRunner& r, const Words& w) {
    if (w.empty()) return "usage: expect open popover|settings... | none";
    // The list must match completely. With nothing open, joined gives "none" for what was seen,
    // which equals the single word none in the line; with only the popover open, "popover" differs
    // from it.
    const std::string expected = joined(w);
    const std::string saw = joined(openWindows(r));
    return saw == expected ? "" : expectedSaw(expected, saw);
}

// How many settings windows were ever built (the window is reused, never built twice).
std::string expectSettingsBuilt(ScenarioRunner& r, const Words& w) {
    auto n = w.size() == 1 ? parseInteger(w[0]) : std::nullopt;
    if (!n) return "usage: expect settings built N";
    const int saw = r.windows().windowsMade;
    return saw == *n ? "" : expectedSaw(w[0], std::to_string(saw));
}

// The pane the settings window shows, by its title.
std::string expectSettingsPane(ScenarioRunner& r, const Words& w) {
    if (w.size() != 1) return "usage: expect settings pane TITLE";
    // The cast also gives null when the delegate has no view yet, so one message serves.
    // Visibility is not checked: the selected tab can be read from a view whose window has been
    // closed.
    const auto* view = dynamic_cast<const SettingsView*>(r.delegate().settingsView());
    if (!view) return "the settings window was never opened";
    const std::string saw = SettingsTabs::title(view->selectedTab());
    return saw == w[0] ? "" : expectedSaw(w[0], saw);
}

// Closing is a success even when there is no window, so a timeline can use it to reach a known
// state.
std::string settings(ScenarioRunner& r, const Words& w) {
    if (w.size() == 1 && w[0] == "close") {
        if (auto* window = r.delegate().preferencesWindow()) window->close();
        return "";
    }
    return "usage: settings close";
}

// --- The application: menu, quitting, reopening ---

std::string menuChoose(ScenarioRunner& r, const Words& w) {
    if (w.size() != 1) return "usage: menu choose \"TITLE\"";
    // The choice is tried first. Only when it fails are the menus walked, to list the titles that
    // could have been chosen, leaving separators out.
    if (r.sim().shell.chooseMenuItem(w[0])) return "";
    std::vector<std::string> titles;
    for (const auto& menu : r.sim().shell.mainMenu) {
        for (const auto& item : menu.items) {
            if (!item.isSeparator()) titles.push_back(scenario::quoted(item.title));
        }
    }
    return "no menu item " + scenario::quoted(w[0]) + "; the menu holds " + joined(titles);
}

// Either form succeeds once the request is made, whatever comes of it. Whether the application
// really quit is for "expect running" to tell.
std::string quit(ScenarioRunner& r, const Words& w) {
    if (w.empty()) {
        // The menu's Quit: no question asked.
        r.sim().shell.sendAction(ShellActions::terminate);
        return "";
    }
    if (w.size() == 1 && w[0] == "confirming") {
        // The Quit buttons of the popover and the settings window.
        r.sim().shell.quitConfirmingIfProtected();
        return "";
    }
    return "usage: quit [confirming]";
}

// An action sent through the application with no target, as a view or a pane sends it.
std::string send(ScenarioRunner& r, const Words& w) {
    if (w.size() != 1) return "usage: send ACTION";
    // The action name is passed on unchecked, so a misspelt one does not fail on this line; a
    // later expectation has to show the effect.
    r.sim().shell.sendAction(w[0]);
    return "";
}

std::string reopen(ScenarioRunner& r, const Words& w) {
    if (!w.empty()) return "usage: reopen";
    r.sim().shell.reopen();
    return "";
}

std::string expectRunning(ScenarioRunner& r, const Words& w) {
    // The inner optional is absent for a wrong number of words as well as for a word that is not a
    // boolean, so one test covers both.
    auto on = w.size() == 1 ? parseBool(w[0]) : std::nullopt;
    if (!on) return "usage: expect running yes|no";
    const bool saw = !r.hasQuit();
    return saw == *on ? "" : expectedSaw(*on ? "running" : "quit", saw ? "running" : "quit");
}

std::string expectLifecycle(ScenarioRunner& r, const Words& w) {
    if (w.empty()) return "usage: expect lifecycle STEP... | none";
    // The whole recorded sequence is compared, not just its latest steps, so a missing, extra or
    // reordered step fails the line.
    const std::string expected = joined(w);
    const std::string saw = joined(r.lifecycle());
    return saw == expected ? "" : expectedSaw(expected, saw);
}

// --- Alerts ---

std::string alertAnswer(ScenarioRunner& r, const Words& w) {
    // Stays absent when the line has no check part, which leaves the check box out of the answer.
    // It also stays absent for a bad word such as "check maybe"; the next test then rejects the
    // line, because it has three words and no value.
    std::optional<bool> checkBox;
    if (w.size() == 3 && w[1] == "check") checkBox = parseBool(w[2]);
    if (w.empty() || (w.size() != 1 && !checkBox)) return "usage: alert answer \"BUTTON\" [check on|off]";
    // Answers are appended, so those for several alerts are written in the order the alerts will
    // come.
    r.sim().alerts.script.push_back(SimAlerts::Answer{w[0], checkBox});
    return "";
}

std::string expectAlert(ScenarioRunner& r, const Words& w) {
    if (w.size() != 1) return "usage: expect alert \"MESSAGE\"|none";
    const auto& shown = r.sim().alerts.shown;
    // The word none is reserved and demands that no alert is on record at all, not merely that
    // none came since the last check. Any other message is compared with the latest alert only;
    // expectAlerts checks how many there were.
    if (w[0] == "none")
        return shown.empty() ? "" : "an alert was shown: " + scenario::quoted(shown.back().messageText);
    if (shown.empty()) return "expected " + scenario::quoted(w[0]) + ", no alert was shown";
    return shown.back().messageText == w[0]
               ? ""
               : expectedSaw(scenario::quoted(w[0]), scenario::quoted(shown.back().messageText));
}

std::string expectAlerts(ScenarioRunner& r, const Words& w) {
    auto n = w.size() == 1 ? parseInteger(w[0]) : std::nullopt;
    if (!n) return "usage: expect alerts N";
    // Made signed to compare with the parsed integer without mixing signed and unsigned values.
    const auto saw = static_cast<std::int64_t>(r.sim().alerts.shown.size());
    return saw == *n ? "" : expectedSaw(w[0], std::to_string(saw));
}

// --- The next meeting ---

// What a calendar scan would find: the next meeting with a join link, starting SECONDS from now.
std::string meetingNext(ScenarioRunner& r, const Words& w) {
    // Writes the shared application state directly, without a calendar or a scan, so the badge can
    // be tested by itself.
    auto& state = AppState::shared();
    if (w.size() == 1 && w[0] == "none") {
        state.nextMeeting = std::nullopt;
        return "";
    }
    // Any line without exactly three words leaves this absent and ends in the usage message. A
    // negative number is accepted and puts the start in the past.
    auto seconds = w.size() == 3 ? parseNumber(w[2]) : std::nullopt;
    if (!seconds || !std::isfinite(*seconds))
        return "usage: meeting next \"TITLE\" \"SERVICE\" SECONDS | none";
    // The start is a moment on the run loop's virtual clock: at 1000, a line with 300 gives 1300.
    // It stays fixed as time advances, so the remaining time shrinks.
    state.nextMeeting = UpcomingMeeting{w[0], r.sim().runLoop.now() + *seconds, w[1]};
    return "";
}

} // namespace

// Each handler checks its own words and returns an empty string when the line holds. The bare
// "settings" verb here handles only closing.
void registerShellCommands(ScenarioRunner& runner) {
    runner.addCommand("status", status);
    runner.addCommand("expect badge", expectBadge);
    runner.addCommand("expect open", expectOpen);
    runner.addCommand("settings", settings);
    runner.addCommand("expect settings built", expectSettingsBuilt);
    runner.addCommand("expect settings pane", expectSettingsPane);
    runner.addCommand("menu choose", menuChoose);
    runner.addCommand("quit", quit);
    runner.addCommand("reopen", reopen);
    runner.addCommand("send", send);
    runner.addCommand("expect running", expectRunning);
    runner.addCommand("expect lifecycle", expectLifecycle);
    runner.addCommand("alert answer", alertAnswer);
    runner.addCommand("expect alert", expectAlert);
    runner.addCommand("expect alerts", expectAlerts);
    runner.addCommand("meeting next", meetingNext);
    // The status bar and the user's answers belong to the desktop, not to the application.
    runner.allowAfterQuit("status");
    // An answer can be queued while the application is not running, ready for an alert after the
    // restart.
    runner.allowAfterQuit("alert answer");
}

} // namespace qc
