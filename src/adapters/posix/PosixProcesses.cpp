#include "adapters/posix/PosixProcesses.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace qc {

// What the watcher threads post through: the main loop while the owner lives, nothing after.
struct PosixProcesses::Poster {
    std::mutex mutex;
    RunLoop* loop = nullptr;
    void post(std::function<void()> fn) {
        std::lock_guard lock(mutex);
        if (loop) loop->post(std::move(fn));
    }
};

// The children not reaped yet. A child leaves the set and is reaped under the mutex, so an id in the set
// is always still that child's and its group's (an unreaped child keeps its id): a signal sent to it
// never reaches another process that got the id later.
struct PosixProcesses::Family {
    std::mutex mutex;
    std::set<pid_t> running;
    bool ending = false;

    void add(pid_t pid) {
        std::lock_guard lock(mutex);
        running.insert(pid);
        if (ending) killGroup(pid);
    }
    // Kills the child's group: a Shortcut may have started children of its own.
    void kill(pid_t pid) {
        std::lock_guard lock(mutex);
        killGroup(pid);
    }
    // Reaps a child that has ended (or was just killed); its wait status.
    int reap(pid_t pid) {
        std::lock_guard lock(mutex);
        running.erase(pid);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return status;
    }
    void endAll() {
        std::lock_guard lock(mutex);
        ending = true;
        for (pid_t pid : running)
            killGroup(pid);
    }

private:
    static void killGroup(pid_t pid) {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL); // in case the group could not be made
    }
};

