#pragma once

// Another program that rewrites a file in place (an editor, a sync client, `cat >`): a child process
// that truncates the same file (its inode) and writes it in steps, each when the test says, so that a
// test can hold it in the middle for as long as it likes.

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace qc::test {

class InPlaceRewriter {
public:
    InPlaceRewriter(std::filesystem::path file, std::string text)
        : file_(std::move(file)), text_(std::move(text)) {}
    ~InPlaceRewriter() {
        if (commands_ >= 0) ::close(commands_);
        if (acks_ >= 0) ::close(acks_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    InPlaceRewriter(const InPlaceRewriter&) = delete;
    InPlaceRewriter& operator=(const InPlaceRewriter&) = delete;

    // Truncates the file and writes its first half; returns once that is written.
    void begin() {
        int commands[2], acks[2];
        ASSERT_EQ(::pipe2(commands, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(acks, O_CLOEXEC), 0);
        pid_ = ::fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) run(commands[0], acks[1]);
        ::close(commands[0]);
        ::close(acks[1]);
        commands_ = commands[1];
        acks_ = acks[0];
        ASSERT_EQ(ack(), 'b');
    }
    // The rest of the text, then the process ends. May be called from the store's own threads (while
    // it waits); the rest is written once.
    void finish() {
        std::lock_guard lock(mutex_);
        if (pid_ <= 0) return;
        command('f');
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the rewrite failed";
    }
    // One more character of the rest, without finishing: a writer that is slow but not stuck.
    void more() {
        std::lock_guard lock(mutex_);
        if (pid_ > 0) command('m');
    }
    std::string torn() const { return text_.substr(0, text_.size() / 2); }

private:
    void command(char c) {
        if (::write(commands_, &c, 1) != 1) ADD_FAILURE() << "the rewriter does not listen";
        if (ack() != c) ADD_FAILURE() << "the rewriter did not do '" << c << "'";
    }
    char ack() {
        char c = 0;
        while (::read(acks_, &c, 1) < 0 && errno == EINTR) {
        }
        return c;
    }

    // The child: only system calls from here on.
    [[noreturn]] void run(int commands, int acks) {
        const int fd = ::open(file_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0) ::_exit(2);
        std::size_t written = text_.size() / 2;
        auto say = [&](char c) {
            if (::write(acks, &c, 1) != 1) ::_exit(3);
        };
        if (::write(fd, text_.data(), written) != static_cast<ssize_t>(written)) ::_exit(4);
        say('b');
        for (;;) {
            char c = 0;
            if (::read(commands, &c, 1) != 1) ::_exit(5);
            if (c == 'm' && written + 1 < text_.size()) {
                if (::write(fd, text_.data() + written, 1) != 1) ::_exit(4);
                ++written;
            }
            if (c == 'f') {
                const std::size_t rest = text_.size() - written;
                if (::write(fd, text_.data() + written, rest) != static_cast<ssize_t>(rest)) ::_exit(4);
                ::close(fd);
                say('f');
                ::_exit(0);
            }
            say(c);
        }
    }

    std::filesystem::path file_;
    std::string text_;
    std::mutex mutex_;
    pid_t pid_ = -1;
    int commands_ = -1;
    int acks_ = -1;
};

} // namespace qc::test
