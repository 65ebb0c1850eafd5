// The popover verbs of a timeline: open and close the popover, act on what it shows as the user does
// (switches, buttons, the pointer), and expect its texts, switches and tool tips; also what the views
// asked of the application shell.
#include "app/AppDelegate.h"
#include "kit/Dump.h"
#include "kit/SimHost.h"
#include "kit/SimViewWindows.h"
#include "scenario/ScenarioRunner.h"
#include "scenario/ScenarioValues.h"

#include <algorithm>
#include <memory>
#include <ostream>

namespace qc {

using namespace scenario;
using Words = ScenarioRunner::Words;

namespace {

// The popover of the running application: the delegate builds it once at each launch, closed, and
// keeps it until the application stops.
struct Popover {
    SimPopoverWindow* window = nullptr;

    // A null window counts as closed, so a runner with no popover at all gets the same answer as
    // one whose popover is shut.
    bool isOpen() const { return window && window->isShown(); }
    // Dereferences the window with no check of its own, so call it only once isOpen() has returned
    // true. The handlers below rely on whileOpen for that.
    SimHost& host() const { return window->host(); }
};

// Looked up anew for each verb and never kept, because a restart replaces the runner's windows and
// would leave an old pointer dangling. The last entry in the list is taken.
Popover popoverOf(ScenarioRunner& runner) {
    const auto& popovers = runner.windows().popovers();
    return Popover{popovers.empty() ? nullptr : popovers.back()};
}

// Used in failure messages: the texts in the inspector's order, quoted and parted by commas, or
// the word nothing when there are none.
std::string shownTexts(const Inspector& in) {
    std::string out;
    for (const auto& text : in.texts())
        out += (out.empty() ? "" : ", ") + scenario::quoted(text);
    return out.empty() ? "nothing" : out;
}

// What the user can name a thing by: the words it shows, or its accessible name (an icon button's label,
// a switch whose title is hidden).
Query titled(const Inspector& in, const std::string& title) {
    // The query holds the inspector by reference but the title by value, so it must not outlive
    // the inspector it was made from. Callers keep both within one handler.
    return Query::where([&in, title](const Node& node) {
        // Nodes of kind empty never match, even when their text equals the title asked for.
        return node.kind != NodeKind::empty && (node.text == title || in.accessibleName(node) == title);
    });
}

using PopoverHandler = std::function<std::string(Popover&, const Words&)>;

// A verb that needs the popover open, with the words after it.
ScenarioRunner::Handler whileOpen(PopoverHandler handler) {
    // The popover is found when the verb runs, not when it is registered: the runner's constructor
    // registers the verbs before its first launch, when there are no windows yet.
    return [handler](ScenarioRunner& r, const Words& w) -> std::string {
        Popover popover = popoverOf(r);
        if (!popover.isOpen()) return "the popover is closed (\"popover open\" first)";
        return handler(popover, w);
    };
}

// Matches switches by accessible name alone, so a text or button with the same words is never
// mistaken for the switch.
std::string toggleSwitch(Popover& p, const Words& w) {
    if (w.size() != 1) return "usage: popover toggle \"TITLE\"";
    Inspector in = p.host().inspector();
    auto switches = in.findAll(Query::kind(NodeKind::toggle));
    auto found = std::find_if(switches.begin(), switches.end(),
                              [&](const Node* node) { return in.accessibleName(*node) == w[0]; });
    if (found == switches.end()) return "no switch titled " + scenario::quoted(w[0]);
    // Checked before the toggle, so that a line naming a disabled switch fails instead of passing
    // with no word about it.
    if (in.isDisabled(**found)) return "the switch " + scenario::quoted(w[0]) + " is disabled";
    in.toggle(**found);
    return "";
}

std::string tap(Popover& p, const Words& w) {
    if (w.size() != 1) return "usage: popover tap \"TITLE\"";
    Inspector in = p.host().inspector();
    // Several nodes can answer to one title, for example a caption and the button beside it. They
    // are tried in order and the first that takes the tap ends the verb, so a caption that refuses
    // does not hide the button.
    auto nodes = in.findAll(titled(in, w[0]));
    if (nodes.empty())
        return "nothing titled " + scenario::quoted(w[0]) + "; the popover shows " + shownTexts(in);
    bool disabled = false;
    for (const Node* node : nodes) {
        if (in.tap(*node)) return "";
        // Remembers whether any node that refused was disabled; one is enough for the message to
        // say so rather than "cannot be tapped".
        disabled = disabled || in.isDisabled(*node);
    }
    return scenario::quoted(w[0]) + (disabled ? " is disabled" : " cannot be tapped");
}

std::string choose(Popover& p, const Words& w) {
    if (w.size() != 2) return "usage: popover choose \"MENU\" \"ITEM\"";
    Inspector in = p.host().inspector();
    auto menus = in.findAll(Query::kind(NodeKind::menu));
    auto found = std::find_if(menus.begin(), menus.end(),
                              [&](const Node* node) { return in.accessibleName(*node) == w[0]; });
    if (found == menus.end()) return "no menu titled " + scenario::quoted(w[0]);
    if (in.isDisabled(**found)) return "the menu " + scenario::quoted(w[0]) + " is disabled";
    return in.choose(**found, w[1])
               ? ""
               : "the menu " + scenario::quoted(w[0]) + " has no item " + scenario::quoted(w[1]);
}

std::string hover(Popover& p, const Words& w) {
    // Three outcomes: "in" gives true, "out" gives false, and another word or a wrong count gives
    // no value. The test below asks only whether there is a value, so "out" passes it although it
    // holds false.
    auto inside = w.size() == 2 ? (w[1] == "in"    ? std::optional(true)
                                   : w[1] == "out" ? std::optional(false)
                                                   : std::nullopt)
                                : std::nullopt;
    if (!inside) return "usage: popover hover \"TITLE\" in|out";
    Inspector in = p.host().inspector();
    return in.hover(titled(in, w[0]), *inside)
               ? ""
               : "nothing under the pointer reacts to " + scenario::quoted(w[0]);
}

// Serves both "text" (shown is true) and "absent" (shown is false); the line passes when presence
// equals what was asked.
std::string expectText(Popover& p, const Words& w, bool shown) {
    if (w.size() != 1)
        return std::string("usage: popover expect ") + (shown ? "text" : "absent") + " \"TEXT\"";
    Inspector in = p.host().inspector();
    auto texts = in.texts();
    // Compares whole texts, not parts: expecting "Call" does not find "Call ended".
    bool present = std::find(texts.begin(), texts.end(), w[0]) != texts.end();
    if (present == shown) return "";
    return (shown ? "expected " + scenario::quoted(w[0]) + " shown; the popover shows "
                  : scenario::quoted(w[0]) + " is shown among ") +
           shownTexts(in);
}

std::string expectSwitch(Popover& p, const Words& w) {
    auto on = w.size() == 2 ? parseBool(w[1]) : std::nullopt;
    if (!on) return "usage: popover expect switch \"TITLE\" on|off";
    // The result is empty when no switch has the label, which keeps a missing switch apart from
    // one that is off.
    auto saw = p.host().inspector().isOn(Query::label(w[0]));
    if (!saw) return "no switch titled " + scenario::quoted(w[0]);
    return *saw == *on ? "" : expectedSaw(onOff(*on), onOff(*saw));
}

std::string expectDisabled(Popover& p, const Words& w, bool disabled) {
    if (w.size() != 1)
        return std::string("usage: popover expect ") + (disabled ? "disabled" : "enabled") + " \"TITLE\"";
    Inspector in = p.host().inspector();
    // Judges the single node that find returns, whereas tap goes through all that match the title.
    const Node* node = in.find(titled(in, w[0]));
    if (!node) return "nothing titled " + scenario::quoted(w[0]);
    bool saw = in.isDisabled(*node);
    return saw == disabled ? ""
                           : expectedSaw(disabled ? "disabled" : "enabled", saw ? "disabled" : "enabled");
}

std::string expectHelp(Popover& p, const Words& w) {
    if (w.size() != 2) return "usage: popover expect help \"TITLE\" \"TOOL TIP\"";
    Inspector in = p.host().inspector();
    const Node* node = in.find(titled(in, w[0]));
    if (!node) return "nothing titled " + scenario::quoted(w[0]);
    std::string saw = in.help(*node);
    return saw == w[1] ? "" : expectedSaw(scenario::quoted(w[1]), scenario::quoted(saw));
}

} // namespace

void registerPopoverCommands(ScenarioRunner& runner) {
    runner.addCommand("popover open", [](ScenarioRunner& r, const Words& w) -> std::string {
        if (!w.empty()) return "usage: popover open";
        // An open popover already satisfies the line, so the status item is not clicked again.
        if (popoverOf(r).isOpen()) return "";
        // As a click on the status item does.
        SimStatusItem* item = r.sim().shell.statusItem();
        if (!item) return "there is no status item to click";
        item->click();
        // The click reports nothing here, so its effect is read by looking the popover up again.
        if (popoverOf(r).isOpen()) return "";
        if (r.delegate().preferencesWindow() && r.delegate().preferencesWindow()->isVisible())
            return "the status item cannot be reached: the settings window opened instead";
        return "the popover did not open";
    });
    runner.addCommand("popover close", [](ScenarioRunner& r, const Words& w) -> std::string {
        if (!w.empty()) return "usage: popover close";
        // Closing a popover that is already closed, or absent, succeeds. The window is touched
        // only after isOpen() has shown it is not null.
        if (Popover p = popoverOf(r); p.isOpen()) p.window->clickElsewhere();
        return "";
    });
    runner.addCommand("popover toggle", whileOpen(toggleSwitch));
    runner.addCommand("popover tap", whileOpen(tap));
    runner.addCommand("popover choose", whileOpen(choose));
    runner.addCommand("popover hover", whileOpen(hover));
    // Repeats the open check instead of using whileOpen, since a PopoverHandler is not given the
    // runner and this verb writes to its log.
    runner.addCommand("popover dump", [](ScenarioRunner& r, const Words&) -> std::string {
        Popover p = popoverOf(r);
        if (!p.isOpen()) return "the popover is closed (\"popover open\" first)";
        r.log() << dump(p.host().tree());
        return "";
    });
    // The picture itself is drawn only by a runner that can draw (quietcurtain-demo); here the line
    // checks that there is something to draw.
    runner.addCommand("popover picture", whileOpen([](Popover&, const Words& w) -> std::string {
                          return w.size() == 1 ? "" : "usage: popover picture NAME";
                      }));
    // The open check covers every expectation, so "absent" fails on a closed popover rather than
    // passing because nothing is shown.
    runner.addCommand("popover expect", whileOpen([](Popover& p, const Words& w) -> std::string {
                          const std::string kind = w.empty() ? "" : w[0];
                          // With no words the offset is 0, as stepping past the end of an empty
                          // vector is undefined; the call then falls through to the usage text.
                          const Words rest(w.begin() + (w.empty() ? 0 : 1), w.end());
                          if (kind == "text") return expectText(p, rest, true);
                          if (kind == "absent") return expectText(p, rest, false);
                          if (kind == "switch") return expectSwitch(p, rest);
                          if (kind == "disabled") return expectDisabled(p, rest, true);
                          if (kind == "enabled") return expectDisabled(p, rest, false);
                          if (kind == "help") return expectHelp(p, rest);
                          return "usage: popover expect text|absent|switch|disabled|enabled|help ...";
                      }));

    // Needs no open popover, and still runs after the application has quit because the runner
    // allows "expect" verbs then.
    runner.addCommand("expect actions", [](ScenarioRunner& r, const Words& w) -> std::string {
        std::string saw;
        // The names are joined in order, so order and repeats count: "a b" does not satisfy "b a".
        // An empty list reads as "none", which is the word a timeline gives to expect it.
        for (const auto& name : r.sim().shell.actions)
            saw += (saw.empty() ? "" : " ") + name;
        if (saw.empty()) saw = "none";
        std::string expected;
        for (const auto& name : w)
            expected += (expected.empty() ? "" : " ") + name;
        return saw == expected ? "" : expectedSaw(expected, saw);
    });
    runner.addCommand("expect quitRequests", [](ScenarioRunner& r, const Words& w) -> std::string {
        // A missing, extra or unreadable count gives no value and ends in the usage text, so it is
        // never taken for 0.
        auto n = w.size() == 1 ? parseInteger(w[0]) : std::nullopt;
        if (!n) return "usage: expect quitRequests COUNT";
        int saw = r.sim().shell.quitRequests;
        return saw == *n ? "" : expectedSaw(w[0], std::to_string(saw));
    });
}

} // namespace qc
