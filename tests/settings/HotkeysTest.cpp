/*
 * Checks how a key press becomes a global shortcut: its modifiers and key are turned into a text
 * and a mask, the combination is registered, and the result is stored in the settings and shown in
 * the pane. The fixture binds both shortcuts first, then tests click a recorder, deliver key
 * events to the simulated local monitor and press combinations on the simulated system. A refused
 * combination must leave binding, settings and shown text as they were. The hot key manager is
 * shared, so the pane and the tests see the same bindings.
 */
#include "SettingsFixture.h"

#include "core/HotKeyManager.h"
#include "settings/HotkeyRecorder.h"
#include "settings/HotkeySettingsView.h"

#include <string>
#include <vector>

namespace qc::test {
namespace {

using Shortcut = HotKeyManager::Shortcut;
namespace F = EventFlags;

constexpr const char* kToggleCap = "Toggle Privacy Mode: \u2318\u21E7P. Click to record a new shortcut.";
constexpr const char* kPeekCap = "Reveal current window: \u2318\u21E7E. Click to record a new shortcut.";

// A key press without a name from the desktop; leaving out the characters stands for a key that
// types nothing.
LocalKeyEvent keyDown(std::uint32_t code, std::uint32_t flags,
                      std::optional<std::string> characters = std::nullopt) {
    return LocalKeyEvent{LocalKeyEvent::Type::keyDown, code, flags, std::move(characters), std::nullopt};
}

TEST(HotkeyRecorderText, NamesTheModifiersInOrderThenTheKey) {
    struct Case {
        const char* name;
        std::uint32_t flags;
        std::uint32_t code;
        std::optional<std::string> characters;
        const char* display;
        // The mask adds 256 for command, 512 for shift, 2048 for option and 4096 for control.
        // Command with shift is 768, and all four together are 6912.
        std::uint32_t mask;
        std::optional<std::string> desktopName = std::nullopt; // the desktop's own name for the key
        KeyNames names = KeyNames::symbols;
    };
    // Naming in words changes the key's part alone: the modifiers stay glyphs here, and so does
    // Home.
    constexpr KeyNames words = KeyNames::words;
    // The modifiers come in the order control, option, shift, command, whatever the order of the
    // flags. The key's name is taken from the table of named keys first, which is why a space
    // reads Space and not a blank, then from the characters in capitals, then from the desktop's
    // name, and last from the code. Characters that are empty, blank, control or broken UTF-8 are
    // passed over, so control with P, which types \x10, ends as Key 35.
    const std::vector<Case> cases{
        {"command shift P", F::command | F::shift, 35, "p", "\u21E7\u2318P", 768},
        {"every modifier and F12", F::control | F::option | F::shift | F::command, 111, std::nullopt,
         "\u2303\u2325\u21E7\u2318F12", 6912},
        {"command space", F::command, 49, " ", "\u2318Space", 256},
        {"option left arrow", F::option, 123, std::nullopt, "\u2325\u2190", 2048},
        {"a key with no name and no characters", F::control, 200, std::nullopt, "\u2303Key 200", 4096},
        {"an empty text names nothing", F::command, 200, "", "\u2318Key 200", 256},
        {"a control character names nothing", F::control, 35, "\x10", "\u2303Key 35", 4096},
        {"blanks name nothing", F::command, 150, "\t ", "\u2318Key 150", 256},
        {"broken text names nothing", F::command, 150, "\xC3", "\u2318Key 150", 256},
        {"letters beyond ASCII in capitals", F::option, 41, "\u00E9", "\u2325\u00C9", 2048},
        // Keys outside the table of named keys are named by what they type, else by their code.
        {"the keypad's 5", F::command, 87, "5", "\u23185", 256},
        {"the keypad's 5, typing nothing", F::command, 87, std::nullopt, "\u2318Key 87", 256},
        {"F13", F::command, 105, std::nullopt, "\u2318Key 105", 256},
        // Where the desktop names keys in words, the keypad's keys, which type what other keys type, are
        // named as the keypad's, and the keys that type nothing by their names.
        {"in words, the keypad's +", F::command, 69, "+", "\u2318Num +", 256, std::nullopt, words},
        {"in words, the keypad's 5", F::command, 87, "5", "\u2318Num 5", 256, std::nullopt, words},
        {"in words, the keypad's Enter", F::option, 76, "\r", "\u2325Num Enter", 2048, std::nullopt, words},
        {"in words, Insert", F::command, 114, std::nullopt, "\u2318Insert", 256, std::nullopt, words},
        {"in words, Home", F::command, 115, std::nullopt, "\u2318\u2196", 256, std::nullopt, words},
        {"in words, Page Down", F::command, 121, std::nullopt, "\u2318\u21DF", 256, std::nullopt, words},
        {"in words, F13", F::command, 105, std::nullopt, "\u2318F13", 256, std::nullopt, words},
        {"in words, F19", F::control, 80, std::nullopt, "\u2303F19", 4096, std::nullopt, words},
        {"in words, the table's keys too", F::command, 49, " ", "\u2318Space", 256, std::nullopt, words},
        {"a key the desktop names", F::command, 0x4000ff13, std::nullopt, "\u2318Pause", 256, "Pause"},
        {"what a key types before the desktop's name", F::command, 0x400000f6, "\u00F6", "\u2318\u00D6", 256,
         "odiaeresis"},
        {"an empty name names nothing", F::command, 200, std::nullopt, "\u2318Key 200", 256, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HotkeyRecorder::describe(c.flags, c.code, c.characters, c.desktopName, c.names), c.display);
        EXPECT_EQ(HotkeyRecorder::modifierMask(c.flags), c.mask);
    }
}

// The Hotkeys pane, with both hot keys bound as the launch binds them.
class HotkeysTest : public SettingsTest {
protected:
    // Both combinations are bound before the window opens, so recording replaces a working
    // shortcut. The handlers act on the fixture's state, which lets a test see that a press
    // arrived.
    HotkeysTest() {
        manager.registerHotKey(Shortcut::togglePrivacy, {35, 768}, [this] { state.toggleMasterState(); });
        manager.registerHotKey(Shortcut::peek, {14, 768}, [this] { state.peekAtFrontWindow(); });
    }
    void open() {
        state.pendingSettingsTab = "Hotkeys";
        show();
    }
    // The tap is asserted because a label that no longer matches would leave nothing recording. A
    // failure ends this helper, not the calling test.
    void click(const char* cap) {
        ASSERT_TRUE(in().tap(Query::label(cap)));
        settle();
    }
    // Returns whether a monitor swallowed the event. True means the key went no further, and false
    // that it passed on to the rest of the application.
    bool type(const LocalKeyEvent& event) {
        const bool swallowed = sim.localKeyMonitor.deliver(event);
        settle();
        return swallowed;
    }
    // Collects the recorders in tree order: 0 is the toggle's, 1 is Peek's. They are looked up
    // anew at each call, and at() throws if the pane does not show that many.
    HotkeyRecorder& recorder(std::size_t index) {
        std::vector<HotkeyRecorder*> found;
        for (const Node* node : in().findAll(Query::kind(NodeKind::component))) {
            if (auto* r = dynamic_cast<HotkeyRecorder*>(node->mounted)) found.push_back(r);
        }
        return *found.at(index);
    }

