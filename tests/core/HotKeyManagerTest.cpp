/*
 * Binds shortcuts through HotKeyManager on a simulated desktop and checks what ends up registered,
 * what is reported as unavailable and which action a press runs. A binding travels from the
 * manager to the simulated hot-key service; a press travels back, waits on the run loop and
 * reaches its action on a later turn. The manager is fetched with shared() once a Services has
 * been built on the platform, and tests that need a fresh desktop or an early shutdown build their
 * own pair inside the test.
 */
#include "core/HotKeyManager.h"
#include "core/Services.h"
#include "platform/sim/SimPlatform.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qc::test {
namespace {

using Shortcut = HotKeyManager::Shortcut;

constexpr KeyCombination kCmdShiftP{35, KeyModifiers::command | KeyModifiers::shift};
constexpr KeyCombination kCmdShiftK{40, KeyModifiers::command | KeyModifiers::shift};
// Same key as kCmdShiftP with other modifiers, so a rebinding to it succeeds only if the modifiers
// count as part of the combination.
constexpr KeyCombination kCmdOptP{35, KeyModifiers::command | KeyModifiers::option};

// The manager on a simulated desktop; `ran` records which action a press reached.
class HotKeyManagerTest : public ::testing::Test {
protected:
    // Declaration order matters: services is built from sim and manager is fetched once services
    // exists. Destruction runs in reverse, so the desktop outlives the services that use it.
    SimPlatform sim;
    Services services{sim.platform()};
    HotKeyManager& manager = HotKeyManager::shared();
    std::vector<std::string> ran;

