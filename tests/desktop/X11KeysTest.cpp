// The keyboard adapters against a virtual X server the suite starts: hot keys and paste keys grabbed on
// the root window, whatever the lock keys, refused while another client holds them, and a paste that
// passes typed again into the window with the focus. Keys are pressed through the server with xdotool.
#include "ChildProcess.h"
#include "ProgramOnDisplay.h"
#include "VirtualDisplay.h"

#include "adapters/x11input/X11Connection.h"
#include "adapters/x11input/X11HotKeys.h"
#include "adapters/x11input/X11KeyEvents.h"
#include "platform/sim/SimRunLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <poll.h>

namespace qc::test {
namespace {

using namespace std::chrono_literals;

// Modifier bits as the X protocol numbers them: kControl | kShift is 5, the key state that a grab
// made directly through X11Connection has to name.
constexpr std::uint16_t kShift = 1;
constexpr std::uint16_t kControl = 4;
// The keysym of a basic Latin letter equals its character code, so the character literal can be
// handed straight to keycodesOf().
constexpr std::uint32_t kKeysymP = 'p';
constexpr std::uint32_t kKeysymV = 'v';
// The command modifier answers to Control here: the tests press ctrl+shift+p to fire this
// combination.
const KeyCombination kToggle{35, KeyModifiers::command | KeyModifiers::shift}; // the P key
const HotKeyID kToggleID{0x5154434e, 1};

// Each connect() makes a separate client of one server, so two of them in a test collide over
// grabs just as two programs would. The tests never run runLoop. Events reach the adapters because
// readUntil() dispatches them on the connection it is given.
class X11Keys : public XdotoolOnVirtualDisplay {
protected:
    // A client of the test's server, as this program or another application.
    std::unique_ptr<X11Connection> connect() {
        auto connection = std::make_unique<X11Connection>(runLoop, screen->display().c_str());
        // An ASSERT macro needs a function returning void, so a failure here is recorded and the
        // test body still goes on with the connection.
        EXPECT_TRUE(connection->usable());
        return connection;
    }

    // Reads what the server sends until done() holds; false when ten seconds pass first.
    static bool readUntil(X11Connection& connection, const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            // Dispatching comes before the check and the wait, so events that are already there
            // count at once. The adapters' handlers run inside this call, which is how the lists
            // that done() looks at get filled.
            connection.dispatchPending();
            if (done()) return true;
            // The wait is cut into slices of 50 ms, so done() and the deadline are looked at again
            // even when the server stays silent. The result of poll is not needed, since a timeout
            // and an interruption both just lead to another round.
            pollfd p{connection.fd(), POLLIN, 0};
            ::poll(&p, 1, 50);
        }
        return false;
    }

    // A keysym can sit on several keys, so this gives one grab for each keycode, and an empty list
    // when no key types it. The modifiers are taken exactly as given: a lock state is covered only
    // if the caller adds its bit.
    static std::vector<XKeyGrab> grabsOf(X11Connection& connection, std::uint32_t keysym,
                                         std::uint16_t modifiers) {
        std::vector<XKeyGrab> grabs;
        for (std::uint8_t code : connection.keycodesOf(keysym))
            grabs.push_back({code, modifiers});
        return grabs;
    }

