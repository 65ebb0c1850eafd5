// On a desktop that writes keys in words, the settings window shows every key combination that way.
#include "SettingsFixture.h"

#include "core/HotKeyManager.h"
#include "platform/HotKeys.h"

#include <optional>
#include <string>
#include <vector>

namespace qc::test {
namespace {

namespace F = EventFlags;

class KeyNamesTest : public SettingsTest {
protected:
    // The naming is chosen before the window is shown, so the first draw already uses words. The
    // handlers are empty because these tests look at names and press no bound combination.
    KeyNamesTest() {
        sim.environment.keys = KeyNames::words;
        auto& manager = HotKeyManager::shared();
        manager.registerHotKey(HotKeyManager::Shortcut::togglePrivacy, {35, 768}, [] {});
        manager.registerHotKey(HotKeyManager::Shortcut::peek, {14, 768}, [] {});
    }
    // The cap must contain the shortcut as shown at that moment, so each call after a successful
    // recording names the previous result. Null characters stand for a key that types nothing.
    void record(const char* cap, std::uint32_t code, std::uint32_t flags, const char* characters,
                std::optional<std::string> desktopName = std::nullopt) {
        ASSERT_TRUE(in().tap(Query::label(cap)));
        settle();
        sim.localKeyMonitor.deliver(
            LocalKeyEvent{LocalKeyEvent::Type::keyDown, code, flags,
                          characters ? std::optional<std::string>(characters) : std::nullopt, desktopName});
        settle();
    }
};

TEST_F(KeyNamesTest, TheHotkeysPaneShowsRecordedAndDefaultKeysAlike) {
    state.pendingSettingsTab = "Hotkeys";
    show();
    // Command is written as Ctrl and option as Alt, with Ctrl first. The default text has command
    // before shift and a recorded one shift before command, yet both must read Ctrl+Shift+P.
    EXPECT_TRUE(shows("Ctrl+Shift+P"));
    EXPECT_TRUE(shows("Ctrl+Shift+E"));

    // Recording the key already bound shows it as before.
    record("Toggle Privacy Mode: Ctrl+Shift+P. Click to record a new shortcut.", 35, F::command | F::shift,
           "p");
    EXPECT_TRUE(shows("Ctrl+Shift+P"));
    record("Toggle Privacy Mode: Ctrl+Shift+P. Click to record a new shortcut.", 40, F::command | F::option,
           "k");
    EXPECT_TRUE(shows("Ctrl+Alt+K"));
    EXPECT_EQ(state.get(Settings::globalHotkeyDisplay), "\u2325\u2318K")
        << "the stored text keeps its glyphs";

    record("Toggle Privacy Mode: Ctrl+Alt+K. Click to record a new shortcut.", 35, F::shift, "p");
    EXPECT_TRUE(shows("Add Ctrl, Alt or Super \u2014 a shortcut without one would fire while you type."));
}

TEST_F(KeyNamesTest, KeysThatTypeNothingAreNamedAndAFunctionKeyAloneIsRefusedAsOne) {
    constexpr const char* cap = "Toggle Privacy Mode: Ctrl+Shift+P. Click to record a new shortcut.";
    constexpr const char* refusal =
        "Add Ctrl, Alt or Super \u2014 a function key alone would be taken from every other app.";
    state.pendingSettingsTab = "Hotkeys";
    show();
    struct Case {
        const char* name;
        std::uint32_t code;
        std::optional<std::string> desktopName;
    };
    // The third key has a symbol code instead of a keyboard code and brings its name along. It
    // must get the same refusal as F12 and F13, not the one for keys that type something.
    const std::vector<Case> cases{
        {"F12", 111, std::nullopt},
        {"F13", 105, std::nullopt},
        {"F20, by the desktop's name", KeyCodes::ofSymbol(0xffd1), "F20"},
    };
    // Each case has to end with Escape, because a click during recording cancels it: the next
    // record() would otherwise stop the recorder instead of starting it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        record(cap, c.code, 0, nullptr, c.desktopName);
        EXPECT_TRUE(shows(refusal));
        // Recording goes on until Escape.
        sim.localKeyMonitor.deliver(
            LocalKeyEvent{LocalKeyEvent::Type::keyDown, 53, 0, std::nullopt, std::nullopt});
        settle();
    }
    // The refused presses stored nothing, so the first cap still finds the recorder.
    record(cap, 69, F::command, "+");
    EXPECT_TRUE(shows("Ctrl+Num +")) << "the keypad's +, not a plus sign after a plus";
    record("Toggle Privacy Mode: Ctrl+Num +. Click to record a new shortcut.", KeyCodes::ofSymbol(0x1008ff14),
           F::command | F::option, nullptr, "Media Play");
    EXPECT_TRUE(shows("Ctrl+Alt+Media Play"));
}

TEST_F(KeyNamesTest, ThePasteGuardNamesItsKeysInWords) {
    state.pendingSettingsTab = "Protection Rules";
    show();
    const auto texts = in().texts();
    // The shortcuts stand inside a longer text, so parts of it are searched for, and both parts
    // must occur in the same text.
    const bool named = std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
        return t.find("watches Ctrl+V, Ctrl+Shift+V and Ctrl+Alt+Shift+V and holds") != std::string::npos &&
               t.find("Press Ctrl+V again within a few seconds") != std::string::npos;
    });
    EXPECT_TRUE(named);
}

} // namespace
} // namespace qc::test
