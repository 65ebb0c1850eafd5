#include "adapters/posix/PosixProcesses.h"
#include "support/QueueLoop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sys/stat.h>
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