    // A member of the fixture, so it outlives the connections, which are locals of the test
    // bodies.
    SimRunLoop runLoop;
};

// X matches a grab against the whole modifier state, lock bits included. Control and Shift make 5
// and Caps Lock adds 2, so a grab on 5 alone would miss the press that arrives with 7.
TEST_F(X11Keys, AHotKeyFiresWhateverTheLockKeysAreSetTo) {
    auto ours = connect();
    X11HotKeys hotKeys(*ours);
    std::vector<std::optional<HotKeyID>> heard;
    ASSERT_TRUE(hotKeys.installPressedHandler([&](std::optional<HotKeyID> id) { heard.push_back(id); }));
    ASSERT_TRUE(hotKeys.registerHotKey(kToggle, kToggleID));

    struct Case {
        const char* name;
        std::vector<std::string> locks;
    };
    const std::vector<Case> cases{{"no lock on", {}},
                                  {"Num Lock on", {"Num_Lock"}},
                                  {"Caps Lock on", {"Caps_Lock"}},
                                  {"Num Lock and Caps Lock on", {"Num_Lock", "Caps_Lock"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One press of a lock key turns it on, and it stays on after release, so the hot key below
        // is pressed in that state.
        for (const auto& lock : c.locks)
            ASSERT_TRUE(xdotool({"key", lock}));
        heard.clear();
        ASSERT_TRUE(xdotool({"key", "ctrl+shift+p"}));
        EXPECT_TRUE(readUntil(*ours, [&] { return !heard.empty(); }));
        // Comparing the whole list checks the id and also that the same round of reading did not
        // deliver the press twice.
        EXPECT_EQ(heard, (std::vector<std::optional<HotKeyID>>{kToggleID}));
        // The lock state lives in the server, so a lock left on would carry over into the next
        // case.
        for (const auto& lock : c.locks)
            ASSERT_TRUE(xdotool({"key", lock})); // off again
    }
}

TEST_F(X11Keys, ACombinationAnotherClientHoldsIsRefusedAndOneLetGoIsFreeAgain) {
    auto ours = connect();
    auto other = connect();
    X11HotKeys hotKeys(*ours);
    ASSERT_TRUE(hotKeys.installPressedHandler([](std::optional<HotKeyID>) {}));
    // Only the state with no lock on is taken, which shows that one conflicting grab is enough for
    // the whole hot key to be refused.
    const auto othersGrab = grabsOf(*other, kKeysymP, kControl | kShift);

    ASSERT_TRUE(other->grab(othersGrab));
    EXPECT_FALSE(hotKeys.registerHotKey(kToggle, kToggleID)) << "the server answers BadAccess";
    other->ungrab(othersGrab);

    const auto ref = hotKeys.registerHotKey(kToggle, kToggleID);
    ASSERT_TRUE(ref);
    // The bit for Num Lock depends on the server's modifier map, so it is asked for and not
    // written as a constant.
    const auto withNumLock = grabsOf(*other, kKeysymP, kControl | kShift | other->modifierBits().numLock);
    EXPECT_FALSE(other->grab(withNumLock)) << "held with Num Lock on too";
    // The server lets a client repeat its own grab, so this refusal has to come from X11HotKeys
    // itself. The new id makes no difference, as the combination is what counts.
    EXPECT_FALSE(hotKeys.registerHotKey(kToggle, {kToggleID.signature, 2})) << "a combination is held once";

    EXPECT_TRUE(hotKeys.unregisterHotKey(*ref));
    // A reference is good for one release; giving it back again reports false.
    EXPECT_FALSE(hotKeys.unregisterHotKey(*ref));
    EXPECT_TRUE(other->grab(othersGrab)) << "let go in every lock state";
    other->ungrab(othersGrab);
}

TEST_F(X11Keys, GrabsFollowTheirKeysToAnotherKeyboardLayout) {
    if (onPath("setxkbmap").empty()) GTEST_SKIP() << "setxkbmap is not installed";
    auto ours = connect();
    X11HotKeys hotKeys(*ours);
    std::vector<std::optional<HotKeyID>> heard;
    ASSERT_TRUE(hotKeys.installPressedHandler([&](std::optional<HotKeyID> id) { heard.push_back(id); }));
    ASSERT_TRUE(hotKeys.registerHotKey(kToggle, kToggleID));
    X11KeyEvents keys(*ours);
    std::vector<KeyEvent> seen;
    // Hot keys and tap share one connection, so a single change of layout has to move the grabs of
    // both. Swallowing keeps the paste from being passed on.
    auto tap = keys.tapKeyDowns([&](const KeyEvent& event) {
        seen.push_back(event);
        return KeyDisposition::swallow;
    });
    ASSERT_TRUE(tap);
    tap->setEnabled(true);
    // The keycodes under the first layout are the baseline: the change shows only as a difference
    // from them, and the way back as equality.
    const auto usP = ours->keycodesOf(kKeysymP);
    const auto usV = ours->keycodesOf(kKeysymV);

    // Dvorak puts P and V on other keys.
    const std::vector<std::string> env{"DISPLAY=" + screen->display()};
    ASSERT_EQ(runToEnd(onPath("setxkbmap"), {"-layout", "us", "-variant", "dvorak"}, env, 15s), 0);
    // setxkbmap has finished, but this client learns of the new map only by reading events.
    // Pressing keys earlier could meet grabs still on the old keycodes. In Dvorak, P sits where
    // the US layout has R, and V where it has the full stop.
    ASSERT_TRUE(readUntil(*ours, [&] { return ours->keycodesOf(kKeysymP) != usP; }));
    EXPECT_NE(ours->keycodesOf(kKeysymV), usV);
    ASSERT_TRUE(xdotool({"key", "ctrl+shift+p"}));
    EXPECT_TRUE(readUntil(*ours, [&] { return !heard.empty(); })) << "the hot key moved with its letter";
    ASSERT_TRUE(xdotool({"key", "ctrl+v"}));
    EXPECT_TRUE(readUntil(*ours, [&] { return !seen.empty(); })) << "and so did the paste key";
    EXPECT_TRUE(tap->isEnabled());

    // The layout belongs to the server, not to the connection, so it is put back for whatever uses
    // the display next.
    ASSERT_EQ(runToEnd(onPath("setxkbmap"), {"-layout", "us"}, env, 15s), 0);
    EXPECT_TRUE(readUntil(*ours, [&] { return ours->keycodesOf(kKeysymP) == usP; }));
}

TEST_F(X11Keys, KeysBeyondTheUSLayoutAreHotKeysToo) {
    if (onPath("setxkbmap").empty()) GTEST_SKIP() << "setxkbmap is not installed";
    const std::vector<std::string> env{"DISPLAY=" + screen->display()};
    auto ours = connect();
    // A German keyboard has a key that types ö.
    ASSERT_EQ(runToEnd(onPath("setxkbmap"), {"-layout", "de"}, env, 15s), 0);
    // The keysym of ö is its Latin-1 code, 0xf6. Waiting until a key types it makes sure the hot
    // keys below are registered against the German map.
    ASSERT_TRUE(readUntil(*ours, [&] { return !ours->keycodesOf(0xf6).empty(); }));
    X11HotKeys hotKeys(*ours);
    std::vector<std::optional<HotKeyID>> heard;
    ASSERT_TRUE(hotKeys.installPressedHandler([&](std::optional<HotKeyID> id) { heard.push_back(id); }));
    struct Case {
        const char* name;
        KeyCombination combination;
        std::string keys; // as xdotool presses them
    };
    // The first two combinations name their key by symbol through KeyCodes::ofSymbol, the last two
    // by a plain key code, so both ways of naming a key are tried.
    const std::vector<Case> cases{
        {"a letter of another layout", {KeyCodes::ofSymbol(0xf6), KeyModifiers::command}, "ctrl+odiaeresis"},
        // The usual keyboard map names the key after F12 XF86Tools, not F13.
        {"the key after F12", {KeyCodes::ofSymbol(0x1008ff81), KeyModifiers::command}, "ctrl+XF86Tools"},
        {"the keypad's +", {69, KeyModifiers::command}, "ctrl+KP_Add"},
        {"Insert", {114, KeyModifiers::command | KeyModifiers::shift}, "ctrl+shift+Insert"},
    };
    std::uint32_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The number is raised before use, giving ids 2 to 5. Earlier hot keys stay registered
        // while later ones are tried, so a press that fired the wrong one would show up as a
        // different id.
        const HotKeyID hotKey{kToggleID.signature, ++id};
        ASSERT_TRUE(hotKeys.registerHotKey(c.combination, hotKey));
        heard.clear();
        ASSERT_TRUE(xdotool({"key", c.keys}));
        EXPECT_TRUE(readUntil(*ours, [&] { return !heard.empty(); }));
        EXPECT_EQ(heard, (std::vector<std::optional<HotKeyID>>{hotKey}));
    }
    ASSERT_EQ(runToEnd(onPath("setxkbmap"), {"-layout", "us"}, env, 15s), 0);
    EXPECT_TRUE(readUntil(*ours, [&] { return ours->keycodesOf(0xf6).empty(); }));
}

TEST_F(X11Keys, CombinationsThisDesktopCannotExpressAreRefused) {
    auto ours = connect();
    X11HotKeys hotKeys(*ours);
    ASSERT_TRUE(hotKeys.installPressedHandler([](std::optional<HotKeyID>) {}));
    struct Case {
        const char* name;
        KeyCombination combination;
    };
    // Each case has one thing wrong. Key 35 with command and shift registers in other tests, so in
    // the second case the extra bit 1024 is the reason for the refusal.
    const std::vector<Case> cases{
        {"a key code of no key here", {10, KeyModifiers::command}},
        {"a modifier bit of no modifier", {35, KeyModifiers::command | 1024}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(hotKeys.registerHotKey(c.combination, kToggleID));
    }
}

TEST_F(X11Keys, APasteTapStaysOffWhileAnotherClientHoldsAPasteKey) {
    auto ours = connect();
    auto other = connect();
    X11KeyEvents keys(*ours);
    auto tap = keys.tapKeyDowns([](const KeyEvent&) { return KeyDisposition::pass; });
    ASSERT_TRUE(tap);
    EXPECT_FALSE(tap->isEnabled()) << "made off";
    // Control+V is only one of the paste keys, as Shift+Insert is another, yet losing this one
    // alone must keep the tap off.
    const auto controlV = grabsOf(*other, kKeysymV, kControl);

    ASSERT_TRUE(other->grab(controlV));
    // setEnabled() is asked for its outcome through isEnabled(), so a failed attempt shows only
    // there. A later call tries afresh, as happens below once the other client has let go.
    tap->setEnabled(true);
    EXPECT_FALSE(tap->isEnabled());
    other->ungrab(controlV);

    tap->setEnabled(true);
    EXPECT_TRUE(tap->isEnabled());
    EXPECT_FALSE(other->grab(controlV)) << "the tap holds the paste keys";
    tap->setEnabled(false);
    EXPECT_TRUE(other->grab(controlV)) << "and lets go of them when off";
}

TEST_F(X11Keys, ASwallowedPasteGoesNowhereAndOneThatPassesReachesTheFocusedWindow) {
    ChildProcess field(QC_TEST_FIELD, {"plain words"},
                       {"DISPLAY=" + screen->display(), "QT_QPA_PLATFORM=xcb", "LANG=C.UTF-8",
                        "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"});
    // The window is searched for only after the field reports ready, so the focus goes to a
    // program that can already take a paste.
    ASSERT_TRUE(field.waitForLine("field: ready", 20s)) << field.output();
    const auto window = xdotool({"search", "--sync", "--name", "^Quietcurtain test field$"});
    ASSERT_TRUE(window);
    // The search prints one window id per line and the first is used. Without a line break, find()
    // gives npos and substr() takes the whole text.
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window->substr(0, window->find('\n'))}));

