// quietcurtain-shortcuts against real things the tests start: a session bus of their own, dunst on a
// virtual display, GSettings on its key-file backend, and action programs in a folder of their own.
// The Focus controller reaches the tool the way the running program does, as the Shortcuts tool.
#include "ChildProcess.h"
#include "ScopedEnvironment.h"
#include "SessionBus.h"
#include "VirtualDisplay.h"
#include "support/QueueLoop.h"

#include "adapters/posix/PosixProcesses.h"
#include "app/AppDelegate.h"
#include "app/Composition.h"
#include "app/desktop/DesktopPlatform.h"
#include "app/desktop/LinuxWording.h"
#include "core/AppState.h"
#include "core/Services.h"
#include "kit/Inspector.h"
#include "kit/SimHost.h"
#include "kit/SimViewWindows.h"
#include "platform/sim/SimPlatform.h"
#include "protections/NotificationShield.h"
#include "settings/DoNotDisturbSetupCard.h"
#include "settings/GeneralSettingsView.h"
#include "settings/SettingsView.h"
#include "shortcuts/DoNotDisturb.h"
#include "shortcuts/ShortcutsTool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace qc::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kDetected = "Shortcuts detected \u2014 Do Not Disturb is wired up.";

// Child processes for code that expects their results on the main loop: each run waits for its child,
// then posts the result to the simulated main loop, so the test decides when it is seen.
class WaitingProcesses final : public Processes {
public:
    WaitingProcesses(RunLoop& mainLoop, PosixProcesses::StandIns standIns)
        : mainLoop_(mainLoop), real_(queue_, std::move(standIns)) {}
    bool isExecutable(const std::string& path) const override { return real_.isExecutable(path); }
    std::shared_ptr<RunningProcess> run(const std::string& executable,
                                        const std::vector<std::string>& arguments,
                                        const ProcessOptions& options,
                                        std::function<void(const ProcessResult&)> done) override {
        std::optional<ProcessResult> result;
        auto child = real_.run(executable, arguments, options, [&](const ProcessResult& r) { result = r; });
        queue_.drain(1);
        if (done) mainLoop_.post([done, r = *result] { done(r); });
        return child;
    }

private:
    RunLoop& mainLoop_;
    QueueLoop queue_;
    PosixProcesses real_;
};

// The program's services on a simulated platform whose Shortcuts tool is the real quietcurtain-shortcuts.
struct WithTheRealTool {
    WithTheRealTool() { Composition::registerServices(services); }

    SimPlatform sim;
    WaitingProcesses processes{sim.runLoop, {{NotificationShield::toolPath, QC_SHORTCUTS_TOOL}}};
    Platform platform = sim.platformWith({.processes = &processes});
    Services services{platform};
};

struct Ran {
    std::optional<int> status;
    std::string output;
};

class ShortcutsToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bus.problem().empty()) GTEST_SKIP() << "no session bus: " << bus.problem();
        fs::create_directories(actions());
        // The user's own folder, whatever the umask: one that others may write runs nothing.
        fs::permissions(actions(), fs::perms::owner_all);
    }
    void TearDown() override { fs::remove_all(home); }

    fs::path config() const { return home / "config"; }
    fs::path actions() const { return config() / "quietcurtain" / "shortcuts"; }

    std::vector<std::string> environment(const std::vector<std::string>& extra = {}) const {
        const char* path = std::getenv("PATH");
        std::vector<std::string> env{"PATH=" + std::string(path ? path : "/usr/bin:/bin"),
                                     "HOME=" + home.string(), "XDG_CONFIG_HOME=" + config().string(),
                                     "DBUS_SESSION_BUS_ADDRESS=" + bus.address()};
        env.insert(env.end(), extra.begin(), extra.end());
        return env;
    }
    Ran run(const std::string& program, const std::vector<std::string>& args,
            const std::vector<std::string>& extra = {}) const {
        Ran ran;
        ran.status = runToEnd(program, args, environment(extra), 30s, &ran.output);
        return ran;
    }
    Ran tool(const std::vector<std::string>& args, const std::vector<std::string>& extra = {}) const {
        return run(QC_SHORTCUTS_TOOL, args, extra);
    }
    void write(const fs::path& file, const std::string& script, bool executable = true) const {
        std::ofstream(file) << "#!/bin/sh\n" << script << "\n";
        ::chmod(file.c_str(), executable ? 0755 : 0644);
    }
    // How another user could have filled a folder or changed a file: its mode, and whether another user
    // owns it; what the tool then says.
    struct Untrusted {
        const char* name;
        mode_t mode;
        bool otherOwner;
        const char* says;
    };
    // Gives path the mode and owner of how; false where that cannot be done here (only root can give a
    // file away).
    static bool makeUntrusted(const fs::path& path, const Untrusted& how) {
        if (how.otherOwner && ::geteuid() != 0) return false;
        const bool changed =
            ::chmod(path.c_str(), how.mode) == 0 &&
            ::chown(path.c_str(), how.otherOwner ? 65534 : ::geteuid(), static_cast<gid_t>(-1)) == 0;
        EXPECT_TRUE(changed) << path;
        return changed;
    }
    static std::string read(const fs::path& file) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The environment the Focus controller's children inherit, as the running program's would be.
    std::unique_ptr<ScopedEnvironment> programEnvironment() const {
        return std::make_unique<ScopedEnvironment>(
            ScopedEnvironment::Values{{"DBUS_SESSION_BUS_ADDRESS", bus.address()},
                                      {"XDG_CONFIG_HOME", config().string()},
                                      {"XDG_CURRENT_DESKTOP", std::nullopt},
                                      {"GSETTINGS_BACKEND", std::nullopt}});
    }

    SessionBus bus;
    fs::path home =
        fs::temp_directory_path() / ("qc-shortcuts-" + std::to_string(::getpid()) + "-" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST_F(ShortcutsToolTest, TheBuiltInNamesAreTheFocusControllersOwn) {
    EXPECT_STREQ(shortcuts::kDoNotDisturbOn, NotificationShield::onShortcutName);
    EXPECT_STREQ(shortcuts::kDoNotDisturbOff, NotificationShield::offShortcutName);
}

TEST_F(ShortcutsToolTest, AUserActionRunsWithItsNameAsItsOneArgumentNeverAsShellText) {
    const std::string name = "Backup; touch hacked $(touch hacked2)";
    write(actions() / name, "printf '%s|' \"$#\" \"$@\" > \"$0.ran\"");
    write(actions() / "Fails", "exit 3");
    write(actions() / "notes", "exit 0", false);

    const Ran list = tool({"list"});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.output, "Backup; touch hacked $(touch hacked2)\nFails\n")
        << "executables only, sorted; no built-in action without a desktop to switch";

    EXPECT_EQ(tool({"run", name}).status, 0);
    EXPECT_EQ(read(actions() / (name + ".ran")), "1|" + name + "|");
    EXPECT_FALSE(fs::exists("hacked") || fs::exists("hacked2") || fs::exists(actions() / "hacked"));

    const Ran fails = tool({"run", "Fails"});
    EXPECT_EQ(fails.status, 3) << "the action's own exit status";
}

