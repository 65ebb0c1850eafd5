#pragma once

#include "platform/Processes.h"
#include "platform/RunLoop.h"

#include <memory>

namespace qc {

// Child processes through posix_spawn (no shell): standard input and error from and to the null
// device, standard output to a pipe when asked for. Each child has a watcher thread of its own that
// reads its output, enforces its time limit (the child's whole process group is killed) and posts the
// result to the main loop, whose post() must be safe from any thread.
class PosixProcesses final : public Processes {
public:
    explicit PosixProcesses(RunLoop& mainLoop);
    // Children still running are left running; their results are no longer posted.
    ~PosixProcesses() override;
    PosixProcesses(const PosixProcesses&) = delete;
    PosixProcesses& operator=(const PosixProcesses&) = delete;

    bool isExecutable(const std::string& path) const override;
    std::shared_ptr<RunningProcess> run(const std::string& executable, const std::vector<std::string>& arguments,
                                        const ProcessOptions& options,
                                        std::function<void(const ProcessResult&)> done) override;

    struct Poster;

private:
    std::shared_ptr<Poster> poster_;
};

} // namespace qc
