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

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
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
                                      {"HOME", home.string()},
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
    write(actions() / name, "printf '%s|' \"$#\" \"$@\" > '" + (home / "ran").string() + "'");
    write(actions() / "Fails", "exit 3");
    write(actions() / "notes", "exit 0", false);

    const Ran list = tool({"list"});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.output, "Backup; touch hacked $(touch hacked2)\nFails\n")
        << "executables only, sorted; no built-in action without a desktop to switch";

    EXPECT_EQ(tool({"run", name}).status, 0);
    EXPECT_EQ(read(home / "ran"), "1|" + name + "|");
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
        {"its group may write", 0770, false, "other users may write to the actions folder"},
        {"any user may write", 0777, false, "other users may write to the actions folder"},
        {"any user may write, sticky", 01777, false, "other users may write to the actions folder"},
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

// In the user's own folder, an action file that another user could have changed (its group or any user
// may write it, or another user than the user or the system owns it) is neither offered nor run, and the
// tool says why;
// a link to one of the system's programs is an action like any other.
TEST_F(ShortcutsToolTest, AnActionFileAnotherUserCouldHaveChangedRunsNothingAndSaysWhy) {
    ASSERT_EQ(::chmod(actions().c_str(), 0700), 0);
    const fs::path marker = home / "ran";
    const std::string touch = "touch '" + marker.string() + "'";
    const std::vector<Untrusted> cases{
        {"Group may write", 0775, false, "other users may write to the action"},
        {"Any may write", 0777, false, "other users may write to the action"},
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

// The folders from the home down to the actions folder decide what lies in it as much as the folder
// itself: one that another user could change (one others may write, one another user owns, a link) could
// have the actions folder swapped under it, so nothing is listed or run, and the tool names that folder.
TEST_F(ShortcutsToolTest, AFolderAboveTheActionsThatAnotherUserCouldChangeRunsNothingAndSaysWhy) {
    const fs::path marker = home / "ran";
    write(actions() / "Backup", "touch '" + marker.string() + "'");
    const auto refused = [&](const fs::path& folder, const std::string& says) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"list"}, std::vector<std::string>{"run", "Backup"}}) {
            const Ran ran = tool(args);
            EXPECT_EQ(ran.status, 1) << ran.output;
            EXPECT_NE(ran.output.find(says), std::string::npos) << ran.output;
            EXPECT_NE(ran.output.find(folder.string() + " above the actions folder"), std::string::npos)
                << ran.output;
            EXPECT_EQ(ran.output.find("Backup\n"), std::string::npos) << "nothing is offered";
        }
        EXPECT_FALSE(fs::exists(marker));
    };
    const fs::path above = config() / "quietcurtain";
    const std::vector<Untrusted> cases{
        {"its group may write", 0775, false, "other users may write to the folder"},
        {"any user may write, sticky", 01777, false, "other users may write to the folder"},
        {"another user owns it", 0755, true, "belongs to another user"},
    };
    for (const fs::path& folder : {above, home}) {
        for (const Untrusted& c : cases) {
            SCOPED_TRACE(folder.string() + ": " + c.name);
            if (!makeUntrusted(folder, c)) continue;
            refused(folder, c.says);
            ASSERT_EQ(::chown(folder.c_str(), ::geteuid(), static_cast<gid_t>(-1)), 0);
            ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
        }
    }
    {
        SCOPED_TRACE("a link on the way");
        const fs::path elsewhere = home / "elsewhere";
        fs::rename(config(), elsewhere);
        fs::create_directory_symlink(elsewhere, config());
        refused(config(), "is a link");
        fs::remove(config());
        fs::rename(elsewhere, config());
    }
    EXPECT_EQ(tool({"run", "Backup"}).status, 0) << "the user's own folders run it";
    EXPECT_TRUE(fs::exists(marker));
}

// What was judged is what runs: the action is opened once, so a file put in its place while the tool
// judges and starts it (here one that others may write, a program another user could have written)
// never runs; each run runs the user's own file or refuses.
TEST_F(ShortcutsToolTest, AnActionSwappedWhileItIsJudgedNeverRunsTheProgramSwappedIn) {
    const fs::path log = home / "log";
    const fs::path stage = home / "stage";
    fs::create_directories(stage);
    write(stage / "mine", "echo mine >> '" + log.string() + "'");
    write(stage / "theirs", "echo theirs >> '" + log.string() + "'");
    ASSERT_EQ(::chmod((stage / "theirs").c_str(), 0777), 0);
    const fs::path action = actions() / "Backup";
    const fs::path swap = actions() / ".swap";
    ASSERT_EQ(::link((stage / "mine").c_str(), action.c_str()), 0);

    std::atomic<bool> stop = false;
    std::thread swapper([&] {
        for (bool theirs = true; !stop; theirs = !theirs) {
            ::link((stage / (theirs ? "theirs" : "mine")).c_str(), swap.c_str());
            ::rename(swap.c_str(), action.c_str());
        }
    });
    int ran = 0;
    for (int round = 0; round < 60; ++round) {
        const Ran run = tool({"run", "Backup"});
        if (run.status == 0) ++ran;
        EXPECT_TRUE(run.status == 0 || run.output.find("other users may write") != std::string::npos)
            << run.output;
    }
    stop = true;
    swapper.join();
    const std::string seen = read(log);
    EXPECT_EQ(seen.find("theirs"), std::string::npos) << "the program swapped in ran";
    EXPECT_EQ(static_cast<int>(std::count(seen.begin(), seen.end(), '\n')), ran);
}