TEST_F(ShortcutsToolTest, NamesThatCouldLeaveTheFolderOrAreNotActionsRunNothing) {
    const fs::path marker = home / "ran";
    const std::string touch = "touch '" + marker.string() + "'";
    write(config() / "quietcurtain" / "outside", touch);
    write(actions() / ".hidden", touch);
    fs::create_directories(actions() / "sub");
    write(actions() / "sub" / "inner", touch);
    for (const std::string name :
         {"../outside", "..", ".", ".hidden", "", "sub/inner", "sub", "two\nlines"}) {
        SCOPED_TRACE("name \"" + name + "\"");
        const Ran ran = tool({"run", name});
        EXPECT_EQ(ran.status, 1);
        EXPECT_NE(ran.output.find("quietcurtain-shortcuts: "), std::string::npos) << ran.output;
        EXPECT_FALSE(fs::exists(marker));
    }
    const Ran unknown = tool({"run", "Nope"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.output.find("there is no action named \u201CNope\u201D"), std::string::npos)
        << unknown.output;
    EXPECT_EQ(tool({"launch", "Nope"}).status, 2);
    EXPECT_EQ(tool({}).status, 2);
}

// What lies in the actions folder runs as the user: a folder another user could have filled offers
// nothing, built-in actions included, and says why.
TEST_F(ShortcutsToolTest, AFolderAnyUserMayWriteOrAnotherUserOwnsRunsNothingAndSaysWhy) {
    const fs::path marker = home / "ran";
    write(actions() / shortcuts::kDoNotDisturbOff, "touch '" + marker.string() + "'");
    const std::vector<std::string> gnome{"GSETTINGS_BACKEND=memory", "XDG_CURRENT_DESKTOP=GNOME"};
    const std::vector<Untrusted> cases{
        {"any user may write", 0777, false, "any user may write to the actions folder"},
        {"any user may write, sticky", 01777, false, "any user may write to the actions folder"},
        {"another user owns it", 0755, true, "belongs to another user"},
    };
    for (const Untrusted& c : cases) {
        SCOPED_TRACE(c.name);
        if (!makeUntrusted(actions(), c)) continue;
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"list"}, {"run", shortcuts::kDoNotDisturbOff}}) {
            const Ran ran = tool(args, gnome);
            EXPECT_EQ(ran.status, 1) << ran.output;
            EXPECT_NE(ran.output.find(c.says), std::string::npos) << ran.output;
            EXPECT_NE(ran.output.find(actions().string()), std::string::npos) << "it names the folder";
            EXPECT_EQ(ran.output.find("Quietcurtain DND"), std::string::npos) << "nothing is offered";
        }
        EXPECT_FALSE(fs::exists(marker));
    }
    ASSERT_EQ(::chmod(actions().c_str(), 0700), 0);
    ASSERT_EQ(::chown(actions().c_str(), ::geteuid(), static_cast<gid_t>(-1)), 0);
    EXPECT_EQ(tool({"run", shortcuts::kDoNotDisturbOff}, gnome).status, 0) << "the user's own folder runs";
    EXPECT_TRUE(fs::exists(marker));
}

// In the user's own folder, an action file that another user could have changed (any user may write it,
// or another user than the user or the system owns it) is neither offered nor run, and the tool says why;
// a link to one of the system's programs is an action like any other.
TEST_F(ShortcutsToolTest, AnActionFileAnotherUserCouldHaveChangedRunsNothingAndSaysWhy) {
    ASSERT_EQ(::chmod(actions().c_str(), 0700), 0);
    const fs::path marker = home / "ran";
    const std::string touch = "touch '" + marker.string() + "'";
    const std::vector<Untrusted> cases{
        {"Any may write", 0777, false, "any user may write to the action"},
        {"Another owns", 0755, true, "belongs to another user"},
    };
    for (const Untrusted& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = actions() / c.name;
        write(file, touch);
        if (!makeUntrusted(file, c)) {
            fs::remove(file);
            continue;
        }

        const Ran list = tool({"list"});
        EXPECT_EQ(list.status, 0);
        EXPECT_EQ(list.output.find(std::string(c.name) + "\n"), std::string::npos) << "not offered";
        EXPECT_NE(list.output.find(c.says), std::string::npos) << list.output;
        const Ran ran = tool({"run", c.name});
        EXPECT_EQ(ran.status, 1) << ran.output;
        EXPECT_NE(ran.output.find(c.says), std::string::npos) << ran.output;
        EXPECT_NE(ran.output.find(file.string()), std::string::npos) << "it names the file";
        EXPECT_FALSE(fs::exists(marker));
        fs::remove(file);
    }
    const std::string system = onPath("true");
    ASSERT_FALSE(system.empty());
    fs::create_symlink(system, actions() / "System");
    EXPECT_EQ(tool({"list"}).output, "System\n");
    EXPECT_EQ(tool({"run", "System"}).status, 0) << "a link to the system's own program runs";
}

