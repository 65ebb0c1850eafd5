#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qc {

// How a child process ended.
struct ProcessResult {
    enum class Kind {
        exited,        // it ran and ended by itself: see exitStatus
        failedToStart, // it could not be started: see error
        timedOut,      // it ran past its time limit and was killed
        killed,        // it ended by a signal it did not ask for
    };
    Kind kind = Kind::exited;
    int exitStatus = 0;
    std::string output; // its standard output, when asked for (bounded)
    std::string error;  // why it could not start, in words

    bool succeeded() const { return kind == Kind::exited && exitStatus == 0; }
};

struct ProcessOptions {
    bool captureOutput = false;           // else standard output goes to the null device
    double timeLimitSeconds = 0;          // 0 or infinite: none; else the child is killed when it runs longer
    std::size_t maxOutputBytes = 1 << 20; // output beyond this is read and dropped
    // A program of the user's own (a browser, a file manager) rather than work of this program: it is
    // handed off, so it lives on by itself and nothing of this program ever ends it, the quit included.
    // Its end is reported only when it comes within timeLimitSeconds (none: not waited for at all);
    // after that it is no longer watched and done never runs. Its output is not read.
    bool handOff = false;
};

// One child process. Whoever keeps the handle may wait for it from the main thread with a time limit.
class RunningProcess {
public:
    virtual ~RunningProcess() = default;
    // True once the child has ended (by itself, killed, or never started). Thread-safe.
    virtual bool ended() const = 0;
    // How it ended, once ended().
    virtual std::optional<ProcessResult> result() const = 0;
    // Blocks the calling thread until the child has ended or the time passed; true when it ended.
    virtual bool waitFor(double seconds) = 0;
};

// Starts other programs: an executable and its arguments, never through a shell.
class Processes {
public:
    virtual ~Processes() = default;
    virtual bool isExecutable(const std::string& path) const = 0;
    // Starts the child now; done(result) runs on the main loop once it has ended (a start that fails
    // also reports through done, on a later turn). Dropping the handle neither stops nor forgets it.
    virtual std::shared_ptr<RunningProcess> run(const std::string& executable,
                                                const std::vector<std::string>& arguments,
                                                const ProcessOptions& options,
                                                std::function<void(const ProcessResult&)> done) = 0;
    // How long the program's quit may wait in all for children it started, where this desktop ends a
    // quit sooner than the waits the program sets itself; none where those waits stand.
    virtual std::optional<double> quitWaitLimitSeconds() const { return std::nullopt; }
};

} // namespace qc
