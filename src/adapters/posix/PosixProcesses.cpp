#include "adapters/posix/PosixProcesses.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

// The children not reaped yet. A child leaves the set before it is reaped, both under the watcher's
// control, so an id in the set is always still that child's and its group's (an unreaped child keeps its
// id): a signal sent to it never reaches another process that got the id later. Nothing waits while it
// holds the mutex, so endAll() at the program's end never waits behind a child that will not die (one
// in uninterruptible sleep).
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
        if (running.count(pid)) killGroup(pid);
    }
    // Takes a child that has ended out of the family, before it is reaped.
    void forget(pid_t pid) {
        std::lock_guard lock(mutex);
        running.erase(pid);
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

// Whether pid has ended, without reaping it (its id stays its own until it is reaped).
bool hasEnded(pid_t pid) {
    siginfo_t info{};
    for (;;) {
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0)
            return info.si_pid == pid;
        // Reaped by someone else already: there is nothing left to wait for.
        if (errno != EINTR) return true;
    }
}

// A descriptor that becomes readable when the process pid ends (-1 where the system has none). The
// system call, as this C library declares its wrapper without C linkage.
int openProcess(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// The wait status of a child that has ended: the wait returns at once.
int reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

ProcessResult endedWith(int status) {
    ProcessResult result;
    if (WIFEXITED(status)) {
        result.kind = ProcessResult::Kind::exited;
        result.exitStatus = WEXITSTATUS(status);
    } else {
        result.kind = ProcessResult::Kind::killed;
        result.exitStatus = -1;
    }
    return result;
}

// Milliseconds from now to deadline for poll(), at least 0.
int millisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, INT_MAX));
}

// Waits for pid, reading its output from fd when there is one, until it ends or the deadline passes.
// The child's end is read from its process descriptor (ended), so the watcher sleeps until something
// happens; only where the system gives none does it look every 10 ms. The child is waited for, not its
// output: once it has ended the result is its own. Past the deadline its group is killed and its end
// still awaited, so that it is reaped.
ProcessResult watch(pid_t pid, Fd ended, Fd output, const ProcessOptions& options,
                    PosixProcesses::Family& family) {
    using Clock = std::chrono::steady_clock;
    const double limit = options.timeLimitSeconds;
    // An infinite limit, or one too long to count, is none.
    bool limited = limit > 0 && limit < kLongestLimitSeconds;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(limited ? limit : 0));
    bool timedOut = false;
    std::string taken;
    bool outputOpen = output.fd >= 0;
    char buffer[4096];
    for (;;) {
        if (ended.fd < 0 && hasEnded(pid)) break;
        pollfd watched[2]{};
        nfds_t count = 0;
        if (ended.fd >= 0) watched[count++] = {ended.fd, POLLIN, 0};
        const nfds_t outputAt = count;
        if (outputOpen) watched[count++] = {output.fd, POLLIN, 0};
        int timeout = ended.fd >= 0 ? -1 : 10;
        if (limited)
            timeout =
                timeout < 0 ? millisecondsUntil(deadline) : std::min(timeout, millisecondsUntil(deadline));
        const int ready = ::poll(watched, count, timeout);
        if (ready < 0 && errno != EINTR) {
            // Nothing to sleep on: look again in a moment rather than spin.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (ended.fd >= 0 && watched[0].revents) break;
        if (outputOpen && watched[outputAt].revents) {
            const ssize_t n = ::read(output.fd, buffer, sizeof buffer);
            if (n > 0) {
                std::size_t room =
                    options.maxOutputBytes > taken.size() ? options.maxOutputBytes - taken.size() : 0;
                taken.append(buffer, std::min<std::size_t>(room, static_cast<std::size_t>(n)));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                outputOpen = false;
                output.reset();
            }
        }
        if (limited && Clock::now() >= deadline) {
            if (ended.fd < 0 ? hasEnded(pid) : ::poll(watched, 1, 0) > 0) break;
            family.kill(pid);
            timedOut = true;
            limited = false;
        }
    }
    family.forget(pid);
    const int status = reap(pid);
    if (timedOut) {
        ProcessResult result;
        result.kind = ProcessResult::Kind::timedOut;
        result.exitStatus = -1;
        return result;
    }
    // What the child wrote before it ended is in the pipe already.
    if (outputOpen) drainReady(output.fd, options, taken);
    ProcessResult result = endedWith(status);
    result.output = std::move(taken);
    return result;
}

// What the watch of a program handed off sends back: how it ended, or why it did not start.
struct HandOffReport {
    int started = 0; // 0: value is the errno of the failed start; 1: value is its wait status
    int value = 0;
};