TEST_F(ShortcutsToolTest, WithNoDesktopToSwitchTheListIsEmptyAndTheFocusFailsWithItsOwnText) {
    const Ran list = tool({"list"});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.output, "");
    const Ran on = tool({"run", shortcuts::kDoNotDisturbOn});
    EXPECT_EQ(on.status, 1);
    EXPECT_NE(on.output.find("no do-not-disturb"), std::string::npos) << on.output;

    const auto env = programEnvironment();
    WithTheRealTool program;
    SimPlatform& sim = program.sim;
    Services& services = program.services;
    std::optional<bool> configured;
    NotificationShield::isConfigured(services, [&](bool c) { configured = c; });
    AppState::shared().isPrivacyActive = true;
    sim.runLoop.runUntilIdle();
    EXPECT_EQ(configured, false);
    EXPECT_EQ(NotificationShield::shared().lastOnOutcome(),
              FocusOutcome::failed(
                  "The \u201CQuietcurtain DND On\u201D Shortcut is missing or stopped with an error."));
}

TEST_F(ShortcutsToolTest, OnGnomeTheBuiltInActionsSwitchTheBanners) {
    const std::vector<std::string> gnome{"GSETTINGS_BACKEND=keyfile", "XDG_CURRENT_DESKTOP=ubuntu:GNOME"};
    const std::string gsettings = onPath("gsettings");
    if (gsettings.empty()) GTEST_SKIP() << "gsettings is not installed";
    const Ran before = run(gsettings, {"get", "org.gnome.desktop.notifications", "show-banners"}, gnome);
    if (before.status != 0) GTEST_SKIP() << "no GNOME notification settings here: " << before.output;
    EXPECT_EQ(before.output, "true\n");

    EXPECT_EQ(tool({"list"}, gnome).output, "Quietcurtain DND On\nQuietcurtain DND Off\n");
    EXPECT_EQ(tool({"run", "Quietcurtain DND On"}, gnome).status, 0);
    EXPECT_EQ(run(gsettings, {"get", "org.gnome.desktop.notifications", "show-banners"}, gnome).output,
              "false\n");
    EXPECT_EQ(tool({"run", "Quietcurtain DND Off"}, gnome).status, 0);
    EXPECT_EQ(run(gsettings, {"get", "org.gnome.desktop.notifications", "show-banners"}, gnome).output,
              "true\n");
}

// dunst on a virtual display and the session bus; Privacy Mode through the application as the user
// switches it, and its quit.
class DunstTest : public ShortcutsToolTest {
protected:
    void SetUp() override {
        ShortcutsToolTest::SetUp();
        if (IsSkipped()) return;
        if (!display.problem().empty()) GTEST_SKIP() << "no virtual display: " << display.problem();
        const std::string program = onPath("dunst");
        if (program.empty() || onPath("dunstctl").empty() || onPath("gdbus").empty())
            GTEST_SKIP() << "dunst, dunstctl or gdbus is not installed";
        dunst = std::make_unique<ChildProcess>(program, std::vector<std::string>{},
                                               environment({"DISPLAY=" + display.display()}), false);
        const Ran up =
            run(onPath("gdbus"), {"wait", "--session", "--timeout", "20", "org.freedesktop.Notifications"});
        ASSERT_EQ(up.status, 0) << "dunst did not take the notification service: " << up.output;
    }
    std::string dunstctl(const std::vector<std::string>& args) const {
        return run(onPath("dunstctl"), args).output;
    }

    VirtualDisplay display;
    std::unique_ptr<ChildProcess> dunst;
};

