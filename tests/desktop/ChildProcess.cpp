/*
 * Starts a program with posix_spawn, gathers its output through a pipe and learns how it ended,
 * beside helpers that search PATH and read a process's memory use. Bytes go from the pipe through
 * readSome into output_, and waitForLine works through them with scanned_ as its mark. waitForExit
 * drains the same pipe while it waits, so lines that arrive then can still be found by a later
 * waitForLine. Once status_ is set the process has been reaped, and no signal is sent to its
 * number again.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qc::test {

namespace {

// The result points into the strings themselves, so the vector must outlive it unchanged. The
// closing null marks the end of the list for posix_spawn.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// A deadline that has passed gives 0, since poll takes a negative time as no limit at all.
// Fractions are cut off: 0.9 ms left also gives 0.
int remaining(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

// When the pipe or the spawn fails, pid_ stays -1 and started() is false.
ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& env, bool captureOutput, int extraFd) {
    int pipeFds[2] = {-1, -1};
    if (captureOutput && ::pipe2(pipeFds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (captureOutput) {
        // Both ends of the pipe are close-on-exec but the copies made by dup2 are not, so the
        // program keeps the pipe just as its 1 and 2.
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (extraFd >= 0) {
        // A dup2 onto itself would leave close-on-exec set: go through a spare number.
        posix_spawn_file_actions_adddup2(&actions, extraFd, 100);
        posix_spawn_file_actions_adddup2(&actions, 100, extraFd);
        posix_spawn_file_actions_addclose(&actions, 100);
    }
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> envp = env;
    auto argvp = pointers(argv);
    auto envpp = pointers(envp);
    pid_t pid = -1;
    // The program is taken as a path, with no search of PATH: a bare name has to go through onPath
    // first.
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argvp.data(), envpp.data());
    posix_spawn_file_actions_destroy(&actions);
    // While this process held a write end too, reading would not come to an end after the child
    // closed its own.
    if (captureOutput) ::close(pipeFds[1]);
    if (rc != 0) {
        if (captureOutput) ::close(pipeFds[0]);
        return;
    }
    pid_ = pid;
    out_ = captureOutput ? pipeFds[0] : -1;
    // This descriptor turns readable when the child ends, so waitForExit can poll for the end and
    // for output together. Should the call fail it is -1, an entry poll ignores.
    pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
}

ChildProcess::~ChildProcess() {
    // Until it is reaped, even an ended child keeps its number, so the kill cannot hit another
    // process.
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        int st = 0;
        ::waitpid(pid_, &st, 0);
    }
    if (out_ >= 0) ::close(out_);
    if (pidfd_ >= 0) ::close(pidfd_);
}

// Does one read of at most 4096 bytes. False means either that nothing came in time or that the
// output ended; in the second case out_ is -1 afterwards, which is how waitForLine tells them
// apart.
bool ChildProcess::readSome(std::chrono::milliseconds timeout) {
    if (out_ < 0) return false;
    pollfd p{out_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(out_, buffer, sizeof buffer);
    if (n <= 0) {
        ::close(out_);
        out_ = -1;
        return false;
    }
    output_.append(buffer, static_cast<std::size_t>(n));
    return true;
}

std::optional<std::string> ChildProcess::waitForLine(const std::string& prefix,
                                                     std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Lines passed over are not looked at again. With "a\nfoo b\nfo" and the prefix "foo", "a"
        // is skipped, "foo b" is returned and scanned_ is 8, so the unfinished "fo" waits for its
        // newline.
        while (scanned_ < output_.size()) {
            const auto end = output_.find('\n', scanned_);
            if (end == std::string::npos) break;
            std::string line = output_.substr(scanned_, end - scanned_);
            scanned_ = end + 1;
            if (line.rfind(prefix, 0) == 0) return line;
        }
        if (remaining(deadline) == 0 || !readSome(std::chrono::milliseconds(remaining(deadline)))) {
            if (out_ < 0 || remaining(deadline) == 0) return std::nullopt;
        }
    }
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
    // A reaped child cannot be waited for twice, so later calls get the kept status.
    if (status_) return status_;
    if (pid_ <= 0) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int st = 0;
        const pid_t done = ::waitpid(pid_, &st, WNOHANG);
        if (done == pid_) {
            // An exit with 3 gives 3; an end by SIGKILL gives -9.
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
            // What it wrote last is still in the pipe.
            while (readSome(std::chrono::milliseconds(0))) {
            }
            return status_;
        }
        const int left = remaining(deadline);
        if (left == 0) return std::nullopt;
        // Output is drained meanwhile, so a child never blocks on a full pipe.
        pollfd fds[2] = {{pidfd_, POLLIN, 0}, {out_, POLLIN, 0}};
        // Once the output has ended, its entry is left out and the wait is for the process alone.
        const int count = out_ >= 0 ? 2 : 1;
        if (::poll(fds, static_cast<nfds_t>(count), left) > 0 && count == 2 &&
            (fds[1].revents & (POLLIN | POLLHUP)))
            readSome(std::chrono::milliseconds(0));
    }
}

void ChildProcess::signal(int number) {
    if (pid_ > 0 && !status_) ::kill(pid_, number);
}

std::optional<int> runToEnd(const std::string& program, const std::vector<std::string>& args,
                            const std::vector<std::string>& env, std::chrono::milliseconds timeout,
                            std::string* output) {
    ChildProcess child(program, args, env, true);
    if (!child.started()) return std::nullopt;
    auto status = child.waitForExit(timeout);
    // Copied before child goes out of scope, whose destructor kills a program that overran its
    // time.
    if (output) *output = child.output();
    return status;
}

std::string onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // The comparison includes the size itself so that an empty last entry counts: "/bin:" is tried
    // as "/bin", then as ".".
    while (start <= dirs.size()) {
        const auto end = dirs.find(':', start);
        const std::string dir =
            dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return {};
}

double residentMegabytes(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // The number follows the six characters of the label and is in kB: 51200 gives 50.
        if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return 0;
}

} // namespace qc::test
