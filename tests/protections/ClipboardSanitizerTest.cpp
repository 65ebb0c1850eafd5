/*
 * Tests the guard that holds back a paste of sensitive text while Privacy Mode is on, using
 * simulated keys, clipboard, permissions and time. A press goes through the installed key tap to
 * the guard, which judges the clipboard with a counting classifier and answers pass, swallow or
 * later. The first groups follow the tap's life, from being wanted through refusal and loss to
 * removal; the next cover which keys paste, the one-time override, the cached verdict and secrecy.
 * The last group repeats this with clipboard reads answered afterwards, so presses wait in a
 * queue. The engine is only a recorder here, so tests call engage and release to sync the guard.
 */
#include "ProtectionFixture.h"

#include "protections/ClipboardSanitizer.h"
#include "protections/SanitizerHUD.h"

#include <string_view>

namespace qc::test {
namespace {

using State = AppState::PasteGuardState;
using Kind = ClipboardSensitivity::Kind;
constexpr std::uint64_t kCmd = KeyFlags::command;
constexpr std::uint64_t kShift = KeyFlags::shift;
constexpr std::uint64_t kOption = KeyFlags::option;
constexpr std::uint64_t kControl = KeyFlags::control;

// The defaults describe a fresh press of V: key code 9 is V's position, and the repeat flag marks
// presses made by holding the key down.
KeyEvent key(std::uint64_t flags, std::optional<std::string> characters = "v", std::uint16_t code = 9,
             bool repeat = false) {
    return KeyEvent{KeyEvent::Type::keyDown, code, flags, std::move(characters), repeat};
}

// A code-host token of the published form, made from pieces so that no file holds one.
std::string token(char fill) {
    // Four characters of prefix and 36 of filler. A different fill character gives a different
    // secret, and a long run of it is easy to search for later.
    return "ghp_" + std::string(36, fill);
}

// The guard on a simulated desktop, with a classifier that counts its calls and keeps what it was given.
class GuardTest : public ProtectionTest {
protected:
    // The guard is put into the services with its own classifier, which still returns the real
    // verdict; the counter and the kept text are only added around it.
    GuardTest()
        : guard_(services.put<ClipboardSanitizer>(
              std::make_unique<ClipboardSanitizer>(services, [this](const PasteboardExcerpt& text) {
                  ++classifications;
                  seen.assign(text.head);
                  return ClipboardSensitivity::classify(text.head);
              }))) {
        // An application has to be in front, because an override is valid only for the application
        // in which the paste was held.
        editor = sim.workspace.launch(RunningApplication{0, "org.example.editor", "Editor"});
        sim.workspace.activate(editor);
    }

    ClipboardSanitizer& guard() { return guard_; }
    State published() { return state().pasteGuardState(); }
    void engage() {
        state().isPrivacyActive = true; // the engine is a recorder here: the test syncs by itself
        guard().syncState();
        sim.runLoop.runUntilIdle();
    }
    void release() {
        state().isPrivacyActive = false;
        guard().syncState();
    }
    // A failed ASSERT inside a helper ends only the helper, so the test itself carries on after
    // reporting the failure.
    void copy(const std::string& text) { ASSERT_TRUE(sim.pasteboard.setText(text)); }
    // A press, and what it set in motion for now (the notice).
    KeyDisposition press(const KeyEvent& event = key(kCmd)) {
        // The answer is taken before the run loop moves, so it is what the key tap received on the
        // spot. The loop then runs to let the notice appear.
        const KeyDisposition d = sim.keyEvents.press(event);
        sim.runLoop.runUntilIdle();
        return d;
    }
    std::uint64_t notices() {
        // Uses find first, so a notice window that does not exist yet counts as zero and shared()
        // is not called for it.
        return services.find<SanitizerHUD>() ? SanitizerHUD::shared().generation() : 0;
    }

