// The settings window verbs of a timeline: open it at a pane as the application's own callers do, act on
// what the open window shows as the user does (tabs, switches, buttons), expect its texts, their order,
// switches and the selected pane; and the application's login item as the desktop keeps it.
#include "app/AppDelegate.h"
#include "core/AppState.h"
#include "kit/Dump.h"
#include "kit/SimHost.h"
#include "kit/SimViewWindows.h"
#include "platform/LoginItems.h"
#include "platform/Shell.h"
#include "scenario/ScenarioRunner.h"
#include "scenario/ScenarioValues.h"
#include "settings/SettingsTab.h"

#include <algorithm>
#include <array>
#include <ostream>

namespace qc {

using namespace scenario;
using Words = ScenarioRunner::Words;

namespace {

using WindowHandler = std::function<std::string(ScenarioRunner&, SimHost&, const Words&)>;

// A verb that needs the settings window on screen, with the words after it.
ScenarioRunner::Handler whileShown(WindowHandler handler) {
    return [handler](ScenarioRunner& r, const Words& w) -> std::string {
        SimHost* host = settingsHost(r);
        if (!host) return "the settings window is not shown (\"settings open PANE\" first)";
        return handler(r, *host, w);
    };
}

std::string shownTexts(const Inspector& in) {
    std::string out;
    for (const auto& text : in.texts())
        out += (out.empty() ? "" : ", ") + quoted(text);
    return out.empty() ? "nothing" : out;
}

// What the user names a thing by: the words it shows, or its accessible name.
Query titled(const Inspector& in, const std::string& title) {
    return Query::where([&in, title](const Node& node) {
        return node.kind != NodeKind::empty && (node.text == title || in.accessibleName(node) == title);
    });
}

std::string openAt(ScenarioRunner& r, const Words& w) {
    if (w.empty()) {
        r.delegate().openPreferences();
        return settingsHost(r) ? "" : "the settings window did not open";
    }
    if (w.size() != 1) return "usage: settings open [\"PANE\"]";
    if (!SettingsTabs::fromTitle(w[0])) return "no pane is titled " + quoted(w[0]);
    // As the popover's permission card does: name the pane, then ask for the window.
    r.services().get<AppState>().pendingSettingsTab = w[0];
    r.sim().shell.sendAction(ShellActions::openPreferences);
    return settingsHost(r) ? "" : "the settings window did not open";
}

// The application picker's next answers, as the user will give them.
std::string pickerAnswer(ScenarioRunner& r, const Words& w) {
    if (w.size() == 1 && w[0] == "cancel") {
        r.sim().openPanel.applications.push_back(std::nullopt);
        return "";
    }
    if (w.size() != 2) return "usage: picker answer BUNDLEID NAME | picker answer cancel";
    r.sim().openPanel.applications.push_back(ChosenApplication{w[0], w[1]});
    return "";
}

std::string tap(ScenarioRunner&, SimHost& host, const Words& w) {
    if (w.size() != 1) return "usage: settings tap \"TITLE\"";
    Inspector in = host.inspector();
    auto nodes = in.findAll(titled(in, w[0]));
    if (nodes.empty()) return "nothing titled " + quoted(w[0]) + "; the window shows " + shownTexts(in);
    bool disabled = false;
    for (const Node* node : nodes) {
        if (in.tap(*node)) return "";
        disabled = disabled || in.isDisabled(*node);
    }
    return quoted(w[0]) + (disabled ? " cannot be used" : " cannot be tapped");
}

std::string toggle(ScenarioRunner&, SimHost& host, const Words& w) {
    if (w.size() != 1) return "usage: settings toggle \"TITLE\"";
    Inspector in = host.inspector();
    for (const Node* node : in.findAll(Query::kind(NodeKind::toggle))) {
        if (in.accessibleName(*node) != w[0]) continue;
        if (!in.toggle(*node)) return "the switch " + quoted(w[0]) + " cannot be used";
        return "";
    }
    return "no switch titled " + quoted(w[0]);
}

std::string expectShown(SimHost& host, const Words& w, bool shown) {
    if (w.size() != 1)
        return std::string("usage: settings expect ") + (shown ? "text" : "absent") + " \"TEXT\"";
    Inspector in = host.inspector();
    const auto texts = in.texts();
    const bool present = std::find(texts.begin(), texts.end(), w[0]) != texts.end();
    if (present == shown) return "";
    return shown ? "expected " + quoted(w[0]) + " shown; the window shows " + shownTexts(in)
                 : quoted(w[0]) + " is shown";
}

std::string expectSwitch(SimHost& host, const Words& w) {
    auto on = w.size() == 2 ? parseBool(w[1]) : std::nullopt;
    if (!on) return "usage: settings expect switch \"TITLE\" on|off";
    auto saw = host.inspector().isOn(Query::label(w[0]));
    if (!saw) return "no switch titled " + quoted(w[0]);
    return *saw == *on ? "" : expectedSaw(onOff(*on), onOff(*saw));
}

// Each text after the one before it, other texts in between allowed.
std::string expectOrder(SimHost& host, const Words& w) {
    if (w.empty()) return "usage: settings expect order \"TEXT\"...";
    Inspector in = host.inspector();
    const auto texts = in.texts();
    auto at = texts.begin();
    for (std::size_t i = 0; i < w.size(); ++i) {
        at = std::find(at, texts.end(), w[i]);
        if (at == texts.end())
            return "expected " + quoted(w[i]) + " after " +
                   (i == 0 ? std::string("the start") : quoted(w[i - 1])) + "; the window shows " +
                   shownTexts(in);
        ++at;
    }
    return "";
}

// The pane shown: the title of its header, which the root builds from the selected tab.
std::string expectPane(SimHost& host, const Words& w) {
    if (w.size() != 1) return "usage: settings expect pane \"TITLE\"";
    Inspector in = host.inspector();
    const Node* title = in.find(Query::where(
        [](const Node& n) { return n.kind == NodeKind::text && n.props.font && n.props.font->size == 19; }));
    const std::string saw = title ? title->text : std::string("none");
    return saw == w[0] ? "" : expectedSaw(quoted(w[0]), quoted(saw));
}

constexpr std::array<std::pair<const char*, LoginItemStatus>, 4> kStatuses{{
    {"notRegistered", LoginItemStatus::notRegistered},
    {"enabled", LoginItemStatus::enabled},
    {"requiresApproval", LoginItemStatus::requiresApproval},
    {"notFound", LoginItemStatus::notFound},
}};

std::optional<LoginItemStatus> parseStatus(const std::string& word) {
    for (const auto& [name, status] : kStatuses) {
        if (word == name) return status;
    }
    return std::nullopt;
}

std::string statusName(LoginItemStatus status) {
    for (const auto& [name, s] : kStatuses) {
        if (s == status) return name;
    }
    return "status " + std::to_string(static_cast<int>(status));
}

// The desktop's side of the login item: its status as the user left it in the system's settings, whether
// a registration waits for approval, and failures of the next registrations or removals.
std::string loginItem(ScenarioRunner& r, const Words& w) {
    auto& items = r.sim().loginItems;
    if (w.size() == 2 && w[0] == "status") {
        auto status = parseStatus(w[1]);
        if (!status) return "usage: loginitem status notRegistered|enabled|requiresApproval|notFound";
        items.current = *status;
        return "";
    }
    if (w.size() == 2 && w[0] == "approval") {
        auto needed = parseBool(w[1]);
        if (!needed) return "usage: loginitem approval on|off";
        items.approvalNeeded = *needed;
        return "";
    }
    if (w.size() == 3 && w[0] == "fails" && (w[1] == "register" || w[1] == "unregister")) {
        (w[1] == "register" ? items.registerFailure : items.unregisterFailure) = w[2];
        return "";
    }
    if (w.size() == 1 && w[0] == "works") {
        items.registerFailure = std::nullopt;
        items.unregisterFailure = std::nullopt;
        return "";
    }
    return "usage: loginitem status STATUS | approval on|off | fails register|unregister \"TEXT\" | works";
}

std::string expectLoginItem(ScenarioRunner& r, const Words& w) {
    const auto& items = r.sim().loginItems;
    if (w.size() == 1 && parseStatus(w[0])) {
        const std::string saw = statusName(items.status());
        return saw == w[0] ? "" : expectedSaw(w[0], saw);
    }
    auto n = w.size() == 2 ? parseInteger(w[1]) : std::nullopt;
    if (n && (w[0] == "registrations" || w[0] == "unregistrations")) {
        const int saw = w[0] == "registrations" ? items.registrations : items.unregistrations;
        return saw == *n ? "" : expectedSaw(w[1], std::to_string(saw));
    }
    return "usage: expect loginitem STATUS | registrations N | unregistrations N";
}

} // namespace

SimHost* settingsHost(ScenarioRunner& runner) {
    auto* window = dynamic_cast<SimStandardWindow*>(runner.delegate().preferencesWindow());
    return window && window->isVisible() ? &window->host() : nullptr;
}

void registerSettingsWindowCommands(ScenarioRunner& runner) {
    runner.addCommand("settings open", openAt);
    runner.addCommand("settings tap", whileShown(tap));
    // The sidebar's rows are tapped by their tabs' titles.
    runner.addCommand("settings tab", whileShown(tap));
    runner.addCommand("settings toggle", whileShown(toggle));
    runner.addCommand("settings dump", whileShown([](ScenarioRunner& r, SimHost& host, const Words&) {
                          r.log() << dump(host.tree());
                          return std::string();
                      }));
    runner.addCommand("settings expect",
                      whileShown([](ScenarioRunner&, SimHost& host, const Words& w) -> std::string {
                          const std::string kind = w.empty() ? "" : w[0];
                          const Words rest(w.begin() + (w.empty() ? 0 : 1), w.end());
                          if (kind == "text") return expectShown(host, rest, true);
                          if (kind == "absent") return expectShown(host, rest, false);
                          if (kind == "switch") return expectSwitch(host, rest);
                          if (kind == "pane") return expectPane(host, rest);
                          if (kind == "order") return expectOrder(host, rest);
                          return "usage: settings expect text|absent|order|switch|pane ...";
                      }));
    runner.addCommand("loginitem", loginItem);
    runner.addCommand("expect loginitem", expectLoginItem);
    // The login item belongs to the desktop: it stays while the application is not running.
    runner.allowAfterQuit("loginitem");
    runner.addCommand("picker answer", pickerAnswer);
    runner.allowAfterQuit("picker answer");
}

} // namespace qc