namespace {

class Child final : public RunningProcess {
public:
    bool ended() const override {
        std::lock_guard lock(mutex_);
        return result_.has_value();
    }
    std::optional<ProcessResult> result() const override {
        std::lock_guard lock(mutex_);
        return result_;
    }
    bool waitFor(double seconds) override {
        std::unique_lock lock(mutex_);
        auto limit = std::chrono::duration<double>(seconds > 0 ? seconds : 0);
        return changed_.wait_for(lock, limit, [this] { return result_.has_value(); });
    }
    void finish(ProcessResult result) {
        {
            std::lock_guard lock(mutex_);
            result_ = std::move(result);
        }
        changed_.notify_all();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<ProcessResult> result_;
};

struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    Fd(Fd&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
    Fd& operator=(Fd&& o) noexcept {
        reset();
        fd = std::exchange(o.fd, -1);
        return *this;
    }
    ~Fd() { reset(); }
    void reset() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

struct SpawnActions {
    posix_spawn_file_actions_t actions;
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};
struct SpawnAttributes {
    posix_spawnattr_t attributes;
    SpawnAttributes() { posix_spawnattr_init(&attributes); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
};

ProcessResult failedToStart(const std::string& why) {
    ProcessResult r;
    r.kind = ProcessResult::Kind::failedToStart;
    r.exitStatus = -1;
    r.error = why;
    return r;
}

// Past this a time limit is no limit: the deadline could not be represented on the clock.
constexpr double kLongestLimitSeconds = 100.0 * 365 * 24 * 3600;

// Appends what the pipe holds now without waiting for more, up to the output bound. A descendant may
// keep the pipe open after the child ended, so its end of file is not waited for.
void drainReady(int fd, const ProcessOptions& options, std::string& output) {
    char buffer[4096];
    // Bounded: a descendant writing without pause must not keep the watcher here.
    for (std::size_t taken = 0; taken < (std::size_t{1} << 20);) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return;
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        taken += static_cast<std::size_t>(n);
        std::size_t room =
            options.maxOutputBytes > output.size() ? options.maxOutputBytes - output.size() : 0;
        output.append(buffer, std::min<std::size_t>(room, static_cast<std::size_t>(n)));
    }
}

// Whether pid has ended, without reaping it (its id stays its own until Family::reap).
bool hasEnded(pid_t pid) {
    siginfo_t info{};
    for (;;) {
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0)
            return info.si_pid == pid;
        // Reaped by someone else already: there is nothing left to wait for.
        if (errno != EINTR) return true;
    }
}

// Waits for pid, reading its output from fd when there is one, until it ends or the deadline passes.
// The child is waited for, not its output: once it has ended the result is its own.
ProcessResult watch(pid_t pid, Fd output, const ProcessOptions& options, PosixProcesses::Family& family) {
    using Clock = std::chrono::steady_clock;
    const double limit = options.timeLimitSeconds;
    // An infinite limit, or one too long to count, is none.
    const bool limited = limit > 0 && limit < kLongestLimitSeconds;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(limited ? limit : 0));
    ProcessResult result;
    bool outputOpen = output.fd >= 0;
    char buffer[4096];
    while (!hasEnded(pid)) {
        if (limited && Clock::now() >= deadline) {
            family.kill(pid);
            family.reap(pid);
            result.kind = ProcessResult::Kind::timedOut;
            result.exitStatus = -1;
            return result;
        }
        if (outputOpen) {
            pollfd p{output.fd, POLLIN, 0};
            int ready = ::poll(&p, 1, 10);
            if (ready > 0) {
                ssize_t n = ::read(output.fd, buffer, sizeof buffer);
                if (n > 0) {
                    std::size_t room = options.maxOutputBytes > result.output.size()
                                           ? options.maxOutputBytes - result.output.size()
                                           : 0;
                    result.output.append(buffer, std::min<std::size_t>(room, static_cast<std::size_t>(n)));
                } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                    outputOpen = false;
                    output.reset();
                }
            }
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    const int status = family.reap(pid);
    // What the child wrote before it ended is in the pipe already.
    if (outputOpen) drainReady(output.fd, options, result.output);
    if (WIFEXITED(status)) {
        result.kind = ProcessResult::Kind::exited;
        result.exitStatus = WEXITSTATUS(status);
    } else {
        result.kind = ProcessResult::Kind::killed;
        result.exitStatus = -1;
    }
    return result;
}

} // namespace

PosixProcesses::PosixProcesses(RunLoop& mainLoop, StandIns standIns, std::optional<double> quitWaitLimit)
    : poster_(std::make_shared<Poster>()), family_(std::make_shared<Family>()),
      standIns_(std::move(standIns)), quitWaitLimit_(quitWaitLimit) {
    poster_->loop = &mainLoop;
}

PosixProcesses::~PosixProcesses() {
    std::lock_guard lock(poster_->mutex);
    poster_->loop = nullptr;
}

void PosixProcesses::endAll() {
    family_->endAll();
}

std::function<void()> PosixProcesses::ender() const {
    return [family = family_] { family->endAll(); };
}

const std::string& PosixProcesses::served(const std::string& path) const {
    const auto standIn = standIns_.find(path);
    return standIn == standIns_.end() ? path : standIn->second;
}

bool PosixProcesses::isExecutable(const std::string& asked) const {
    const std::string& path = served(asked);
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::shared_ptr<RunningProcess> PosixProcesses::run(const std::string& asked,
                                                    const std::vector<std::string>& arguments,
                                                    const ProcessOptions& options,
                                                    std::function<void(const ProcessResult&)> done) {
    const std::string& executable = served(asked);
    auto child = std::make_shared<Child>();
    auto report = [poster = poster_, child, done](ProcessResult result) {
        child->finish(result);
        if (done) poster->post([done, result] { done(result); });
    };

    Fd readEnd, writeEnd;
    if (options.captureOutput) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            report(failedToStart(std::strerror(errno)));
            return child;
        }
        readEnd = Fd(fds[0]);
        writeEnd = Fd(fds[1]);
    }
    SpawnActions actions;
    posix_spawn_file_actions_addopen(&actions.actions, 0, "/dev/null", O_RDONLY, 0);
    if (options.captureOutput) {
        posix_spawn_file_actions_adddup2(&actions.actions, writeEnd.fd, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions.actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions.actions, 2, "/dev/null", O_WRONLY, 0);
    SpawnAttributes attributes;
    // A group of its own, so that a time limit ends whatever the child started too.
    posix_spawnattr_setflags(&attributes.attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes.attributes, 0);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, executable.c_str(), &actions.actions, &attributes.attributes, argv.data(),
                           environ);
    writeEnd.reset();
    if (rc != 0) {
        report(failedToStart(std::strerror(rc)));
        return child;
    }
    family_->add(pid);
    std::thread([pid, output = std::move(readEnd), options, report, family = family_]() mutable {
        report(watch(pid, std::move(output), options, *family));
    }).detach();
    return child;
}

} // namespace qc
