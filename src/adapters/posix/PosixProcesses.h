#pragma once

#include "platform/Processes.h"
#include "platform/RunLoop.h"

#include <map>
#include <memory>
#include <string>

namespace qc {

// Child processes through posix_spawn (no shell): standard input and error from and to the null
// device, standard output to a pipe when asked for. Each child has a watcher thread of its own that
// reads its output, enforces its time limit (the child's whole process group is killed) and posts the
// result to the main loop, whose post() must be safe from any thread.
//
// Stand-ins: a program another desktop has at a fixed path that this one serves with a program of its
// own (the Shortcuts tool by quietcurtain-shortcuts) is found and started at its stand-in's path.
class PosixProcesses final : public Processes {
public:
    using StandIns = std::map<std::string, std::string>; // path asked for -> program that serves it
    explicit PosixProcesses(RunLoop& mainLoop, StandIns standIns = {});
    // Children still running are left running; their results are no longer posted.
    ~PosixProcesses() override;
    PosixProcesses(const PosixProcesses&) = delete;
    PosixProcesses& operator=(const PosixProcesses&) = delete;

    bool isExecutable(const std::string& path) const override;
    std::shared_ptr<RunningProcess> run(const std::string& executable,
                                        const std::vector<std::string>& arguments,
                                        const ProcessOptions& options,
                                        std::function<void(const ProcessResult&)> done) override;

    struct Poster;

private:
    const std::string& served(const std::string& path) const;

    std::shared_ptr<Poster> poster_;
    StandIns standIns_;
};

} // namespace qc