    auto ours = connect();
    X11KeyEvents keys(*ours);
    std::vector<KeyEvent> seen;
    // The handler captures this by reference, so the same tap can swallow the first press and pass
    // the second.
    KeyDisposition answer = KeyDisposition::swallow;
    auto tap = keys.tapKeyDowns([&](const KeyEvent& event) {
        seen.push_back(event);
        return answer;
    });
    ASSERT_TRUE(tap);
    tap->setEnabled(true);
    ASSERT_TRUE(tap->isEnabled());

    ASSERT_TRUE(xdotool({"key", "ctrl+v"}));
    ASSERT_TRUE(readUntil(*ours, [&] { return seen.size() == 1; }));
    EXPECT_EQ(seen[0].keyCode, KeyCodes::v);
    // Control held on the keyboard is reported as command, the flag that marks a paste.
    EXPECT_EQ(seen[0].flags, KeyFlags::command);
    EXPECT_FALSE(seen[0].isAutorepeat);

    // Passed while the keys are still held, as a person's fingers are.
    answer = KeyDisposition::pass;
    // keydown leaves both keys pressed while the handler answers, where xdotool's key command
    // would release them at once. The keyup follows only after the press has been seen.
    ASSERT_TRUE(xdotool({"keydown", "shift+Insert"}));
    ASSERT_TRUE(readUntil(*ours, [&] { return seen.size() == 2; }));
    ASSERT_TRUE(xdotool({"keyup", "shift+Insert"}));
    // Control was never pressed, yet command is in the flags: Shift+Insert is reported as a paste
    // with shift added.
    EXPECT_EQ(seen[1].flags, KeyFlags::command | KeyFlags::shift) << "Shift-Insert is a paste here";
    // The first change of the field is the paste that passed: the swallowed one never arrived.
    EXPECT_TRUE(field.waitForLine("field: pasted", 10s)) << field.output();
    EXPECT_EQ(field.output().find("field: other"), std::string::npos) << field.output();
    EXPECT_TRUE(tap->isEnabled()) << "grabbed again after the replay";
}