    int classifications = 0;
    std::string seen;
    std::int32_t editor = 0;

private:
    ClipboardSanitizer& guard_;
};

constexpr KeyDisposition kPass = KeyDisposition::pass;
constexpr KeyDisposition kSwallow = KeyDisposition::swallow;

TEST_F(GuardTest, InstallsOneEnabledTapWhileWantedAndRemovesItWhenNot) {
    guard().syncState();
    EXPECT_EQ(published(), State::idle);
    EXPECT_EQ(sim.keyEvents.tapCount(), 0u);
    EXPECT_FALSE(guard().isCheckingHealth());

    engage();
    EXPECT_EQ(published(), State::running);
    EXPECT_EQ(sim.keyEvents.enabledTapCount(), 1u);
    EXPECT_TRUE(guard().isCheckingHealth());
    // Further syncs and ten seconds of health checks must reuse the tap and the timer; a second of
    // either would show in the counts below.
    guard().syncState();
    guard().syncState();
    sim.runLoop.advance(10);
    EXPECT_EQ(sim.keyEvents.tapsMade(), 1u) << "no second tap";
    EXPECT_EQ(sim.runLoop.pendingTaskCount(), 1u) << "one health timer";

    // No sync follows the change, so the health check alone has to find it. Two seconds are enough
    // for the next check to run.
    state().set(Settings::blockSensitivePaste, false); // the engine is a recorder: the check notices
    sim.runLoop.advance(2);
    EXPECT_EQ(published(), State::idle);
    EXPECT_EQ(sim.keyEvents.tapCount(), 0u);
    EXPECT_FALSE(guard().isCheckingHealth());
    EXPECT_EQ(sim.accessibility.prompts, 0u);
}

TEST_F(GuardTest, WaitsForAccessibilityWithoutAskingAndFollowsTrust) {
    sim.accessibility.trusted = false;
    engage();
    EXPECT_EQ(published(), State::needsAccessibility);
    EXPECT_EQ(sim.keyEvents.tapCount(), 0u);
    sim.runLoop.advance(4);
    EXPECT_EQ(published(), State::needsAccessibility);

    sim.accessibility.trusted = true;
    sim.runLoop.advance(2);
    EXPECT_EQ(published(), State::running);
    EXPECT_EQ(sim.keyEvents.enabledTapCount(), 1u);

    // Losing trust removes the tap, and the state goes back to waiting rather than to failed.
    sim.accessibility.trusted = false; // revoked while guarding
    sim.runLoop.advance(2);
    EXPECT_EQ(published(), State::needsAccessibility);
    EXPECT_EQ(sim.keyEvents.tapCount(), 0u);
    EXPECT_EQ(sim.accessibility.prompts, 0u) << "the guard never asks by itself";
    EXPECT_GT(sim.accessibility.checks, 3u);
}

TEST_F(GuardTest, ATapTheSystemRefusesOrKeepsOffIsFailedNotRunning) {
    sim.keyEvents.refuseTaps = true;
    engage();
    EXPECT_EQ(published(), State::failed);
    sim.keyEvents.refuseTaps = false;
    sim.runLoop.advance(2);
    EXPECT_EQ(published(), State::running) << "retried on every health check";
    // Returns to idle with no tap, so the second half starts from nothing and not from the tap
    // just made.
    release();

    // A tap made but not enabled is not running: the state waits for the tap to see keys.
    sim.keyEvents.refuseEnabling = true;
    // Watching starts after the release, so idle is not recorded. The list then proves that
    // running was never published, even briefly, while the tap was refused.
    std::vector<State> states;
    Connection watch = state().pasteGuardState.changed.connect([&](const State& s) { states.push_back(s); });
    engage();
    EXPECT_EQ(published(), State::failed);
    EXPECT_EQ(sim.keyEvents.tapCount(), 1u) << "kept for the health check to enable";
    sim.keyEvents.refuseEnabling = false;
    sim.runLoop.advance(2);
    EXPECT_EQ(published(), State::running);
    EXPECT_EQ(states, (std::vector<State>{State::failed, State::running}));
}

TEST_F(GuardTest, ATapTheSystemSwitchesOffIsEnabledAgain) {
    engage();
    sim.keyEvents.disableTaps(KeyEvent::Type::tapDisabledByTimeout);
    EXPECT_EQ(sim.keyEvents.enabledTapCount(), 1u) << "at once, by the notice";
    // No notice is sent this time, so only the periodic check can discover that the tap is off.
    sim.keyEvents.disableTapsSilently();
    sim.runLoop.advance(2);
    EXPECT_EQ(sim.keyEvents.enabledTapCount(), 1u) << "by the health check";
    EXPECT_EQ(published(), State::running);

    // The notice still arrives, but enabling now fails, so the state must drop to failed until a
    // later health check succeeds.
    sim.keyEvents.refuseEnabling = true;
    sim.keyEvents.disableTaps(KeyEvent::Type::tapDisabledByUserInput);
    sim.runLoop.runUntilIdle();
    EXPECT_EQ(published(), State::failed) << "off and staying off: not running";
    sim.keyEvents.refuseEnabling = false;
    sim.runLoop.advance(2);
    EXPECT_EQ(published(), State::running);
}

TEST(PasteKeystroke, CommandVWithShiftOrOptionShiftAndTheKeyThatTypesV) {
    struct Case {
        const char* name;
        KeyEvent event;
        bool paste;
    };
    // Command is required, Control rules a paste out, and Option is accepted only together with
    // Shift; Caps Lock and Fn are ignored. The typed character decides wherever it is known, so
    // "v" on key 47 pastes and "k" on key 9 does not. The key's position counts only when the
    // characters are missing or empty.
    const std::vector<Case> cases{
        {"Command-V", key(kCmd), true},
        {"Shift-Command-V", key(kCmd | kShift), true},
        {"Option-Shift-Command-V", key(kCmd | kShift | kOption), true},
        {"Command-V with Caps Lock and Fn", key(kCmd | KeyFlags::capsLock | KeyFlags::function, "V"), true},
        {"Option-Command-V", key(kCmd | kOption), false},
        {"Control-Command-V", key(kCmd | kControl), false},
        {"Control-Shift-Command-V", key(kCmd | kShift | kControl), false},
        {"V alone", key(0), false},
        {"Shift-V", key(kShift), false},
        {"Command-C", key(kCmd, "c", 8), false},
        {"a layout with V elsewhere", key(kCmd, "v", 47), true},
        {"a layout with another letter on V's key", key(kCmd, "k", 9), false},
        {"no characters: V's position", key(kCmd, std::nullopt, 9), true},
        {"empty characters: V's position", key(kCmd, "", 9), true},
        {"no characters elsewhere", key(kCmd, std::nullopt, 8), false},
        {"two characters", key(kCmd, "vv", 9), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClipboardSanitizer::isPasteKeystroke(c.event), c.paste);
    }
}

TEST_F(GuardTest, ASecretIsHeldThenPassesOnceWhenRepeatedWithinFourSeconds) {
    engage();
    copy(token('a'));
    EXPECT_EQ(press(), kSwallow);
    EXPECT_EQ(notices(), 1u);
    EXPECT_TRUE(SanitizerHUD::shared().panel());
    // 3.9 seconds is still inside the window of 4. The repeat uses the override up, so the press
    // after it is held again and opens a new one, which the wait of 4.1 seconds then outlasts.
    sim.runLoop.advance(3.9);
    EXPECT_EQ(press(), kPass) << "the repeat within 4 seconds pastes";
    EXPECT_EQ(notices(), 1u);
    EXPECT_EQ(press(), kSwallow) << "the override is used up";
    EXPECT_EQ(notices(), 2u);
    sim.runLoop.advance(4.1);
    EXPECT_EQ(press(), kSwallow) << "too late";
    EXPECT_EQ(notices(), 3u);

    // Another application, or another copy, is judged afresh.
    const std::int32_t mail = sim.workspace.launch(RunningApplication{0, "com.apple.mail", "Mail"});
    // The late press has just opened an override, but for the editor. The same clipboard in Mail
    // is therefore held again, with a notice of its own.
    sim.workspace.activate(mail);
    EXPECT_EQ(press(), kSwallow);
    copy(token('b'));
    EXPECT_EQ(press(), kSwallow);
    EXPECT_EQ(press(), kPass);
    copy("a shopping list");
    EXPECT_EQ(press(), kPass);
    sim.pasteboard.setPicture();
    EXPECT_EQ(press(), kPass) << "no text: never held";
    EXPECT_EQ(press(key(kCmd | kShift)), kPass);
    // Three notices from the editor, one from Mail and one for the second token; the passed
    // presses added none.
    EXPECT_EQ(notices(), 5u);
}

TEST_F(GuardTest, KeysHeldDownAreSwallowedSilentlyAndNeverUseTheOverride) {
    engage();
    copy(token('a'));
    // Same key and flags as a normal press, differing only in the repeat mark.
    const KeyEvent repeat = key(kCmd, "v", 9, true);
    EXPECT_EQ(press(), kSwallow);
    EXPECT_EQ(press(repeat), kSwallow);
    EXPECT_EQ(press(repeat), kSwallow);
    EXPECT_EQ(notices(), 1u) << "no notice for a repeat";
    // No time has passed since the first press, so its override is still open; had a repeat used
    // it, this press would be swallowed.
    EXPECT_EQ(press(), kPass) << "the repeats left the override alone";
    EXPECT_EQ(press(repeat), kSwallow) << "after the override was used, too";
    EXPECT_EQ(notices(), 1u);
    // Five seconds outlast an earlier override, so one found open after this repeat could only
    // have come from the repeat itself.
    sim.runLoop.advance(5);
    EXPECT_EQ(press(repeat), kSwallow);
    EXPECT_FALSE(guard().overrideOpen()) << "a repeat opens no override";
}

TEST_F(GuardTest, TheClipboardIsClassifiedOncePerContent) {
    engage();
    copy(token('a'));
    // These presses are held and let through in turn, yet all of them rely on the verdict reached
    // at the first.
    for (int i = 0; i < 5; ++i)
        press();
    // The repeat uses the same verdict. The two presses after it are not pastes and give no reason
    // to look at the clipboard.
    press(key(kCmd, "v", 9, true));
    press(key(kCmd, "c", 8));
    press(key(kCmd | kOption));
    EXPECT_EQ(classifications, 1) << "a press on an unchanged clipboard classifies nothing again";
    copy("plain words");
    press();
    press();
    EXPECT_EQ(classifications, 2);
    // No kind means the text was judged and found not sensitive.
    EXPECT_EQ(guard().classifiedKind(), std::nullopt);
}

TEST_F(GuardTest, SwitchingOffRemovesTheTapAndForgetsTheOverrideAndTheCache) {
    engage();
    copy(token('a'));
    EXPECT_EQ(press(), kSwallow);
    EXPECT_TRUE(guard().overrideOpen());
    release();
    EXPECT_EQ(published(), State::idle);
    EXPECT_EQ(sim.keyEvents.tapCount(), 0u);
    EXPECT_FALSE(guard().isCheckingHealth());
    EXPECT_FALSE(guard().overrideOpen());
    // -1 stands for no clipboard judged, so the next paste has to classify again even if the
    // content is the same.
    EXPECT_EQ(guard().classifiedChangeCount(), -1);
    EXPECT_EQ(press(), kPass) << "nothing guards";

    // The clock has not moved and the clipboard is unchanged, so an override that survived the
    // release would let this press through.
    engage();
    EXPECT_EQ(press(), kSwallow) << "within 4 seconds of the held paste, but the override is gone";
    EXPECT_EQ(classifications, 2) << "and the cache";
}

TEST_F(GuardTest, TheClipboardTextIsNeitherKeptNorShown) {
    engage();
    const std::string secret = token('q');
    copy(secret);
    EXPECT_EQ(press(), kSwallow);
    EXPECT_EQ(seen, secret) << "the classifier saw it";
    EXPECT_EQ(guard().classifiedKind(), Kind::apiKey) << "only the kind is kept";
    // Copies the content of the first panel, which is taken to be the notice since nothing else
    // has opened one here.
    const PanelContent shown = sim.panels.all().begin()->second.content;
    for (const std::string& text : {shown.notice->title, shown.notice->caption}) {
        EXPECT_EQ(text.find("ghp_"), std::string::npos);
        // Four filler characters in a row would also give away a shortened token, or one shown
        // without its prefix.
        EXPECT_EQ(text.find("qqqq"), std::string::npos);
    }
    // Goes through everything stored, as text and as raw bytes, so the secret cannot hide in an
    // encoded value.
    for (const auto& [key, value] : sim.defaults.all()) {
        SCOPED_TRACE(key);
        if (const auto* text = std::get_if<std::string>(&value)) {
            EXPECT_EQ(text->find("qqqq"), std::string::npos) << "nothing stored";
        }
        if (const auto* bytes = std::get_if<Bytes>(&value)) {
            EXPECT_EQ(std::string(bytes->begin(), bytes->end()).find("qqqq"), std::string::npos);
        }
    }
}

// Where the clipboard is asked of another program, the read is answered later (as off the main thread).
class GuardAnsweredLaterTest : public GuardTest {
protected:
    // Reads now stay open until a test calls answerReads, so the verdict arrives after the press
    // has already been answered.
    GuardAnsweredLaterTest() { sim.pasteboard.answerLater = true; }
    const std::vector<KeyDisposition>& decided() { return sim.keyEvents.lateDecisions(); }
};

constexpr KeyDisposition kLater = KeyDisposition::later;

TEST_F(GuardAnsweredLaterTest, KeptPastesAreDecidedInTheirOrderOnceTheClipboardIsJudged) {
    engage();
    copy(token('a'));
    // "Later" is only the immediate answer; the final one for each kept press appears in
    // decided(), in the order the presses came.
    EXPECT_EQ(press(), kLater);
    EXPECT_EQ(press(), kLater) << "a second press waits behind the first";
    EXPECT_EQ(press(key(kCmd, "v", 9, true)), kLater);
    EXPECT_EQ(guard().pastesWaiting(), 3u);
    // The clipboard does not change between the presses, so one read can serve the whole queue.
    EXPECT_EQ(sim.pasteboard.readsWaiting(), 1u) << "one read for the three";
    EXPECT_EQ(notices(), 0u);

    sim.pasteboard.answerReads();
    sim.runLoop.runUntilIdle();
    EXPECT_EQ(decided(), (std::vector{kSwallow, kPass, kSwallow}))
        << "held, then let through by the override the first opened, then a repeat held silently";
    EXPECT_EQ(notices(), 1u);
    EXPECT_EQ(classifications, 1);
    EXPECT_EQ(guard().pastesWaiting(), 0u);

    // The second kept press used up the override, so a new press is held, and at once, because the
    // verdict is already there.
    EXPECT_EQ(press(), kSwallow) << "the verdict is kept for this clipboard: no read";
    EXPECT_EQ(sim.pasteboard.readsWaiting(), 0u);
}

TEST_F(GuardAnsweredLaterTest, APressAfterACopyWaitsForItsOwnClipboard) {
    engage();
    copy(token('a'));
    EXPECT_EQ(press(), kLater);
    copy("plain words");
    EXPECT_EQ(press(), kLater);
    // The text read is already the newer one, so the first press passes. That verdict belongs to
    // the first press's change count, though, and the second press, made after the copy, must not
    // use it.
    sim.pasteboard.answerReads(); // reads the clipboard as it is now, for the first press's count
    sim.runLoop.runUntilIdle();
    EXPECT_EQ(decided(), std::vector{kPass});
    EXPECT_EQ(sim.pasteboard.readsWaiting(), 1u) << "the second press asks again";
    // The clipboard changes once more before the second read is answered. The read finds the new
    // token, so the press is held because of what would actually be pasted.
    copy(token('b'));
    sim.pasteboard.answerReads();
    EXPECT_EQ(decided(), (std::vector{kPass, kSwallow}));
}

TEST_F(GuardAnsweredLaterTest, SwitchingOffLetsKeptPastesGoAndDropsTheVerdictStillToCome) {
    engage();
    copy(token('a'));
    EXPECT_EQ(press(), kLater);
    // Kept presses are let go as soon as the guard stops, without waiting for the open read, even
    // though the clipboard holds a token.
    release();
    EXPECT_EQ(decided(), std::vector{kPass});
    EXPECT_EQ(guard().pastesWaiting(), 0u);
    // The answer comes after the stop. It must neither fill the cache nor decide the released
    // press a second time, and it must raise no notice.
    sim.pasteboard.answerReads();
    sim.runLoop.runUntilIdle();
    EXPECT_EQ(guard().classifiedChangeCount(), -1) << "a read begun before the stop is not kept";
    EXPECT_EQ(decided().size(), 1u);
    EXPECT_EQ(notices(), 0u);
}

} // namespace
} // namespace qc::test