TEST_F(DunstTest, PrivacyModeHoldsNotificationsWhileOnAndTheQuitLetsThemThrough) {
    EXPECT_EQ(tool({"list"}).output, "Quietcurtain DND On\nQuietcurtain DND Off\n");

    const auto env = programEnvironment();
    WithTheRealTool program;
    SimPlatform& sim = program.sim;
    Services& services = program.services;
    SimViewWindows windows{sim.runLoop};
    AppDelegate delegate{services, windows};
    delegate.applicationDidFinishLaunching();
    sim.runLoop.runUntilIdle();

    DoNotDisturbSetupCard card(AppState::shared(), services);
    SimHost host(sim.runLoop);
    host.show(card);
    sim.runLoop.runUntilIdle();
    EXPECT_NE(host.inspector().find(Query::text(kDetected)), nullptr);

    auto& state = AppState::shared();
    state.isPrivacyActive = true;
    sim.runLoop.runUntilIdle();
    EXPECT_EQ(dunstctl({"is-paused"}), "true\n");
    EXPECT_EQ(run(onPath("notify-send"), {"Held while sharing"}).status, 0);
    EXPECT_EQ(dunstctl({"count", "waiting"}), "1\n") << "a notification sent meanwhile waits";

    state.isPrivacyActive = false;
    sim.runLoop.runUntilIdle();
    EXPECT_EQ(dunstctl({"is-paused"}), "false\n");

    state.isPrivacyActive = true;
    sim.runLoop.runUntilIdle();
    EXPECT_EQ(dunstctl({"is-paused"}), "true\n");
    sim.background.setHolding(false);
    sim.shell.terminate();
    EXPECT_TRUE(sim.shell.terminated);
    EXPECT_EQ(dunstctl({"is-paused"}), "false\n") << "the quit switched the Focus off again";
}

// The General pane in the words of this desktop, as the running program shows it: the do-not-disturb it
// found on the bus is named, and nothing needs creating.
TEST_F(DunstTest, TheGeneralPaneSaysDunstIsUsedAndNothingNeedsCreating) {
    const auto env = programEnvironment();
    WithTheRealTool program;
    const LinuxWording words(DesktopPlatform::linuxDesktop(program.sim.background));
    // The desktop is asked by a worker, which answers within the first text's wait.
    program.sim.background.setHolding(false);
    program.sim.environment.words = &words;
    GeneralSettingsView pane;
    SimHost host(program.sim.runLoop);
    host.show(pane);
    // The tool's listing comes back through the main loop.
    program.sim.runLoop.runUntilIdle();
    EXPECT_NE(
        host.inspector().find(Query::text("dunst's do-not-disturb found \u2014 nothing needs creating.")),
        nullptr);
    EXPECT_NE(
        host.inspector().find(Query::textContaining("Quietcurtain switches dunst's own do-not-disturb \u2014 "
                                                    "nothing needs creating.")),
        nullptr);
    EXPECT_EQ(host.inspector().find(Query::textContaining("Create two Shortcuts")), nullptr);
}

// The settings window at its General pane in the words of this desktop, as the running program shows
// it, with every text of the window read as the user reads it.
struct GeneralPaneOnThisDesktop {
    GeneralPaneOnThisDesktop() {
        // The desktop is asked by a worker, which answers within the first text's wait.
        program.sim.background.setHolding(false);
        program.sim.environment.words = &words;
        AppState::shared().pendingSettingsTab = std::string("General");
        // After the words: the window listens to the words it is shown in.
        view = std::make_unique<SettingsView>();
        host.show(*view);
        // The tool's listing comes back through the main loop.
        program.sim.runLoop.runUntilIdle();
    }
    bool says(const std::string& part) const {
        return host.inspector().find(Query::textContaining(part)) != nullptr;
    }

    WithTheRealTool program;
    const LinuxWording words{DesktopPlatform::linuxDesktop(program.sim.background)};
    std::unique_ptr<SettingsView> view;
    SimHost host{program.sim.runLoop};
};

