#include "adapters/posix/PosixProcesses.h"
#include "support/QueueLoop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace qc {
namespace {

using test::QueueLoop;
namespace fs = std::filesystem;

// A small program of the test's own: a script file with the interpreter line the kernel reads.
class ScriptFolder {
public:
    ScriptFolder() : dir_(fs::temp_directory_path() / ("qc-processes-" + std::to_string(::getpid()))) {
        fs::create_directories(dir_);
    }
    ~ScriptFolder() { fs::remove_all(dir_); }
    std::string write(const std::string& name, const std::string& body) {
        auto path = dir_ / name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        ::chmod(path.c_str(), 0755);
        return path.string();
    }

private:
    fs::path dir_;
};

struct Seen {
    std::optional<ProcessResult> result;
};

TEST(PosixProcesses, ExitStatusOutputAndStartFailuresArriveOnTheMainLoop) {
    QueueLoop loop;
    PosixProcesses processes(loop);
    ScriptFolder scripts;
    const std::string echo = scripts.write("echo-args", "printf '%s|' \"$@\"; exit 3");
    EXPECT_TRUE(processes.isExecutable(echo));
    EXPECT_FALSE(processes.isExecutable("/no/such/program"));
    EXPECT_FALSE(processes.isExecutable(fs::temp_directory_path().string())) << "a folder is not a program";

    Seen a, b;
    ProcessOptions capture;
    capture.captureOutput = true;
    // Arguments go through as they are: no shell splits or expands them.
    processes.run(echo, {"run", "Quietcurtain DND On", "$HOME; rm -rf /"}, capture,
                  [&](const ProcessResult& r) { a.result = r; });
    processes.run("/no/such/program", {}, {}, [&](const ProcessResult& r) { b.result = r; });
    loop.drain(2);
    ASSERT_TRUE(a.result && b.result);
    EXPECT_EQ(a.result->kind, ProcessResult::Kind::exited);
    EXPECT_EQ(a.result->exitStatus, 3);
    EXPECT_EQ(a.result->output, "run|Quietcurtain DND On|$HOME; rm -rf /|");
    EXPECT_EQ(b.result->kind, ProcessResult::Kind::failedToStart);
    EXPECT_FALSE(b.result->error.empty());
}

TEST(PosixProcesses, AChildPastItsTimeLimitIsKilledWithWhatItStarted) {
    QueueLoop loop;
    PosixProcesses processes(loop);
    ScriptFolder scripts;
    // A child that starts a grandchild of its own and waits for it.
    const std::string hang = scripts.write("hang", "sleep 30 & wait");
    ProcessOptions limited;
    limited.timeLimitSeconds = 0.3;
    Seen seen;
    auto child = processes.run(hang, {}, limited, [&](const ProcessResult& r) { seen.result = r; });
    EXPECT_FALSE(child->ended());
    EXPECT_TRUE(child->waitFor(20)) << "the time limit ends it long before";
    loop.drain(1);
    ASSERT_TRUE(seen.result);
    EXPECT_EQ(seen.result->kind, ProcessResult::Kind::timedOut);
    EXPECT_FALSE(seen.result->succeeded());
}

// The child is what is waited for: a descendant that keeps its output open, or a limit that is no limit,
// does not turn a child that ended well into one that timed out.
TEST(PosixProcesses, AChildThatEndedIsReportedAsItEndedWhateverItsDescendantsDo) {
    QueueLoop loop;
    PosixProcesses processes(loop);
    ScriptFolder scripts;
    struct Case {
        const char* name;
        std::string body;
        double limit;
        int status;
        std::string output;
    };
    const std::vector<Case> cases{
        // The grandchild inherits the output pipe and keeps it open long after its parent ended.
        {"a descendant holds the output", "echo done; sleep 30 & exit 4", 3, 4, "done\n"},
        {"an infinite limit", "sleep 0.2; echo late", std::numeric_limits<double>::infinity(), 0, "late\n"},
        {"a limit beyond the clock", "sleep 0.2; echo later", 1e300, 0, "later\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessOptions options;
        options.captureOutput = true;
        options.timeLimitSeconds = c.limit;
        Seen seen;
        auto child = processes.run(scripts.write("child", c.body), {}, options,
                                   [&](const ProcessResult& r) { seen.result = r; });
        ASSERT_TRUE(child->waitFor(20));
        loop.drain(1);
        ASSERT_TRUE(seen.result);
        EXPECT_EQ(seen.result->kind, ProcessResult::Kind::exited);
        EXPECT_EQ(seen.result->exitStatus, c.status);
        EXPECT_EQ(seen.result->output, c.output);
    }
}

// Whether a process of that id runs (a zombie has ended).
bool runs(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

// At the program's end every child still running ends with what it started, from any thread, and a
// child started after that ends as it starts; children that ended are left alone.
TEST(PosixProcesses, AtTheEndEveryChildStillRunningEndsWithItsGroup) {
    QueueLoop loop;
    PosixProcesses processes(loop);
    ScriptFolder scripts;
    const fs::path pids = fs::temp_directory_path() / ("qc-processes-pids-" + std::to_string(::getpid()));
    // Writes its own id and that of a grandchild, then waits for it, as a Shortcut that hangs.
    const std::string hang = scripts.write("hang", "sleep 300 & echo $$ $! >> '" + pids.string() + "'; wait");
    const auto started = [&](std::size_t count) {
        for (int i = 0; i < 2000; ++i) {
            std::ifstream in(pids);
            std::size_t lines = 0;
            for (std::string line; std::getline(in, line);)
                ++lines;
            if (lines >= count) return true;
            ::usleep(5000);
        }
        return false;
    };
    Seen quick, first;
    auto ended = processes.run(scripts.write("quick", "exit 0"), {}, {},
                               [&](const ProcessResult& r) { quick.result = r; });
    ASSERT_TRUE(ended->waitFor(20));
    auto child = processes.run(hang, {}, {}, [&](const ProcessResult& r) { first.result = r; });
    ASSERT_TRUE(started(1));
    std::thread([end = processes.ender()] { end(); }).join();
    EXPECT_TRUE(child->waitFor(20));
    auto later = processes.run(hang, {}, {}, nullptr);
    EXPECT_TRUE(later->waitFor(20)) << "a child started after the end ends too";
    loop.drain(2);
    ASSERT_TRUE(quick.result && first.result);
    EXPECT_TRUE(quick.result->succeeded());
    EXPECT_EQ(first.result->kind, ProcessResult::Kind::killed);

    std::ifstream in(pids);
    for (pid_t shell = 0, grandchild = 0; in >> shell >> grandchild;) {
        // The grandchild's new parent reaps it in its own time.
        for (int i = 0; i < 2000 && runs(grandchild); ++i)
            ::usleep(5000);
        EXPECT_FALSE(runs(shell));
        EXPECT_FALSE(runs(grandchild)) << "what the child started ends with it";
    }
    fs::remove(pids);
}

TEST(PosixProcesses, TheMainThreadWaitsWithALimitAndLaterResultsStopWithTheOwner) {
    auto loop = std::make_unique<QueueLoop>();
    ScriptFolder scripts;
    const std::string slow = scripts.write("slow", "sleep 0.3");
    std::shared_ptr<RunningProcess> child;
    {
        PosixProcesses processes(*loop);
        child = processes.run(slow, {}, {},
                              [](const ProcessResult&) { ADD_FAILURE() << "posted after its owner went"; });
        EXPECT_FALSE(child->waitFor(0.05));
    }
    EXPECT_TRUE(child->waitFor(20));
    EXPECT_TRUE(child->result()->succeeded());
    std::lock_guard lock(loop->mutex);
    EXPECT_TRUE(loop->posted.empty());
}

} // namespace
} // namespace qc

namespace qc {
namespace {

TEST(PosixProcesses, AProgramWithAStandInIsFoundAndRunThere) {
    QueueLoop loop;
    ScriptFolder scripts;
    const std::string standIn = scripts.write("stand-in", "printf '%s|' \"$@\"");
    PosixProcesses processes(loop, {{"/no/such/tool", standIn}, {"/no/such/other", "/no/such/program"}});
    EXPECT_TRUE(processes.isExecutable("/no/such/tool"));
    EXPECT_FALSE(processes.isExecutable("/no/such/other")) << "a stand-in that is missing is missing";
    Seen seen;
    ProcessOptions capture;
    capture.captureOutput = true;
    processes.run("/no/such/tool", {"run", "Quietcurtain DND On"}, capture,
                  [&](const ProcessResult& r) { seen.result = r; });
    loop.drain(1);
    ASSERT_TRUE(seen.result);
    EXPECT_TRUE(seen.result->succeeded());
    EXPECT_EQ(seen.result->output, "run|Quietcurtain DND On|");
}

} // namespace
} // namespace qc
