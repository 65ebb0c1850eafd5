#pragma once

#include "platform/Processes.h"
#include "platform/sim/SimRunLoop.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qc {

// Programs a test installs by path. Each run asks the program's script how it goes: its exit status,
// its output and how many virtual seconds it takes (none: it never ends by itself). The result arrives
// on the run loop when that time has passed, or at the time limit as a time-out; a program handed off
// that has not ended by its limit is never reported.
class SimProcesses final : public Processes {
public:
    struct Outcome {
        int exitStatus = 0;
        std::string output;
        std::optional<double> seconds = 0.0; // none: runs until killed
        bool failsToStart = false;           // posix_spawn itself fails
    };
    using Script = std::function<Outcome(const std::vector<std::string>& arguments)>;
    struct Invocation {
        std::string executable;
        std::vector<std::string> arguments;
    };

    explicit SimProcesses(SimRunLoop& runLoop) : runLoop_(runLoop) {}

    // Installs (or replaces) the program at path.
    void install(const std::string& path, Script script) { programs_[path] = std::move(script); }
    void uninstall(const std::string& path) { programs_.erase(path); }

    bool isExecutable(const std::string& path) const override { return programs_.count(path) > 0; }
    std::shared_ptr<RunningProcess> run(const std::string& executable,
                                        const std::vector<std::string>& arguments,
                                        const ProcessOptions& options,
                                        std::function<void(const ProcessResult&)> done) override;

    // The desktop the next run of the application finds: the programs installed, and the runs made so
    // far (what the desktop saw stays seen, as a quit's last run).
    void carryOver(const SimProcesses& before) {
        programs_ = before.programs_;
        runs_ = before.runs_;
    }

    // Every run started, in order.
    const std::vector<Invocation>& runs() const { return runs_; }
    // Runs that have not ended yet.
    std::size_t runningCount() const;

    std::optional<double> quitWaitLimitSeconds() const override { return quitWaitLimit; }
    // The desktop's bound on the quit's waits for children; none, as on the desktop the program was
    // written for.
    std::optional<double> quitWaitLimit;

private:
    class Child;
    SimRunLoop& runLoop_;
    std::map<std::string, Script> programs_;
    std::vector<Invocation> runs_;
    std::vector<std::weak_ptr<Child>> children_;
};

} // namespace qc