    HotKeyManager& manager = HotKeyManager::shared();
};

TEST_F(HotkeysTest, ShowsBothShortcutsInTheirCards) {
    open();
    for (const char* text : {"MASTER TOGGLE", "Toggle Privacy Mode", "\u2318\u21E7P",
                             "Press this shortcut anywhere to turn Privacy Mode on or off. Click the "
                             "shortcut to change it, then press the "
                             "keys you want \u2014 esc cancels.",
                             "PEEK", "Reveal current window", "\u2318\u21E7E",
                             "While Present Mode has other windows covered, this reveals the window you are "
                             "working in for 8 seconds "
                             "\u2014 including one on your blur list."}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(shows(text));
    }
    EXPECT_EQ(in().help(Query::label(kToggleCap)), "Click, then press the key combination you want");
}

TEST_F(HotkeysTest, RecordingTakesTheNextPressWithCommandOptionOrControl) {
    open();
    click(kToggleCap);
    EXPECT_TRUE(shows("Press keys\u2026"));
    EXPECT_EQ(in().foreground(*in().find(Query::text("Press keys\u2026"))), Color::orange);

    // Shift alone is refused and recording goes on; the key reaches nothing else.
    EXPECT_TRUE(type(keyDown(35, F::shift, "p")));
    EXPECT_TRUE(shows(HotkeyRecorder::kModifierMessage));
    EXPECT_TRUE(recorder(0).recording());
    // Modifier changes pass on.
    EXPECT_FALSE(
        type(LocalKeyEvent{LocalKeyEvent::Type::flagsChanged, 56, F::shift, std::nullopt, std::nullopt}));

    // The extra bits 0x0101 must affect neither the mask, 4096 + 256 = 4352, nor the text.
    // Accepting the press also ends the recording and removes its monitor, so later typing is not
    // swallowed.
    EXPECT_TRUE(type(keyDown(17, F::control | F::command | 0x0101, "t")));
    EXPECT_FALSE(recorder(0).recording());
    EXPECT_EQ(sim.localKeyMonitor.monitorCount(), 0u);
    EXPECT_FALSE(shows(HotkeyRecorder::kModifierMessage));
    EXPECT_EQ(state.get(Settings::globalHotkeyKeyCode), 17);
    EXPECT_EQ(state.get(Settings::globalHotkeyModifiers), 256 + 4096);
    EXPECT_EQ(state.get(Settings::globalHotkeyDisplay), "\u2303\u2318T");
    EXPECT_TRUE(shows("\u2303\u2318T"));

    // The new combination works at once; the old one is gone.
    EXPECT_TRUE(sim.hotKeys.press({17, 256 + 4096}));
    settle();
    EXPECT_TRUE(state.isPrivacyActive());
    EXPECT_FALSE(sim.hotKeys.press({35, 768}));
}

TEST_F(HotkeysTest, AFunctionKeyAloneIsRefusedWithTheOneMessageAndAKeyWithoutANameByItsCode) {
    open();
    click(kToggleCap);
    // Recording is not restarted between the two keys: a refusal keeps the recorder listening, so
    // the second press is judged in the same recording.
    for (const std::uint32_t code : {111u, 105u}) { // F12, and the keyboard's F13
        SCOPED_TRACE(code);
        EXPECT_TRUE(type(keyDown(code, 0)));
        EXPECT_TRUE(shows(HotkeyRecorder::kModifierMessage));
        EXPECT_TRUE(recorder(0).recording());
    }
    // With command held the press is accepted. It carries no characters and the key is not in the
    // table, so its code becomes the name.
    EXPECT_TRUE(type(keyDown(87, F::command)));
    EXPECT_EQ(state.get(Settings::globalHotkeyDisplay), "\u2318Key 87");
    EXPECT_TRUE(shows("\u2318Key 87"));
}

TEST_F(HotkeysTest, AKeyNamedByItsSymbolIsRecordedWhole) {
    // A letter with no place on the US layout comes with the desktop's symbol for it (ö on a German
    // keyboard): stored, bound and shown as it came, not cut to the US layout's codes.
    open();
    click(kToggleCap);
    // This code is far above those of the US layout, so each place that keeps it, from the setting
    // to the binding, has to hold the full 32-bit value.
    const std::uint32_t code = KeyCodes::ofSymbol(0xf6);
    EXPECT_TRUE(type(keyDown(code, F::command, "\u00F6")));
    EXPECT_EQ(state.get(Settings::globalHotkeyKeyCode), static_cast<std::int64_t>(code));
    EXPECT_EQ(state.get(Settings::globalHotkeyDisplay), "\u2318\u00D6");
    EXPECT_TRUE(sim.hotKeys.press({code, 256}));
    settle();
    EXPECT_TRUE(state.isPrivacyActive());
}

TEST_F(HotkeysTest, EscapeOrASecondClickCancelsWithoutApplying) {
    open();
    click(kToggleCap);
    EXPECT_TRUE(type(keyDown(35, F::shift, "p")));
    // Escape is swallowed like other keys pressed while recording, but it is not judged as a
    // shortcut without a modifier.
    EXPECT_TRUE(type(keyDown(HotkeyRecorder::kEscapeKeyCode, 0)));
    EXPECT_FALSE(recorder(0).recording());
    EXPECT_TRUE(shows(HotkeyRecorder::kModifierMessage)) << "Escape leaves the message";
    EXPECT_EQ(state.get(Settings::globalHotkeyKeyCode), 35);

    click(kToggleCap);
    EXPECT_FALSE(shows(HotkeyRecorder::kModifierMessage)) << "starting clears it";
    // The label still names the old shortcut during recording, so the same text finds the recorder
    // for the second click.
    click("Toggle Privacy Mode: \u2318\u21E7P. Click to record a new shortcut.");
    EXPECT_FALSE(recorder(0).recording());
    EXPECT_FALSE(type(keyDown(17, F::command, "t"))) << "no monitor is left";
    EXPECT_EQ(state.get(Settings::globalHotkeyKeyCode), 35);
}

TEST_F(HotkeysTest, StartingOneRecorderStopsTheOther) {
    open();
    click(kToggleCap);
    click(kPeekCap);
    EXPECT_FALSE(recorder(0).recording());
    EXPECT_TRUE(recorder(1).recording());
    EXPECT_EQ(sim.localKeyMonitor.monitorCount(), 1u);
    // With one monitor left, the press goes to Peek alone. Had the first recorder kept listening,
    // both could have taken the same combination.
    EXPECT_TRUE(type(keyDown(15, F::command | F::option, "r")));
    EXPECT_EQ(state.get(Settings::peekHotkeyDisplay), "\u2325\u2318R");
    EXPECT_EQ(state.get(Settings::globalHotkeyDisplay), "\u2318\u21E7P");
}

TEST_F(HotkeysTest, ACombinationTheOtherShortcutHoldsIsRefused) {
    struct Case {
        const char* name;
        const char* cap;
        LocalKeyEvent press;
        const char* message;
    };
    // Each shortcut tries the combination the other one holds, and the two messages differ because
    // each names the present holder.
    const std::vector<Case> cases{
        {"the toggle takes Peek's", kToggleCap, keyDown(14, F::command | F::shift, "e"),
         "That shortcut is already Peek's \u2014 pick a different combination."},
        {"Peek takes the toggle's", kPeekCap, keyDown(35, F::command | F::shift, "p"),
         "That shortcut already toggles Privacy Mode \u2014 pick a different combination."},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        click(c.cap);
        type(c.press);
        EXPECT_TRUE(shows(c.message));
        // Both bindings and both texts are compared after each case, since a refusal must not take
        // the combination from its holder or drop the one the clicked shortcut had.
        EXPECT_EQ(manager.registered(Shortcut::togglePrivacy), (KeyCombination{35, 768}));
        EXPECT_EQ(manager.registered(Shortcut::peek), (KeyCombination{14, 768}));
        EXPECT_EQ(state.get(Settings::globalHotkeyDisplay), "\u2318\u21E7P");
        EXPECT_EQ(state.get(Settings::peekHotkeyDisplay), "\u2318\u21E7E");
    }
    // Its own combination again is no clash.
    click(kToggleCap);
    type(keyDown(35, F::command | F::shift, "p"));
    EXPECT_FALSE(shows("That shortcut is already Peek's \u2014 pick a different combination."));
    EXPECT_EQ(manager.registered(Shortcut::togglePrivacy), (KeyCombination{35, 768}));
}

TEST_F(HotkeysTest, ACombinationTakenElsewhereLeavesTheOldShortcutWorking) {
    // The system refuses this combination, unlike a clash between the two shortcuts, which the
    // application can tell by itself. The old combination must still be bound afterwards, as the
    // press below shows.
    sim.hotKeys.takenByOthers.insert({17, 256});
    open();
    click(kToggleCap);
    type(keyDown(17, F::command, "t"));
    EXPECT_TRUE(shows(HotkeySettingsView::kRefusedMessage));
    EXPECT_EQ(state.get(Settings::globalHotkeyKeyCode), 35);
    EXPECT_EQ(state.get(Settings::globalHotkeyDisplay), "\u2318\u21E7P");
    EXPECT_TRUE(sim.hotKeys.press({35, 768}));
    settle();
    EXPECT_TRUE(state.isPrivacyActive());
}

TEST_F(HotkeysTest, AShortcutWithoutACombinationSaysSoUntilOneRegisters) {
    // Another application took Peek's combination before it could be bound again: Peek has none.
    sim.hotKeys.takenByOthers.insert({14, 768});
    // Registering again replaces the binding made in the constructor. As the system now refuses
    // the combination, Peek ends up with none and is listed as unavailable, which the message
    // below depends on.
    manager.registerHotKey(Shortcut::peek, {14, 768}, [] {});
    ASSERT_TRUE(manager.unavailable().contains(Shortcut::peek));
    open();
    EXPECT_TRUE(shows(HotkeySettingsView::kUnavailableMessage));

    // The recorder's own message comes first.
    click(kPeekCap);
    type(keyDown(14, F::shift, "e"));
    EXPECT_TRUE(shows(HotkeyRecorder::kModifierMessage));
    EXPECT_FALSE(shows(HotkeySettingsView::kUnavailableMessage));
    // A combination that registers clears both.
    type(keyDown(15, F::command, "r"));
    EXPECT_FALSE(shows(HotkeySettingsView::kUnavailableMessage));
    EXPECT_FALSE(shows(HotkeyRecorder::kModifierMessage));
    EXPECT_EQ(manager.registered(Shortcut::peek), (KeyCombination{15, 256}));
}

} // namespace
} // namespace qc::test
