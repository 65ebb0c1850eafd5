#pragma once

#include "platform/Processes.h"
#include "platform/RunLoop.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace qc {

// Child processes through posix_spawn (no shell): standard input and error from and to the null
// device, standard output to a pipe when asked for. Each child runs in a process group of its own and
// has a watcher thread that sleeps on the child's process descriptor and its output, enforces its time
// limit (the child's whole process group is killed) and posts the result to the main loop, whose post()
// must be safe from any thread. At the program's end endAll() kills the group of every child still
// running.
//
// A program handed off (ProcessOptions::handOff: a browser, a file manager) is none of these: it starts
// in a session of its own from a process that ends at once, so it is never this program's child, and
// only a short-lived watcher of its own reports its end within the time limit.
//
// Stand-ins: a program another desktop has at a fixed path that this one serves with a program of its
// own (the Shortcuts tool by quietcurtain-shortcuts) is found and started at its stand-in's path.
class PosixProcesses final : public Processes {
public:
    using StandIns = std::map<std::string, std::string>; // path asked for -> program that serves it
    // quitWaitLimit: how long the program's quit may wait in all for its children (none: no bound).
    explicit PosixProcesses(RunLoop& mainLoop, StandIns standIns = {},
                            std::optional<double> quitWaitLimit = std::nullopt);
    // Children still running are left running (endAll() ends them); their results are no longer posted.
    ~PosixProcesses() override;
    PosixProcesses(const PosixProcesses&) = delete;
    PosixProcesses& operator=(const PosixProcesses&) = delete;

    bool isExecutable(const std::string& path) const override;
    std::shared_ptr<RunningProcess> run(const std::string& executable,
                                        const std::vector<std::string>& arguments,
                                        const ProcessOptions& options,
                                        std::function<void(const ProcessResult&)> done) override;

    // Kills the process group of every child still running (with whatever it started in that group),
    // and every child started from now on as it starts: the program is ending and leaves nothing of its
    // own work behind (programs handed off are the user's and live on). Safe from any thread; returns
    // without waiting for the children to be reaped, and never waits behind a watcher.
    void endAll();
    // endAll() as a function that keeps what it needs alive itself, for a thread that may outlive this.
    std::function<void()> ender() const;

    std::optional<double> quitWaitLimitSeconds() const override { return quitWaitLimit_; }

    struct Poster;
    struct Family;

private:
    const std::string& served(const std::string& path) const;

    std::shared_ptr<Poster> poster_;
    std::shared_ptr<Family> family_;
    StandIns standIns_;
    std::optional<double> quitWaitLimit_;
};

} // namespace qc
