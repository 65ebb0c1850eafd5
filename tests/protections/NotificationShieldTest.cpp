/*
 * Runs NotificationShield against a simulated command-line tool: a wish given to setDoNotDisturb
 * starts the On or Off Shortcut as a child process, the run loop is advanced, and the tests look
 * at the outcome, the runs made and a stored flag. The flag under turnedOnKey records that this
 * program may have left the Focus on, and restoreIfInterrupted acts on it at the next launch. At
 * most one run is in flight, and a changed wish is taken up when that run ends. The table tests
 * build a new platform for each case, so that runs and flag start empty.
 */
#include "protections/NotificationShield.h"
#include "core/AppState.h"
#include "core/Services.h"
#include "platform/sim/SimPlatform.h"
#include "support/StandIns.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qc::test {
namespace {

using Outcome = FocusOutcome;
constexpr const char* kTool = "/usr/bin/shortcuts";
const std::string kOn = NotificationShield::onShortcutName;
const std::string kOff = NotificationShield::offShortcutName;

// The Shortcuts tool on the simulated desktop: how each Shortcut's run goes is the test's to say.
struct ShortcutsTool {
    struct Behaviour {
        int exitStatus = 0;
        std::optional<double> seconds = 1.0; // none: never ends
    };
    // A Shortcut taken out of this map counts as missing: the tool then exits with 1, just as it
    // does for one that stops with an error.
    std::map<std::string, Behaviour> runs{{kOn, {}}, {kOff, {}}};
    std::string list = kOn + "\n" + kOff + "\n";

    void install(SimProcesses& processes) {
        // The handler holds a pointer to this object, so a test can change runs or list after
        // installing. For the same reason the object must stay in place for as long as the tool
        // can be launched.
        processes.install(kTool, [this](const std::vector<std::string>& args) {
            SimProcesses::Outcome out;
            if (args.size() == 1 && args[0] == "list") {
                out.output = list;
                return out;
            }
            // Only "run" with a known name gets past this; any other arguments end in status 1.
            auto it = args.size() == 2 && args[0] == "run" ? runs.find(args[1]) : runs.end();
            if (it == runs.end()) {
                out.exitStatus = 1;
                return out;
            }
            out.exitStatus = it->second.exitStatus;
            out.seconds = it->second.seconds;
            return out;
        });
    }
};

class ShieldTest : public ::testing::Test {
protected:
    ShieldTest() { tool.install(sim.processes); }

    NotificationShield& shield() { return NotificationShield::shared(); }
    // The Shortcuts run so far, by name.
    std::vector<std::string> ran() const {
        std::vector<std::string> names;
        for (const auto& run : sim.processes.runs()) {
            // A listing has one argument and is left out here; a run has two, the second being the
            // Shortcut's name.
            if (run.arguments.size() == 2) names.push_back(run.arguments[1]);
        }
        return names;
    }
    // A flag that was never written counts as off.
    bool flag() { return sim.defaults.boolValue(NotificationShield::turnedOnKey).value_or(false); }
    // The default of two seconds outlasts one Shortcut run, which takes one second unless a test
    // says otherwise.
    void settle(double seconds = 2) { sim.runLoop.advance(seconds); }