// What follows runs in the processes between fork and exec, so it calls only what is safe there.
void tell(int fd, int started, int value) {
    const HandOffReport report{started, value};
    [[maybe_unused]] const ssize_t written = ::write(fd, &report, sizeof report);
}

// Makes the new process the start of a session of its own, with the null device for standard input
// and output, no other descriptor of this program's but the report's (on 3, closed at the exec), and
// every signal as a new program would find it.
void leaveTheProgram(int reportFd) {
    ::setsid();
    if (reportFd != 3) ::dup2(reportFd, 3);
    ::fcntl(3, F_SETFD, FD_CLOEXEC);
    if (::close_range(4, ~0U, 0) != 0) {
        for (int fd = 4; fd < 65536; ++fd)
            ::close(fd);
    }
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd) {
        if (null >= 0 && null != fd) ::dup2(null, fd);
    }
    if (null > 2) ::close(null);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &standard, nullptr);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The first process of a hand-off: it leaves the program's session and ends at once, so that the
// program reaps it and what it starts is nobody's child of the program's. Its child starts the program
// handed off and waits for it for watchSeconds at most (an alarm ends it then), to report how it ended;
// the program handed off then lives on, reparented, whatever becomes of the one who started it.
[[noreturn]] void handOffFrom(const char* path, char* const argv[], char* const envp[], int reportFd,
                              unsigned watchSeconds) {
    leaveTheProgram(reportFd);
    const pid_t watcher = ::_Fork();
    if (watcher != 0) {
        if (watcher < 0) tell(3, 0, errno);
        ::_exit(0);
    }
    const pid_t handed = ::_Fork();
    if (handed < 0) {
        tell(3, 0, errno);
        ::_exit(0);
    }
    if (handed == 0) {
        ::execve(path, argv, envp);
        tell(3, 0, errno);
        ::_exit(127);
    }
    if (watchSeconds == 0) ::_exit(0);
    ::alarm(watchSeconds);
    int status = 0;
    while (::waitpid(handed, &status, 0) < 0) {
        if (errno != EINTR) ::_exit(0);
    }
    tell(3, 1, status);
    ::_exit(0);
}

// Starts executable handed off (see ProcessOptions::handOff) and reports its end through report when
// that comes within the limit, from a thread that lives no longer than that.
void handOff(const std::string& executable, std::vector<char*>& argv, const ProcessOptions& options,
             std::function<void(ProcessResult)> report) {
    const double limit = options.timeLimitSeconds;
    // An alarm counts whole seconds; a day is longer than anyone waits for an opener's answer.
    const double watchSeconds = limit > 0 ? std::min(limit, 86400.0) : 0;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        report(failedToStart(std::strerror(errno)));
        return;
    }
    Fd readEnd(fds[0]), writeEnd(fds[1]);
    const pid_t first = ::_Fork();
    if (first < 0) {
        report(failedToStart(std::strerror(errno)));
        return;
    }
    if (first == 0)
        handOffFrom(executable.c_str(), argv.data(), environ, writeEnd.fd,
                    static_cast<unsigned>(std::ceil(watchSeconds)));
    writeEnd.reset();
    std::thread([first, readEnd = std::move(readEnd), watchSeconds, report] {
        reap(first);
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double>(watchSeconds));
        HandOffReport got;
        std::size_t have = 0;
        while (have < sizeof got) {
            pollfd p{readEnd.fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, millisecondsUntil(deadline));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return; // the watch is over: it goes on unwatched
            const ssize_t n = ::read(readEnd.fd, reinterpret_cast<char*>(&got) + have, sizeof got - have);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            have += static_cast<std::size_t>(n);
        }
        report(got.started ? endedWith(got.value) : failedToStart(std::strerror(got.value)));
    }).detach();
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

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (options.handOff) {
        handOff(executable, argv, options, report);
        return child;
    }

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

    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, executable.c_str(), &actions.actions, &attributes.attributes, argv.data(),
                           environ);
    writeEnd.reset();
    if (rc != 0) {
        report(failedToStart(std::strerror(rc)));
        return child;
    }
    // The child is not reaped yet, so the id is still its own.
    Fd ended(openProcess(pid));
    family_->add(pid);
    std::thread([pid, ended = std::move(ended), output = std::move(readEnd), options, report,
                 family = family_]() mutable {
        report(watch(pid, std::move(ended), std::move(output), options, *family));
    }).detach();
    return child;
}

} // namespace qc
