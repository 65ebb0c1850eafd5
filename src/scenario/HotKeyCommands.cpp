// The hot-key verbs of a timeline: the user presses a combination anywhere on the desktop, another
// application takes or lets go of one, the Hotkeys pane binds one anew; and what is bound and what is
// unavailable.
#include "core/AppState.h"
#include "core/HotKeyManager.h"
#include "kit/Inspector.h"
#include "kit/SimHost.h"
#include "platform/LocalKeyMonitor.h"
#include "scenario/ScenarioRunner.h"
#include "scenario/ScenarioValues.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace qc {

using namespace scenario;
using Words = ScenarioRunner::Words;
using Shortcut = HotKeyManager::Shortcut;

namespace {

// Virtual key codes of the keys a timeline names, by the character on the key (US layout).
constexpr std::array<std::pair<char, std::uint32_t>, 49> kKeys{{
    {'a', 0},  {'s', 1},   {'d', 2},  {'f', 3},   {'h', 4},   {'g', 5},  {'z', 6},  {'x', 7},  {'c', 8},
    {'v', 9},  {'b', 11},  {'q', 12}, {'w', 13},  {'e', 14},  {'r', 15}, {'y', 16}, {'t', 17}, {'1', 18},
    {'2', 19}, {'3', 20},  {'4', 21}, {'6', 22},  {'5', 23},  {'=', 24}, {'9', 25}, {'7', 26}, {'-', 27},
    {'8', 28}, {'0', 29},  {']', 30}, {'o', 31},  {'u', 32},  {'[', 33}, {'i', 34}, {'p', 35}, {'l', 37},
    {'j', 38}, {'\'', 39}, {'k', 40}, {';', 41},  {'\\', 42}, {',', 43}, {'/', 44}, {'n', 45}, {'m', 46},
    {'.', 47}, {'`', 50},  {' ', 49}, {'\t', 48},
}};

// The order here is the order in which describe writes modifiers, so a combination reads the same
// however the timeline spelled it.
constexpr std::array<std::pair<const char*, std::uint32_t>, 4> kModifiers{{
    {"cmd", KeyModifiers::command},
    {"shift", KeyModifiers::shift},
    {"opt", KeyModifiers::option},
    {"ctrl", KeyModifiers::control},
}};

// Accepts the long names and the Mac symbols besides the short words of kModifiers, which are
// tried last. Matching is case-sensitive: "cmd" is known, "Cmd" is not.
std::optional<std::uint32_t> modifierNamed(const std::string& name) {
    if (name == "command" || name == "\u2318") return KeyModifiers::command;
    if (name == "\u21E7") return KeyModifiers::shift;
    if (name == "option" || name == "alt" || name == "\u2325") return KeyModifiers::option;
    if (name == "control" || name == "\u2303") return KeyModifiers::control;
    for (const auto& [word, mask] : kModifiers) {
        if (name == word) return mask;
    }
    return std::nullopt;
}

// "cmd+shift+p", "ctrl+opt+key35": modifiers, then one key by its character or as key<code>.
std::optional<KeyCombination> parseCombination(const std::string& text) {
    KeyCombination combination;
    std::size_t start = 0;
    // A part followed by a plus must be a modifier; the last part must be the key. "cmd+shift+p"
    // is read as "cmd" from 0, "shift" from 4 and "p" from 10, which gives key code 35 with two
    // modifiers. As the plus separates parts, it cannot itself be written as the key.
    for (;;) {
        const std::size_t plus = text.find('+', start);
        const std::string part =
            text.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        if (plus == std::string::npos) {
            if (part.size() == 1) {
                // The cast to unsigned char is needed because tolower is undefined for negative
                // char values. "P" and "p" give the same key, and the capital adds no shift.
                const char key = static_cast<char>(std::tolower(static_cast<unsigned char>(part[0])));
                for (const auto& [c, code] : kKeys) {
                    if (c == key) {
                        combination.keyCode = code;
                        return combination;
                    }
                }
                return std::nullopt;
            }
            // Names a key by its code, so keys missing from kKeys can be used too. "key35" gives
            // the same combination as "p".
            if (part.starts_with("key")) {
                auto code = parseInteger(part.substr(3));
                if (!code || *code < 0 || *code > 0xFFFF) return std::nullopt;
                combination.keyCode = static_cast<std::uint32_t>(*code);
                return combination;
            }
            return std::nullopt;
        }
        auto mask = modifierNamed(part);
        if (!mask) return std::nullopt;
        // Modifiers are or-ed together, so their order does not matter and a repeated one changes
        // nothing.
        combination.modifiers |= *mask;
        start = plus + 1;
    }
}

// Writes a combination in the form parseCombination reads: code 35 with command and shift gives
// "cmd+shift+p".
std::string describe(KeyCombination combination) {
    std::string out;
    std::uint32_t rest = combination.modifiers;
    for (const auto& [word, mask] : kModifiers) {
        if (rest & mask) {
            out += std::string(word) + "+";
            // Named bits are taken out one by one, so what is left belongs to no known modifier.
            // It is printed as "mask" and its value, a form parseCombination does not read, so
            // that two different combinations do not look alike in a message.
            rest &= ~mask;
        }
    }
    if (rest) out += "mask" + std::to_string(rest) + "+";
    for (const auto& [c, code] : kKeys) {
        // Space and tab would be hard to see in a message, so they are written by code, as key49
        // and key48.
        if (code == combination.keyCode && c != ' ' && c != '\t') return out + std::string(1, c);
    }
    return out + "key" + std::to_string(combination.keyCode);
}

std::optional<Shortcut> parseShortcut(const std::string& word) {
    if (word == "toggle" || word == "togglePrivacy") return Shortcut::togglePrivacy;
    if (word == "peek") return Shortcut::peek;
    return std::nullopt;
}

const char* kComboHelp =
    "a combination such as cmd+shift+p (modifiers cmd, shift, opt, ctrl; key<code> for a raw key)";

std::string press(ScenarioRunner& r, const Words& w) {
    auto combination = w.size() == 1 ? parseCombination(w[0]) : std::nullopt;
    if (!combination) return std::string("usage: hotkey press COMBINATION, ") + kComboHelp;
    // Goes through the simulated system's hot keys and not straight to an action, so what happens
    // depends on what is registered there. "hotkey record" takes another way, through the local
    // key monitor.
    r.sim().hotKeys.press(*combination);
    return "";
}

// Serves two verbs; the flag is fixed where they are registered and also picks the verb named in
// the usage text.
std::string take(ScenarioRunner& r, const Words& w, bool taken) {
    auto combination = w.size() == 1 ? parseCombination(w[0]) : std::nullopt;
    if (!combination) return std::string("usage: hotkey ") + (taken ? "take" : "release") + " COMBINATION";
    if (taken) {
        // Changes only the set of combinations held by others. Nothing is bound anew here; a
        // timeline does that with "hotkey bind" or "hotkey record".
        r.sim().hotKeys.takenByOthers.insert(*combination);
    } else {
        r.sim().hotKeys.takenByOthers.erase(*combination);
    }
    return "";
}

// The Hotkeys pane records a new combination: the hot key is bound anew with the action the launch
// gave it; the words after the combination, when given, say whether the binding must take.
std::string bindHotKey(ScenarioRunner& r, const Words& w) {
    // The word count is tested before w[0] and w[1] are read. Surplus words are rejected further
    // down, together with the other usage errors.
    auto shortcut = w.size() >= 2 ? parseShortcut(w[0]) : std::nullopt;
    auto combination = w.size() >= 2 ? parseCombination(w[1]) : std::nullopt;
    // Three cases: empty means the outcome is only logged, true that the binding must take, false
    // that it must be refused. An unknown third word also leaves it empty, which the usage test
    // below tells apart by the word count.
    std::optional<bool> expected;
    if (w.size() == 3) {
        if (w[2] == "bound") expected = true;
        if (w[2] == "refused") expected = false;
    }
    if (!shortcut || !combination || w.size() > 3 || (w.size() == 3 && !expected))
        return "usage: hotkey bind toggle|peek COMBINATION [bound|refused]";
    AppState* state = &AppState::shared();
    std::function<void()> action = [state] { state->toggleMasterState(); };
    if (*shortcut == Shortcut::peek) action = [state] { state->peekAtFrontWindow(); };
    // Calls the manager directly, so no settings window is needed, unlike recordHotKey, which
    // works through the pane's controls.
    const bool bound = HotKeyManager::shared().registerHotKey(*shortcut, *combination, std::move(action));
    // Logged before the expectation is checked, so the outcome is on record whether or not the
    // verb fails.
    r.log() << "  hotkey " << toString(*shortcut) << " " << describe(*combination)
            << (bound ? " bound\n" : " refused\n");
    if (expected && *expected != bound)
        return expectedSaw(*expected ? "bound" : "refused", bound ? "bound" : "refused");
    return "";
}

// The label of the Hotkeys pane's recorder of each shortcut.
const char* recorderLabel(Shortcut shortcut) {
    // recordHotKey finds the key cap by this text, so it must stay equal to the label the pane
    // shows.
    return shortcut == Shortcut::peek ? "Reveal current window" : "Toggle Privacy Mode";
}

// The user records a combination in the Hotkeys pane of the open settings window: clicks the shortcut's
// key cap (unless it is already waiting for keys), then presses the combination in the window.
std::string recordHotKey(ScenarioRunner& r, const Words& w) {
    auto shortcut = w.size() == 2 ? parseShortcut(w[0]) : std::nullopt;
    auto combination = w.size() == 2 ? parseCombination(w[1]) : std::nullopt;
    if (!shortcut || !combination)
        return std::string("usage: hotkey record toggle|peek COMBINATION (the Hotkeys pane shown), ") +
               kComboHelp;
    SimHost* host = settingsHost(r);
    if (!host) return "the settings window is not shown (\"send openPreferences\" first)";
    const std::string prefix = std::string(recorderLabel(*shortcut)) + ": ";
    Inspector in = host->inspector();
    // The accessible name has to begin with the label, a colon and a space; what follows is not
    // compared, so the search does not depend on it.
    const Node* keyCap = in.find(
        Query::where([&in, &prefix](const Node& n) { return in.accessibleName(n).starts_with(prefix); }));
    if (!keyCap) return std::string("no recorder labelled ") + quoted(recorderLabel(*shortcut)) + " is shown";
    // A new inspector rooted at the key cap reads only the texts inside it, so another recorder
    // waiting for keys is not mistaken for this one.
    const auto faces = Inspector(*keyCap).texts();
    if (std::find(faces.begin(), faces.end(), "Press keys\u2026") == faces.end()) {
        if (!in.tap(*keyCap)) return "the key cap cannot be clicked";
        // Lets the work the click set off finish before the key press is delivered, so that the
        // recorder can be listening by then.
        r.sim().runLoop.runUntilIdle();
    }
    LocalKeyEvent event;
    event.keyCode = combination->keyCode;
    const std::uint32_t mask = combination->modifiers;
    // Key combinations and key events keep their modifiers in separate sets of flags, so each is
    // carried over by name and not by copying the mask.
    if (mask & KeyModifiers::command) event.modifierFlags |= EventFlags::command;
    if (mask & KeyModifiers::shift) event.modifierFlags |= EventFlags::shift;
    if (mask & KeyModifiers::option) event.modifierFlags |= EventFlags::option;
    if (mask & KeyModifiers::control) event.modifierFlags |= EventFlags::control;
    for (const auto& [c, code] : kKeys) {
        // The character comes from the table without regard to modifiers: shift+p still gives "p".
        // For a code the table lacks, the field keeps its default.
        if (code == combination->keyCode) event.charactersIgnoringModifiers = std::string(1, c);
    }
    if (!r.sim().localKeyMonitor.deliver(event)) return "no recorder took the key press";
    return "";
}

std::string expectHotKey(ScenarioRunner&, const Words& w) {
    auto shortcut = w.size() == 2 ? parseShortcut(w[0]) : std::nullopt;
    std::optional<KeyCombination> expected;
    if (shortcut && w[1] != "none") {
        expected = parseCombination(w[1]);
        // A combination that cannot be read clears the shortcut, so the single test below covers
        // both kinds of bad input. Otherwise it would pass for "none".
        if (!expected) shortcut.reset();
    }
    if (!shortcut) return "usage: expect hotkey toggle|peek COMBINATION|none";
    auto saw = HotKeyManager::shared().registered(*shortcut);
    // Two optionals are compared: they are equal when both are empty, which is how "none" matches
    // an unbound shortcut, or when both hold the same combination.
    if (saw == expected) return "";
    return expectedSaw(expected ? describe(*expected) : "none", saw ? describe(*saw) : "none");
}

std::string expectUnavailable(ScenarioRunner&, const Words& w) {
    std::set<Shortcut> expected;
    const bool none = w.size() == 1 && w[0] == "none";
    // "none" alone leaves the expected set empty. Next to other words it is parsed as a shortcut
    // and gives the usage text.
    for (const auto& word : none ? Words{} : w) {
        auto s = parseShortcut(word);
        if (!s) return "usage: expect unavailable toggle|peek... | none";
        // A set, so order and repetition do not count: "peek toggle peek" expects the same as
        // "toggle peek".
        expected.insert(*s);
    }
    if (w.empty()) return "usage: expect unavailable toggle|peek... | none";
    const auto& saw = HotKeyManager::shared().unavailable();
    if (saw == expected) return "";
    // Both sets are printed by the same function in set order, so expected and seen can be
    // compared word by word.
    auto text = [](const std::set<Shortcut>& set) {
        std::string out;
        for (Shortcut s : set)
            out += (out.empty() ? "" : " ") + std::string(s == Shortcut::togglePrivacy ? "toggle" : "peek");
        return out.empty() ? std::string("none") : out;
    };
    return expectedSaw(text(expected), text(saw));
}

} // namespace

void registerHotKeyCommands(ScenarioRunner& runner) {
    runner.addCommand("hotkey press", press);
    // The lambdas fix the third argument of take, as the runner passes only itself and the words.
    runner.addCommand("hotkey take", [](ScenarioRunner& r, const Words& w) { return take(r, w, true); });
    runner.addCommand("hotkey release", [](ScenarioRunner& r, const Words& w) { return take(r, w, false); });
    runner.addCommand("hotkey bind", bindHotKey);
    runner.addCommand("hotkey record", recordHotKey);
    runner.addCommand("expect hotkey", expectHotKey);
    runner.addCommand("expect unavailable", expectUnavailable);
    // Other applications take and release combinations whether this one runs or not.
    runner.allowAfterQuit("hotkey take");
    runner.allowAfterQuit("hotkey release");
}

} // namespace qc