// The settings commands that tell whether a desktop's do-not-disturb can be switched run with a time
// limit: one that never answers (a hung settings service) neither holds the tool nor outlives it, and
// the running program's are children of its own work, ended at its quit.
TEST_F(ShortcutsToolTest, ASettingsCommandThatNeverAnswersIsEndedAndCountsAsNone) {
    const fs::path bin = home / "bin";
    const fs::path said = home / "said";
    const fs::path ready = home / "ready";
    fs::create_directories(bin);
    write(bin / "gsettings", "echo $$ >> '" + said.string() + "'\n[ -p '" + ready.string() +
                                 "' ] && echo > '" + ready.string() + "'\nexec sleep 300");
    const auto hungPids = [&] {
        std::vector<pid_t> pids;
        std::ifstream in(said);
        for (pid_t pid = 0; in >> pid;)
            pids.push_back(pid);
        return pids;
    };
    const auto gone = [](pid_t pid) { return ::kill(pid, 0) != 0; };
    const char* path = std::getenv("PATH");
    const std::string onBin = "PATH=" + bin.string() + ":" + (path ? path : "/usr/bin:/bin");

    std::vector<std::string> gnome = environment({"XDG_CURRENT_DESKTOP=GNOME"});
    std::replace_if(
        gnome.begin(), gnome.end(), [](const std::string& entry) { return entry.rfind("PATH=", 0) == 0; },
        onBin);
    Ran list;
    list.status = runToEnd(QC_SHORTCUTS_TOOL, {"list"}, gnome, 30s, &list.output);
    EXPECT_EQ(list.status, 0) << list.output;
    EXPECT_EQ(list.output, "") << "no do-not-disturb counts as found";
    ASSERT_EQ(hungPids().size(), 1u);
    EXPECT_TRUE(gone(hungPids()[0])) << "the tool left its settings command running";

    const ScopedEnvironment env({{"PATH", bin.string() + ":" + (path ? path : "/usr/bin:/bin")}});
    QueueLoop loop;
    PosixProcesses processes(loop);
    const shortcuts::SettingsQuery query = DesktopPlatform::settingsQuery(processes);
    ASSERT_EQ(::mkfifo(ready.c_str(), 0600), 0);
    const int started = ::open(ready.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(started, 0);
    std::optional<bool> answered;
    std::thread asking([&] { answered = query("gsettings", {"get", "org.gnome.desktop.notifications"}); });
    pollfd arrived{started, POLLIN, 0};
    const bool began = ::poll(&arrived, 1, 30000) == 1;
    ::close(started);
    if (!began) {
        asking.join();
        FAIL() << "the program's settings command did not start";
    }
    ASSERT_EQ(hungPids().size(), 2u);
    // The quit ends the program's own children.
    processes.endAll();
    asking.join();
    EXPECT_EQ(answered, false);
    EXPECT_TRUE(gone(hungPids()[1])) << "the program's settings command outlived its quit";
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

// An actions folder that other users may write runs nothing, not even the switch of dunst's own
// do-not-disturb: the window says so, why, and what to do, rather than that no do-not-disturb was found.
TEST_F(DunstTest, TheWindowSaysWhyARefusedActionsFolderHoldsNothingAndWhatToDo) {
    const auto env = programEnvironment();
    ASSERT_EQ(::chmod(actions().c_str(), 0777), 0);
    GeneralPaneOnThisDesktop pane;
    EXPECT_TRUE(pane.says("Your actions folder is refused"));
    EXPECT_TRUE(pane.says("No notification is held: Other users may write to the actions folder " +
                          actions().string()));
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

// A session bus that takes connections and never answers (stopped here) is not waited for as long as
// the bus library would wait for it: the question ends after the calls' own short timeout, with none.
TEST(DoNotDisturbOnTheBus, ABusThatDoesNotAnswerHoldsTheQuestionBriefly) {
    SessionBus bus;
    if (!bus.problem().empty()) GTEST_SKIP() << "no session bus: " << bus.problem();
    const ScopedEnvironment env(ScopedEnvironment::Values{{"DBUS_SESSION_BUS_ADDRESS", bus.address()},
                                                          {"XDG_CURRENT_DESKTOP", std::nullopt}});
    ::kill(bus.pid(), SIGSTOP);
    struct GoOn {
        int pid;
        ~GoOn() { ::kill(pid, SIGCONT); }
    } goOn{bus.pid()};
    auto asked = std::async(std::launch::async, [] { return shortcuts::presentDesktop(); });
    // Well past the calls' timeout, well short of the bus library's 25 seconds.
    ASSERT_EQ(asked.wait_for(15s), std::future_status::ready) << "the question waits for the bus";
    EXPECT_EQ(asked.get(), std::nullopt);
}

} // namespace
} // namespace qc::test
