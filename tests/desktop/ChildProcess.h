#pragma once

// Child processes for tests against real programs: started with posix_spawn (no shell) and an
// environment of the test's own, their output read through a pipe, waited for with a time limit.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace qc::test {

class ChildProcess {
public:
    // Starts program with args and exactly env ("NAME=value"); its standard output and error come
    // through a pipe when captureOutput, else go to /dev/null. extraFd, when not -1, stays open in the
    // child under the same number.
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& env, bool captureOutput = true, int extraFd = -1);
    // Ends a child still running (SIGKILL) and reaps it.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    int pid() const { return pid_; }
    // Reads output until a line starting with prefix arrives (returned whole) or the time is up.
    std::optional<std::string> waitForLine(const std::string& prefix, std::chrono::milliseconds timeout);
    // Everything read so far.
    const std::string& output() const { return output_; }
    // The exit status once it ended by itself within the time; none when it is still running (or was
    // ended by a signal: then -signal).
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    void signal(int number);

private:
    bool readSome(std::chrono::milliseconds timeout);

    int pid_ = -1;
    int pidfd_ = -1;
    int out_ = -1;
    std::optional<int> status_;
    std::string output_;
    std::size_t scanned_ = 0;
};

// Runs a program to its end with a time limit; its exit status, or none when it had to be killed.
std::optional<int> runToEnd(const std::string& program, const std::vector<std::string>& args,
                            const std::vector<std::string>& env, std::chrono::milliseconds timeout,
                            std::string* output = nullptr);

// The full path of a program found on PATH; empty when there is none.
std::string onPath(const std::string& name);

// The resident memory of a running process in megabytes (VmRSS); 0 when it cannot be read.
double residentMegabytes(int pid);

} // namespace qc::test