// An actions folder that any user may write runs nothing, not even the switch of dunst's own
// do-not-disturb: the window says so, why, and what to do, rather than that no do-not-disturb was found.
TEST_F(DunstTest, TheWindowSaysWhyARefusedActionsFolderHoldsNothingAndWhatToDo) {
    const auto env = programEnvironment();
    ASSERT_EQ(::chmod(actions().c_str(), 0777), 0);
    GeneralPaneOnThisDesktop pane;
    EXPECT_TRUE(pane.says("Your actions folder is refused"));
    EXPECT_TRUE(
        pane.says("No notification is held: Any user may write to the actions folder " + actions().string()));
    EXPECT_TRUE(pane.says("make it yours alone (chmod 700 '" + actions().string() + "')"));
    EXPECT_FALSE(pane.says("No do-not-disturb found"));
    EXPECT_FALSE(pane.says("nothing needs creating"));
}

// The bus is asked by a worker, never by the main thread, where a notification server that does not
// answer would hold every text naming the do-not-disturb for seconds. The first text waits a moment for
// the answer; a worker that has not answered by then (held here) leaves the text naming none, though
// dunst runs, and the main thread goes on; once it has answered, dunst.
TEST_F(DunstTest, TheDesktopIsAskedOffTheMainThreadAndTheFirstTextWaitsForItAMomentOnly) {
    const auto env = programEnvironment();
    SimPlatform sim;
    const LinuxWording::Desktop desktop = DesktopPlatform::linuxDesktop(sim.background);
    EXPECT_EQ(sim.background.pendingCount(), 0u) << "nothing is asked before a text wants it";
    EXPECT_EQ(desktop.doNotDisturb(), std::nullopt);
    EXPECT_EQ(sim.background.pendingCount(), 1u) << "asked on the worker";
    EXPECT_EQ(desktop.doNotDisturb(), std::nullopt);
    EXPECT_EQ(sim.background.pendingCount(), 1u) << "one question at a time";
    sim.background.runPending();
    EXPECT_EQ(desktop.doNotDisturb(), std::optional<std::string>("dunst"));
    EXPECT_EQ(sim.background.pendingCount(), 0u) << "an answer this fresh is not asked again";

    SimPlatform answering;
    answering.background.setHolding(false);
    EXPECT_EQ(DesktopPlatform::linuxDesktop(answering.background).doNotDisturb(),
              std::optional<std::string>("dunst"))
        << "a worker that answers within the wait makes the first text true";
}

// The do-not-disturb is asked on a connection of that question's own: a session bus that ended and
// started again at the same address (a notification server with it) is found, where a connection kept
// from before would stay lost for good and every text would name none.
TEST(DoNotDisturbOnTheBus, ABusStartedAgainIsAskedAfresh) {
    VirtualDisplay display;
    if (!display.problem().empty()) GTEST_SKIP() << "no virtual display: " << display.problem();
    if (onPath("dunst").empty() || onPath("gdbus").empty()) GTEST_SKIP() << "dunst or gdbus is not installed";
    const fs::path folder = fs::temp_directory_path() / ("qc-bus-again-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string socket = (folder / "bus").string();
    const ScopedEnvironment env(ScopedEnvironment::Values{{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socket},
                                                          {"XDG_CURRENT_DESKTOP", std::nullopt}});
    for (const char* round : {"the first bus", "the bus started again"}) {
        SCOPED_TRACE(round);
        SessionBus bus(socket);
        if (!bus.problem().empty()) GTEST_SKIP() << "no session bus: " << bus.problem();
        const std::vector<std::string> onBus{"PATH=/usr/bin:/bin", "DISPLAY=" + display.display(),
                                             "DBUS_SESSION_BUS_ADDRESS=unix:path=" + socket};
        ChildProcess dunst(onPath("dunst"), {}, onBus, false);
        ASSERT_EQ(runToEnd(onPath("gdbus"),
                           {"wait", "--session", "--timeout", "20", "org.freedesktop.Notifications"}, onBus,
                           30s),
                  0);
        EXPECT_EQ(shortcuts::presentDesktop(), shortcuts::Desktop::dunst);
    }
    fs::remove_all(folder);
}

} // namespace
} // namespace qc::test