TEST_F(X11Keys, AKeptPasteIsDroppedOrTypedAgainWhenDecidedAfterItsKeysAreUp) {
    ChildProcess field(QC_TEST_FIELD, {"plain words"},
                       {"DISPLAY=" + screen->display(), "QT_QPA_PLATFORM=xcb", "LANG=C.UTF-8",
                        "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"});
    ASSERT_TRUE(field.waitForLine("field: ready", 20s)) << field.output();
    const auto window = xdotool({"search", "--sync", "--name", "^Quietcurtain test field$"});
    ASSERT_TRUE(window);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window->substr(0, window->find('\n'))}));

    auto ours = connect();
    X11KeyEvents keys(*ours);
    std::vector<KeyDecision> kept;
    // The handler needs the tap that tapKeyDowns() has yet to return, so it reaches it through
    // this pointer. The pointer must be set before setEnabled(true), or the first press would go
    // through null.
    KeyTap* keeping = nullptr;
    auto tap = keys.tapKeyDowns([&](const KeyEvent&) {
        // The event is held from inside the handler, while it is still the current one. Returning
        // later then leaves the outcome to the stored decision, which the test calls after
        // readUntil() has returned.
        kept.push_back(keeping->holdCurrentEvent());
        return KeyDisposition::later;
    });
    ASSERT_TRUE(tap);
    keeping = tap.get();
    tap->setEnabled(true);
    ASSERT_TRUE(tap->isEnabled());

    // Each press is decided once its keys are up again, as after a verdict that took a while.
    ASSERT_TRUE(xdotool({"key", "ctrl+v"}));
    ASSERT_TRUE(readUntil(*ours, [&] { return kept.size() == 1; }));
    // A decision can be empty, and calling an empty one is not allowed, so it is tested before
    // use.
    ASSERT_TRUE(kept[0]) << "the press could not be kept";
    kept[0](KeyDisposition::swallow);
    ASSERT_TRUE(xdotool({"key", "ctrl+v"}));
    ASSERT_TRUE(readUntil(*ours, [&] { return kept.size() == 2; }));
    kept[1](KeyDisposition::pass);
    kept[1](KeyDisposition::pass); // a second decision counts for nothing
    // The first change of the field is the paste that passed: the dropped one never arrived.
    EXPECT_TRUE(field.waitForLine("field: pasted", 10s)) << field.output();
    EXPECT_EQ(field.output().find("field: other"), std::string::npos) << field.output();
    EXPECT_TRUE(tap->isEnabled()) << "grabbed again after the replay";
}

} // namespace
} // namespace qc::test