    SimPlatform sim;
    Journal journal{sim.sounds};
    Services services{sim.platform()};
    StandIns stand{services, journal};
    ShortcutsTool tool;
};

TEST_F(ShieldTest, OnAndOffRunTheirShortcutsAndRecordWhoLeftTheFocusOn) {
    shield().setDoNotDisturb(true);
    // The run cannot end until the run loop is advanced, so the state in mid-run can be checked
    // here.
    EXPECT_TRUE(shield().inFlight());
    EXPECT_FALSE(shield().lastOnOutcome()) << "no outcome while the run is in flight";
    shield().setDoNotDisturb(true); // a second request while in flight starts nothing more
    settle();
    EXPECT_EQ(ran(), (std::vector<std::string>{kOn}));
    EXPECT_EQ(shield().lastOnOutcome(), Outcome::confirmed());
    EXPECT_TRUE(flag());
    shield().setDoNotDisturb(true);
    settle();
    EXPECT_EQ(ran().size(), 1u) << "wanted and recorded agree: nothing runs";

    shield().setDoNotDisturb(false);
    settle();
    EXPECT_EQ(ran(), (std::vector<std::string>{kOn, kOff}));
    EXPECT_FALSE(flag());
    EXPECT_EQ(shield().lastOnOutcome(), Outcome::confirmed()) << "an Off run does not touch it";
}

TEST_F(ShieldTest, AWantedStateThatChangesDuringARunIsFollowedWhenItEnds) {
    struct Case {
        const char* name;
        int onStatus;
        std::vector<std::string> runs;
        bool flagAfter;
    };
    for (const Case& c : {Case{"the On run succeeds: Off follows at once", 0, {kOn, kOff}, false},
                          Case{"the On run fails: nothing more runs", 1, {kOn}, false}}) {
        SCOPED_TRACE(c.name);
        SimPlatform fresh;
        ShortcutsTool caseTool;
        caseTool.runs[kOn].exitStatus = c.onStatus;
        caseTool.install(fresh.processes);
        Journal j{fresh.sounds};
        Services s{fresh.platform()};
        StandIns st{s, j};
        auto& shieldHere = NotificationShield::shared();
        // Both wishes come while the On run is in flight, so the second starts nothing by itself.
        // If On ends with 0, the record says on while the wish says off, and Off runs. If it ends
        // with 1, the record still says off and already agrees with the wish.
        shieldHere.setDoNotDisturb(true);
        shieldHere.setDoNotDisturb(false);
        fresh.runLoop.advance(5);
        std::vector<std::string> names;
        for (const auto& run : fresh.processes.runs())
            names.push_back(run.arguments[1]);
        EXPECT_EQ(names, c.runs);
        EXPECT_EQ(fresh.defaults.boolValue(NotificationShield::turnedOnKey).value_or(false), c.flagAfter);
    }
}

TEST_F(ShieldTest, FailuresNameTheirCauseAndAFailedDirectionWaitsForANewWish) {
    tool.runs[kOn].exitStatus = 1;
    shield().setDoNotDisturb(true);
    settle();
    // The message names both causes because the tool's exit status does not tell a missing
    // Shortcut from a failing one.
    EXPECT_EQ(
        shield().lastOnOutcome(),
        Outcome::failed("The \u201CQuietcurtain DND On\u201D Shortcut is missing or stopped with an error."));
    shield().setDoNotDisturb(true);
    settle();
    EXPECT_EQ(ran().size(), 1u) << "the failed direction is not tried again";
    // Going to off and back makes the on wish a new one. The off wish runs nothing, since the
    // record already says off, so the count goes from one to two and not to three.
    shield().setDoNotDisturb(false);
    shield().setDoNotDisturb(true);
    settle();
    EXPECT_EQ(ran().size(), 2u) << "a new wish tries again";

    // The tool missing altogether.
    sim.processes.uninstall(kTool);
    // The wish is switched over once more, because the shield does not retry a failed direction
    // and would otherwise keep the old message.
    shield().setDoNotDisturb(false);
    shield().setDoNotDisturb(true);
    settle();
    EXPECT_EQ(shield().lastOnOutcome(), Outcome::failed("The Shortcuts command-line tool is missing."));
}

TEST_F(ShieldTest, AShortcutThatNeverEndsFailsAtItsTimeLimitAndFreesLaterChanges) {
    tool.runs[kOn].seconds = std::nullopt;
    shield().setDoNotDisturb(true);
    // With a limit of 30 seconds this checks at 29, with the run still in flight, and then at 31,
    // after it was given up on.
    settle(NotificationShield::runTimeLimitSeconds - 1);
    EXPECT_TRUE(shield().inFlight());
    settle(2);
    EXPECT_FALSE(shield().inFlight());
    EXPECT_EQ(
        shield().lastOnOutcome(),
        Outcome::failed("The \u201CQuietcurtain DND On\u201D Shortcut did not finish within 30 seconds."));
    EXPECT_EQ(sim.processes.runningCount(), 0u) << "the child was ended";
    // A run that timed out must not leave the shield busy: after a new wish, a Shortcut that ends
    // normally is confirmed as usual.
    tool.runs[kOn].seconds = 1.0;
    shield().setDoNotDisturb(false);
    shield().setDoNotDisturb(true);
    settle();
    EXPECT_EQ(shield().lastOnOutcome(), Outcome::confirmed());
}

TEST_F(ShieldTest, LaunchSwitchesOffAFocusAnEarlierProcessLeftOn) {
    shield().restoreIfInterrupted();
    settle();
    EXPECT_TRUE(ran().empty());
    // Stands for the record left by a process that ended with the Focus on. Without it, the call
    // above ran nothing.
    sim.defaults.set(NotificationShield::turnedOnKey, true);
    shield().restoreIfInterrupted();
    settle();
    EXPECT_EQ(ran(), (std::vector<std::string>{kOff}));
    EXPECT_FALSE(flag());
}

// On quitting, the shield waits for an On run in flight, then runs Off and waits for that. The
// record is cleared only if both runs end within their waits: an On run that was given up on may
// still switch the Focus on after Off has run, so the next launch has to switch it off again.
TEST_F(ShieldTest, QuitSwitchesOffWhatWasSwitchedOnAndKeepsTheRecordOfAnOnRunItGaveUpOn) {
    struct Case {
        const char* name;
        std::optional<double> limit; // the desktop's bound on the quit's waits
        std::optional<double> onSeconds;
        double offSeconds;
        double beforeQuit; // how long after the request the quit comes; below 0: nothing was asked
        std::vector<std::string> runs;
        bool ours;        // the record after the quit: the next launch switches the Focus off
        double quitTakes; // virtual seconds the quit held the main thread
    };
    // Each time is what is left of the On run plus the Off run, each capped at 5. An On run of 5.9
    // seconds, 1 second in, has 4.9 left, and 4.9 for Off makes 9.8. One of 7 seconds has 6 left,
    // so the quit waits 5, then 1 for Off: 6. With both waits bounded at 1.2 together, 1.15 for On
    // leaves 0.05, too little for an Off run of 0.1.
    const std::vector<std::string> onOff{kOn, kOff};
    // Up to five seconds for the run in flight, then up to five more for the Off run.
    const std::vector<Case> cases{
        {"the On run ends within the wait", {}, 3, 1, 1, onOff, false, 3},
        {"the On run ends a moment into the quit", {}, 1, 1, 0.999, onOff, false, 1.001},
        {"the On run had ended before", {}, 1, 1, 1, onOff, false, 1},
        {"both runs end near the end of their waits", {}, 5.9, 4.9, 1, onOff, false, 9.8},
        {"the On run is given up on: Off runs, the record stays", {}, 7, 1, 1, onOff, true, 6},
        {"the Off run outlasts its wait", {}, 2, 5.5, 1, onOff, true, 6},
        {"an On run that never ends", {}, std::nullopt, 1, 1, onOff, true, 6},
        {"nothing was switched on", {}, 1, 1, -1, {}, false, 0},
        // A desktop that bounds the quit's waits together: a two-second On run is given up on.
        {"bounded: the On run is given up on", 1.2, 2, 0.1, 0, onOff, true, 1.2},
        {"bounded: the On run ends, the Off run has what is left", 1.2, 1.5, 0.1, 1, onOff, false, 0.6},
        {"bounded: too little is left for the Off run", 1.2, 2.15, 0.1, 1, onOff, true, 1.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimPlatform fresh;
        // With no value here, only the shield's own limits of five seconds apply.
        fresh.processes.quitWaitLimit = c.limit;
        ShortcutsTool caseTool;
        caseTool.runs[kOn].seconds = c.onSeconds;
        caseTool.runs[kOff].seconds = c.offSeconds;
        caseTool.install(fresh.processes);
        Journal j{fresh.sounds};
        Services s{fresh.platform()};
        StandIns st{s, j};
        auto& shieldHere = NotificationShield::shared();
        // Below 0 no wish is ever given, and the quit must then neither run a Shortcut nor wait.
        if (c.beforeQuit >= 0) {
            shieldHere.setDoNotDisturb(true);
            fresh.runLoop.advance(c.beforeQuit);
        }
        const Date began = fresh.runLoop.now();
        // This call moves the virtual clock itself while it waits, so the clock's difference is
        // the time the quit took. The comparison allows a small error because sums such as 0.999
        // and 1.001 are not exact in binary.
        shieldHere.relinquishBeforeQuit();
        EXPECT_NEAR(fresh.runLoop.now() - began, c.quitTakes, 1e-6);
        std::vector<std::string> names;
        for (const auto& run : fresh.processes.runs())
            names.push_back(run.arguments[1]);
        EXPECT_EQ(names, c.runs);
        EXPECT_EQ(fresh.defaults.boolValue(NotificationShield::turnedOnKey).value_or(false), c.ours);
    }
}

TEST_F(ShieldTest, TheListNamesBothShortcutsExactly) {
    struct Case {
        const char* name;
        std::string list;
        bool configured;
    };
    // Names are compared with whole lines, so one blank at the end is enough to spoil a match. In
    // the last case both names are present, but a byte that can never occur in UTF-8 makes the
    // whole listing count as not configured.
    const std::vector<Case> cases{
        {"both among others, blank lines between",
         "Morning\n\nQuietcurtain DND On\n\nQuietcurtain DND Off\nX\n", true},
        {"a trailing blank does not count", "Quietcurtain DND On \nQuietcurtain DND Off\n", false},
        {"only one", "Quietcurtain DND On\n", false},
        {"not UTF-8", "Quietcurtain DND On\nQuietcurtain DND Off\n\xff", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tool.list = c.list;
        // Starts empty, so that a callback that never came fails the case even where false is
        // expected.
        std::optional<bool> seen;
        NotificationShield::isConfigured(services, [&](bool configured) { seen = configured; });
        settle();
        EXPECT_EQ(seen, c.configured);
    }
}

// The permissions model and the set-up card both ask at launch: questions asked in the same turn share
// one listing, and one asked after it lists again.
TEST_F(ShieldTest, QuestionsAskedInOneTurnShareOneListing) {
    auto listings = [&] {
        return std::count_if(sim.processes.runs().begin(), sim.processes.runs().end(), [](const auto& run) {
            return run.arguments == std::vector<std::string>{"list"};
        });
    };
    std::vector<bool> answers;
    NotificationShield::isConfigured(services, [&](bool configured) { answers.push_back(configured); });
    NotificationShield::isConfigured(services, [&](bool configured) { answers.push_back(configured); });
    settle();
    EXPECT_EQ(answers, (std::vector<bool>{true, true}));
    EXPECT_EQ(listings(), 1);

    // The Off Shortcut now drops out of the listing. The third answer turning false shows that the
    // earlier answer was not kept for later questions.
    tool.list = kOn + "\n";
    NotificationShield::isConfigured(services, [&](bool configured) { answers.push_back(configured); });
    settle();
    EXPECT_EQ(answers, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(listings(), 2);
}

TEST_F(ShieldTest, TheTrialRunsOnThenOffAndReportsEach) {
    // With Off unknown to the tool its run exits with 1, so the two results differ and a swap of
    // on and off would show.
    tool.runs.erase(kOff);
    std::optional<std::pair<bool, bool>> seen;
    // The trial's On run succeeds, yet the flag stays off: a trial does not go through the record
    // that wishes keep.
    NotificationShield::testShortcuts(services, [&](bool on, bool off) { seen = {on, off}; });
    settle(5);
    ASSERT_TRUE(seen);
    EXPECT_EQ(*seen, (std::pair<bool, bool>{true, false}));
    EXPECT_FALSE(flag()) << "the trial changes nothing of the controller";
}

// Encoding works on UTF-8 bytes: a blank becomes %20, and é, which is two bytes, becomes %C3%A9. A
// lone \xc3 opens a two-byte sequence that never ends, so no address is formed.
TEST(ShortcutAddress, BlanksAreEncodedAndTextThatIsNotUtf8FormsNoAddress) {
    EXPECT_EQ(NotificationShield::shortcutAddress("Quietcurtain DND On"),
              "shortcuts://run-shortcut?name=Quietcurtain%20DND%20On");
    EXPECT_EQ(NotificationShield::shortcutAddress("a&b/é"), "shortcuts://run-shortcut?name=a&b/%C3%A9");
    EXPECT_FALSE(NotificationShield::shortcutAddress("bad\xc3"));
}

} // namespace
} // namespace qc::test
