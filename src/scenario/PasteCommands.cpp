// The paste verbs of a timeline: the clipboard, the user's keyboard and the key tap the system grants,
// the Accessibility permission, and expectations on the pastes the guard held or let through, the
// held-paste notice, the guard's state and the summary of held notifications. Messaging applications
// start and quit with the desktop verbs (app launch, app quit).
//
// No verb shows what the clipboard holds: a failure names kinds and states, never the text.
#include "core/AppState.h"
#include "protections/SanitizerHUD.h"
#include "scenario/ScenarioRunner.h"
#include "scenario/ScenarioValues.h"

#include <array>
#include <cmath>
#include <memory>
#include <sstream>
#include <utility>

namespace qc {

using namespace scenario;
using Words = ScenarioRunner::Words;

namespace {

// What the timeline's key presses did, for the expectations that follow them.
struct Keyboard {
    std::optional<KeyDisposition> last;
    std::uint64_t noticesBefore = 0; // flashes of the notice before the last press
};

// The positions of the ANSI layout's character keys, which a press names by what they type.
std::optional<std::uint16_t> ansiKeyCode(char c) {
    static constexpr std::array<std::pair<char, std::uint16_t>, 47> table{{
        {'a', 0},   {'s', 1},  {'d', 2},  {'f', 3},  {'h', 4},  {'g', 5},   {'z', 6},  {'x', 7},
        {'c', 8},   {'v', 9},  {'b', 11}, {'q', 12}, {'w', 13}, {'e', 14},  {'r', 15}, {'y', 16},
        {'t', 17},  {'1', 18}, {'2', 19}, {'3', 20}, {'4', 21}, {'6', 22},  {'5', 23}, {'=', 24},
        {'9', 25},  {'7', 26}, {'-', 27}, {'8', 28}, {'0', 29}, {']', 30},  {'o', 31}, {'u', 32},
        {'[', 33},  {'i', 34}, {'p', 35}, {'l', 37}, {'j', 38}, {'\'', 39}, {'k', 40}, {';', 41},
        {'\\', 42}, {',', 43}, {'/', 44}, {'n', 45}, {'m', 46}, {'.', 47},  {'`', 50},
    }};
    for (const auto& [character, code] : table) {
        if (character == c) return code;
    }
    return std::nullopt;
}

std::uint64_t notices(ScenarioRunner& r) {
    auto* hud = r.services().find<SanitizerHUD>();
    return hud ? hud->generation() : 0;
}

// The notice's panel when it is on screen.
const SimPanels::Record* shownNotice(ScenarioRunner& r) {
    auto* hud = r.services().find<SanitizerHUD>();
    if (!hud || !hud->panel()) return nullptr;
    const auto& all = r.sim().panels.all();
    auto it = all.find(hud->panel()->windowNumber());
    return it != all.end() && it->second.shown ? &it->second : nullptr;
}

std::string describe(AppState::PasteGuardState state) {
    switch (state) {
    case AppState::PasteGuardState::idle:
        return "idle";
    case AppState::PasteGuardState::running:
        return "running";
    case AppState::PasteGuardState::needsAccessibility:
        return "needsAccessibility";
    case AppState::PasteGuardState::failed:
        return "failed";
    }
    return "";
}

std::string describe(const std::optional<FocusOutcome>& outcome) {
    if (!outcome) return "none";
    switch (outcome->kind) {
    case FocusOutcome::Kind::confirmed:
        return "confirmed";
    case FocusOutcome::Kind::unverified:
        return "unverified";
    case FocusOutcome::Kind::failed:
        return "failed";
    }
    return "";
}

std::string joined(const std::vector<std::string>& names) {
    if (names.empty()) return "none";
    std::string out;
    for (const auto& name : names)
        out += (out.empty() ? "" : " ") + quoted(name);
    return out;
}

// clipboard set PIECE...: the pieces joined with nothing between them; "repeat N TEXT" among them
// stands for TEXT N times, so that a timeline can build a secret's shape without holding one.
std::string clipboardSet(ScenarioRunner& r, const Words& w) {
    const char* usage = "usage: clipboard set PIECE... (a piece is TEXT or repeat N TEXT)";
    if (w.empty()) return usage;
    std::string text;
    for (std::size_t i = 0; i < w.size(); ++i) {
        if (w[i] != "repeat") {
            text += w[i];
            continue;
        }
        auto count = i + 2 < w.size() ? parseInteger(w[i + 1]) : std::nullopt;
        if (!count || *count < 0 || *count > 10'000'000) return usage;
        for (std::int64_t k = 0; k < *count; ++k)
            text += w[i + 2];
        i += 2;
    }
    if (!r.sim().pasteboard.setText(text)) return "the clipboard refused the text";
    return "";
}

// key press [MODIFIER+]...KEY [code N] [repeat]: a key-down. KEY is what the key types with no modifier
// held (a letter, digit or sign), at its place on the ANSI layout unless "code N" gives another; "none"
// for an event that carries no characters (then "code N" says which key).
std::string keyPress(ScenarioRunner& r, Keyboard& keyboard, const Words& w) {
    const char* usage = "usage: key press [cmd+][shift+][opt+][ctrl+][caps+][fn+]KEY|none [code N] [repeat]";
    if (w.empty()) return usage;
    KeyEvent event;
    std::string combination = w[0];
    std::size_t plus = 0;
    while ((plus = combination.find('+')) != std::string::npos && plus + 1 < combination.size()) {
        const std::string modifier = combination.substr(0, plus);
        if (modifier == "cmd") {
            event.flags |= KeyFlags::command;
        } else if (modifier == "shift") {
            event.flags |= KeyFlags::shift;
        } else if (modifier == "opt") {
            event.flags |= KeyFlags::option;
        } else if (modifier == "ctrl") {
            event.flags |= KeyFlags::control;
        } else if (modifier == "caps") {
            event.flags |= KeyFlags::capsLock;
        } else if (modifier == "fn") {
            event.flags |= KeyFlags::function;
        } else {
            return usage;
        }
        combination.erase(0, plus + 1);
    }
    std::optional<std::uint16_t> code;
    if (combination != "none") {
        if (combination.size() != 1) return usage;
        event.charactersIgnoringModifiers = combination;
        code = ansiKeyCode(combination[0]);
    }
    for (std::size_t i = 1; i < w.size(); ++i) {
        if (w[i] == "repeat") {
            event.isAutorepeat = true;
        } else if (w[i] == "code" && i + 1 < w.size()) {
            auto n = parseInteger(w[++i]);
            if (!n || *n < 0 || *n > 0xFFFF) return usage;
            code = static_cast<std::uint16_t>(*n);
        } else {
            return usage;
        }
    }
    if (!code) return usage;
    event.keyCode = *code;
    keyboard.noticesBefore = notices(r);
    keyboard.last = r.sim().keyEvents.press(event);
    return "";
}

std::string expectPaste(ScenarioRunner& r, const Keyboard& keyboard, const Words& w) {
    if (w.size() != 1 || (w[0] != "held" && w[0] != "passed" && w[0] != "swallowed"))
        return "usage: expect paste held|passed|swallowed";
    if (!keyboard.last) return "no key was pressed";
    std::string saw = "passed";
    if (*keyboard.last == KeyDisposition::swallow)
        saw = notices(r) > keyboard.noticesBefore ? "held" : "swallowed";
    return saw == w[0] ? "" : expectedSaw(w[0], saw);
}

// expect notice none|TEXT: TEXT is the notice's second line, under "Paste held".
std::string expectNotice(ScenarioRunner& r, const Words& w) {
    if (w.size() != 1) return "usage: expect notice none|TEXT";
    const SimPanels::Record* notice = shownNotice(r);
    std::string saw = "none";
    if (notice && notice->content.notice) {
        saw = notice->content.notice->title == SanitizerHUD::title
                  ? quoted(notice->content.notice->caption)
                  : "a notice titled " + quoted(notice->content.notice->title);
    }
    const std::string expected = w[0] == "none" ? "none" : quoted(w[0]);
    return saw == expected ? "" : expectedSaw(expected, saw);
}

std::string expectSuppression(const std::string& what, const Words& w) {
    const auto& summary = AppState::shared().suppressionSummary();
    if (what == "none") {
        if (!w.empty()) return "usage: expect suppression none";
        return summary ? expectedSaw("no summary", "one of " + joined(summary->commsApps)) : "";
    }
    if (!summary) return "expected a summary, saw none";
    if (what == "apps") {
        if (w.empty()) return "usage: expect suppression apps NAME...|none";
        std::vector<std::string> expected = w;
        if (w.size() == 1 && w[0] == "none") expected.clear();
        return summary->commsApps == expected ? ""
                                              : expectedSaw(joined(expected), joined(summary->commsApps));
    }
    if (what == "lasted") {
        auto seconds = w.size() == 1 ? parseNumber(w[0]) : std::nullopt;
        if (!seconds) return "usage: expect suppression lasted SECONDS";
        const double lasted = summary->duration();
        std::ostringstream saw;
        saw << lasted;
        return std::fabs(lasted - *seconds) < 1e-3 ? "" : expectedSaw(w[0], saw.str());
    }
    // focus
    if (w.size() != 1) return "usage: expect suppression focus none|confirmed|unverified|failed";
    const std::string saw = describe(summary->focusOutcome);
    return saw == w[0] ? "" : expectedSaw(w[0], saw);
}

} // namespace

void registerPasteCommands(ScenarioRunner& runner) {
    auto keyboard = std::make_shared<Keyboard>();
    runner.onLaunch([keyboard](ScenarioRunner&) { *keyboard = Keyboard{}; });

    runner.addCommand("clipboard set", clipboardSet);
    // clipboard picture: another application copies a picture; no text is left.
    runner.addCommand("clipboard picture", [](ScenarioRunner& r, const Words& w) -> std::string {
        if (!w.empty()) return "usage: clipboard picture";
        r.sim().pasteboard.setPicture();
        return "";
    });
    runner.addCommand("key press",
                      [keyboard](ScenarioRunner& r, const Words& w) { return keyPress(r, *keyboard, w); });
    // keyboard tap refused BOOL: the system refuses new key taps. keyboard tap stuck BOOL: enabling a tap
    // leaves it off.
    runner.addCommand("keyboard tap refused", [](ScenarioRunner& r, const Words& w) -> std::string {
        auto on = w.size() == 1 ? parseBool(w[0]) : std::nullopt;
        if (!on) return "usage: keyboard tap refused yes|no";
        r.sim().keyEvents.refuseTaps = *on;
        return "";
    });
    runner.addCommand("keyboard tap stuck", [](ScenarioRunner& r, const Words& w) -> std::string {
        auto on = w.size() == 1 ? parseBool(w[0]) : std::nullopt;
        if (!on) return "usage: keyboard tap stuck yes|no";
        r.sim().keyEvents.refuseEnabling = *on;
        return "";
    });
    // keyboard tap disable timeout|input|silently: the system switches every tap off, telling it why (or
    // not).
    runner.addCommand("keyboard tap disable", [](ScenarioRunner& r, const Words& w) -> std::string {
        if (w.size() != 1) return "usage: keyboard tap disable timeout|input|silently";
        if (w[0] == "timeout") {
            r.sim().keyEvents.disableTaps(KeyEvent::Type::tapDisabledByTimeout);
        } else if (w[0] == "input") {
            r.sim().keyEvents.disableTaps(KeyEvent::Type::tapDisabledByUserInput);
        } else if (w[0] == "silently") {
            r.sim().keyEvents.disableTapsSilently();
        } else {
            return "usage: keyboard tap disable timeout|input|silently";
        }
        return "";
    });
    runner.addCommand("accessibility trusted", [](ScenarioRunner& r, const Words& w) -> std::string {
        auto on = w.size() == 1 ? parseBool(w[0]) : std::nullopt;
        if (!on) return "usage: accessibility trusted yes|no";
        r.sim().accessibility.trusted = *on;
        return "";
    });

    runner.addCommand("expect paste",
                      [keyboard](ScenarioRunner& r, const Words& w) { return expectPaste(r, *keyboard, w); });
    runner.addCommand("expect notice", expectNotice);
    runner.addCommand("expect paste guard", [](ScenarioRunner&, const Words& w) -> std::string {
        if (w.size() != 1) return "usage: expect paste guard idle|running|needsAccessibility|failed";
        const std::string saw = describe(AppState::shared().pasteGuardState());
        return saw == w[0] ? "" : expectedSaw(w[0], saw);
    });
    runner.addCommand("expect keyboard taps", [](ScenarioRunner& r, const Words& w) -> std::string {
        auto n = w.size() == 1 ? parseInteger(w[0]) : std::nullopt;
        if (!n) return "usage: expect keyboard taps N";
        const auto saw = static_cast<std::int64_t>(r.sim().keyEvents.tapCount());
        return saw == *n ? "" : expectedSaw(w[0], std::to_string(saw));
    });
    runner.addCommand("expect accessibility prompts", [](ScenarioRunner& r, const Words& w) -> std::string {
        auto n = w.size() == 1 ? parseInteger(w[0]) : std::nullopt;
        if (!n) return "usage: expect accessibility prompts N";
        const auto saw = static_cast<std::int64_t>(r.sim().accessibility.prompts);
        return saw == *n ? "" : expectedSaw(w[0], std::to_string(saw));
    });
    for (const char* what : {"none", "apps", "lasted", "focus"}) {
        runner.addCommand(std::string("expect suppression ") + what,
                          [what = std::string(what)](ScenarioRunner&, const Words& w) {
                              return expectSuppression(what, w);
                          });
    }
}

} // namespace qc