    std::function<void()> action(std::string name) {
        return [this, name] { ran.push_back(name); };
    }
    // A press, and the turn of the main loop on which its action runs.
    std::vector<std::string> press(KeyCombination combination) {
        // Cleared first, so the result holds the actions of this press alone.
        ran.clear();
        sim.hotKeys.press(combination);
        sim.runLoop.runUntilIdle();
        return ran;
    }
};

TEST_F(HotKeyManagerTest, ABoundCombinationRunsItsActionOnTheMainLoopOncePerPress) {
    EXPECT_TRUE(manager.registerHotKey(Shortcut::togglePrivacy, kCmdShiftP, action("toggle")));
    EXPECT_TRUE(manager.unavailable().empty());
    // Registered under the application's signature, with the hot key's number.
    ASSERT_EQ(sim.hotKeys.registrations().size(), 1u);
    EXPECT_EQ(sim.hotKeys.registrations()[0].id, (HotKeyID{0x5143544E, 1}));

    // Pressed directly instead of through press(), which also runs the loop and would hide the
    // moment between dispatch and action.
    sim.hotKeys.press(kCmdShiftP);
    EXPECT_TRUE(ran.empty()) << "the action waits for the main loop, after the dispatch returned";
    sim.runLoop.runUntilIdle();
    EXPECT_EQ(ran, std::vector<std::string>{"toggle"});
    EXPECT_EQ(press(kCmdShiftP), std::vector<std::string>{"toggle"});
    EXPECT_TRUE(press(kCmdShiftK).empty());
}

TEST_F(HotKeyManagerTest, RebindingFollowsTheRulesForTheNewAndThePreviousCombination) {
    struct Case {
        const char* name;
        std::vector<KeyCombination> taken; // held by another application before the rebinding
        KeyCombination next;
        bool result;
        std::optional<KeyCombination> bound;
        bool unavailable;
        const char* pressRuns; // what pressing the bound combination runs
    };
    const std::vector<Case> cases{
        {"the same combination again", {}, kCmdShiftP, true, kCmdShiftP, false, "new"},
        {"a free combination", {}, kCmdOptP, true, kCmdOptP, false, "new"},
        {"a taken combination rolls back", {kCmdShiftK}, kCmdShiftK, false, kCmdShiftP, false, "old"},
        {"neither can be registered", {kCmdShiftK, kCmdShiftP}, kCmdShiftK, false, std::nullopt, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimPlatform desktop;
        Services s(desktop.platform());
        // Fetched again after the inner Services is built, because the bindings below must land on
        // this case's desktop and not on the fixture's.
        auto& m = HotKeyManager::shared();
        std::vector<std::string> runs;
        ASSERT_TRUE(m.registerHotKey(Shortcut::togglePrivacy, kCmdShiftP, [&] { runs.push_back("old"); }));
        // Combinations are taken only after the first binding succeeded; otherwise the last case
        // would already fail at the ASSERT. There the new combination is refused, and restoring
        // Cmd-Shift-P fails as well because it is now taken, which leaves nothing bound and the
        // shortcut unavailable.
        desktop.hotKeys.takenByOthers.insert(c.taken.begin(), c.taken.end());

        EXPECT_EQ(m.registerHotKey(Shortcut::togglePrivacy, c.next, [&] { runs.push_back("new"); }),
                  c.result);
        EXPECT_EQ(m.registered(Shortcut::togglePrivacy), c.bound);
        // The desktop's own record must agree with what the manager reports; 1 is the raw value of
        // togglePrivacy.
        EXPECT_EQ(desktop.hotKeys.combinationOf(1), c.bound);
        EXPECT_EQ(m.unavailable().contains(Shortcut::togglePrivacy), c.unavailable);
        // With nothing bound there is no combination to dereference, so the empty pressRuns of the
        // last case is never compared.
        if (c.bound) {
            desktop.hotKeys.press(*c.bound);
            desktop.runLoop.runUntilIdle();
            // Exactly one entry is expected: after a success the old action is gone, even when the
            // combination stayed the same, and after a rollback the old action is back.
            EXPECT_EQ(runs, std::vector<std::string>{c.pressRuns});
        }
    }
}

TEST_F(HotKeyManagerTest, AFirstBindingRefusedIsUnavailableUntilABindingTakes) {
    sim.hotKeys.takenByOthers.insert(kCmdShiftP);
    EXPECT_FALSE(manager.registerHotKey(Shortcut::togglePrivacy, kCmdShiftP, action("toggle")));
    EXPECT_EQ(manager.unavailable(), std::set<Shortcut>{Shortcut::togglePrivacy});
    // Unlike a failed rebinding, a refused first binding has no previous combination to fall back
    // on.
    EXPECT_FALSE(manager.registered(Shortcut::togglePrivacy));

    EXPECT_TRUE(manager.registerHotKey(Shortcut::peek, kCmdShiftK, action("peek")));
    EXPECT_EQ(manager.unavailable(), std::set<Shortcut>{Shortcut::togglePrivacy})
        << "each hot key on its own";
    EXPECT_TRUE(manager.registerHotKey(Shortcut::togglePrivacy, kCmdOptP, action("toggle")));
    EXPECT_TRUE(manager.unavailable().empty());
}

TEST_F(HotKeyManagerTest, ARefusedHandlerIsTriedAgainAtTheNextBinding) {
    sim.hotKeys.refuseHandler = true;
    EXPECT_FALSE(manager.registerHotKey(Shortcut::peek, kCmdShiftK, action("peek")));
    EXPECT_EQ(manager.unavailable(), std::set<Shortcut>{Shortcut::peek});
    EXPECT_TRUE(sim.hotKeys.registrations().empty());

    sim.hotKeys.refuseHandler = false;
    EXPECT_TRUE(manager.registerHotKey(Shortcut::peek, kCmdShiftK, action("peek")));
    EXPECT_TRUE(manager.registerHotKey(Shortcut::togglePrivacy, kCmdShiftP, action("toggle")));
    // The refused attempt counts as the first installation and the retry as the second; binding
    // togglePrivacy afterwards adds none.
    EXPECT_EQ(sim.hotKeys.handlerInstallations, 2) << "installed once it took, never again";
}

TEST_F(HotKeyManagerTest, AnUnusableStoredCombinationIsUnavailableOnlyWithoutALiveOne) {
    manager.refuseUnusable(Shortcut::togglePrivacy);
    EXPECT_EQ(manager.unavailable(), std::set<Shortcut>{Shortcut::togglePrivacy});
    EXPECT_TRUE(sim.hotKeys.registrations().empty());

    ASSERT_TRUE(manager.registerHotKey(Shortcut::peek, kCmdShiftK, action("peek")));
    // Peek is live here, so the refusal neither marks it unavailable nor removes its registration.
    manager.refuseUnusable(Shortcut::peek);
    EXPECT_FALSE(manager.unavailable().contains(Shortcut::peek)) << "the live combination still works";
    EXPECT_EQ(press(kCmdShiftK), std::vector<std::string>{"peek"});
}

TEST_F(HotKeyManagerTest, PressesThatCannotReachAnActionAreIgnored) {
    ASSERT_TRUE(manager.registerHotKey(Shortcut::togglePrivacy, kCmdShiftP, action("toggle")));
    // A hot key is bound beforehand, so there is an action that could run by mistake.
    sim.hotKeys.pressUnreadable();
    sim.runLoop.runUntilIdle();
    EXPECT_TRUE(ran.empty());

    // A press whose action would run after the application went away does nothing.
    {
        SimPlatform desktop;
        // Held by pointer so that the services can end while the desktop and its run loop, with
        // the press still queued, live on.
        auto gone = std::make_unique<Services>(desktop.platform());
        int runs = 0;
        ASSERT_TRUE(HotKeyManager::shared().registerHotKey(Shortcut::peek, kCmdShiftK, [&] { ++runs; }));
        desktop.hotKeys.press(kCmdShiftK);
        gone.reset();
        desktop.runLoop.runUntilIdle();
        EXPECT_EQ(runs, 0);
    }
}

TEST_F(HotKeyManagerTest, EveryChangeOfUnavailableIsAnnounced) {
    int announced = 0;
    Connection c = manager.objectWillChange.connect([&] { ++announced; });
    sim.hotKeys.takenByOthers.insert(kCmdShiftP);
    manager.registerHotKey(Shortcut::togglePrivacy, kCmdShiftP, action("toggle"));
    manager.registerHotKey(Shortcut::togglePrivacy, kCmdShiftP, action("toggle"));
    manager.registerHotKey(Shortcut::togglePrivacy, kCmdOptP, action("toggle"));
    // Traced: the first refusal inserts togglePrivacy, the second inserts it again without effect
    // but still announces, and the free Cmd-Option-P removes it.
    EXPECT_EQ(announced, 3) << "an insertion, an insertion that changes nothing, a removal";
}

// Needs no desktop or services, since fromRaw is static. The values 0 and 3 lie just outside the
// valid 1 and 2 and must give an empty optional, not an invalid shortcut.
TEST(HotKeyManagerShortcut, IsBuiltFromItsRawValue) {
    EXPECT_EQ(HotKeyManager::fromRaw(1), Shortcut::togglePrivacy);
    EXPECT_EQ(HotKeyManager::fromRaw(2), Shortcut::peek);
    EXPECT_EQ(HotKeyManager::fromRaw(3), std::nullopt);
    EXPECT_EQ(HotKeyManager::fromRaw(0), std::nullopt);
}

} // namespace
} // namespace qc::test
