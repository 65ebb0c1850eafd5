#include "DefaultsFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <nlohmann/json.hpp>
#include <random>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qc {
namespace {

constexpr int kWrites = 1000;

// fsync is free on a memory file system, so a thousand writes take a fraction of a second there; what a
// kill leaves behind depends on the order of the steps, not on the disk.
fs::path fastRoot() {
    std::error_code ignored;
    if (fs::is_directory("/dev/shm", ignored) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
    return fs::temp_directory_path();
}

// A copy of this test program writing to the store: after each write has reached the disk it sends one
// byte on a pipe, so the test knows which writes a kill must not undo.
class Writer {
public:
    Writer(const std::string& path, const std::string& key) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            run(path, key, fds[1]);
        }
        ::close(fds[1]);
        progress_ = fds[0];
    }
    ~Writer() {
        if (progress_ >= 0) ::close(progress_);
        if (pid_ > 0) kill();
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Waits until `writes` writes are on disk (or the child has ended) and says how many are.
    int awaitWrites(int writes) {
        while (confirmed_ < writes) {
            char buffer[256];
            auto wanted = static_cast<std::size_t>(std::min<int>(writes - confirmed_, sizeof buffer));
            ssize_t n = ::read(progress_, buffer, wanted);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            confirmed_ += static_cast<int>(n);
        }
        return confirmed_;
    }
    // Kills the child. `spin` delays the kill by that many yields of the processor, so that kills land
    // anywhere in the write under way and not only where it begins.
    void kill(unsigned spin = 0) {
        for (unsigned i = 0; i < spin; ++i)
            ::sched_yield();
        ::kill(pid_, SIGKILL);
        wait();
    }
    // The child's wait status.
    int wait() {
        if (pid_ > 0) {
            ::waitpid(pid_, &status_, 0);
            pid_ = -1;
        }
        return status_;
    }
    bool running() {
        if (pid_ > 0 && ::waitpid(pid_, &status_, WNOHANG) == pid_) pid_ = -1;
        return pid_ > 0;
    }

private:
    [[noreturn]] static void run(const std::string& path, const std::string& key, int progress) {
        {
            FileDefaults store(path, quiet());
            for (std::int64_t i = 1; i <= kWrites; ++i) {
                store.set(key, i);
                store.set("shared", std::string(static_cast<std::size_t>(i % 97), 'x'));
                if (!store.flush(kFlushWait)) ::_exit(2);
                char step = 1;
                if (::write(progress, &step, 1) != 1) ::_exit(3);
            }
        }
        ::_exit(0);
    }

    pid_t pid_ = -1;
    int progress_ = -1;
    int confirmed_ = 0;
    int status_ = -1;
};

// The file parses, and every key holds at least the count its writer knew to be on disk.
void expectIntact(const std::string& path, const std::vector<std::pair<std::string, int>>& confirmed) {
    auto doc = nlohmann::json::parse(readText(path), nullptr, false);
    ASSERT_TRUE(doc.is_object()) << readText(path);
    for (const auto& [key, count] : confirmed) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(doc.contains(key) && doc[key].is_number_integer());
        EXPECT_GE(doc[key].get<int>(), count);
        EXPECT_LE(doc[key].get<int>(), kWrites);
    }
    EXPECT_TRUE(doc["shared"].is_string());
}

// Writers are killed at random moments of a thousand writes: one alone, then two at once on one file.
// Each time the file parses, and holds every write that had reached the disk, of either writer.
TEST(FileDefaultsProcesses, AKillAtAnyMomentLeavesAFileThatParsesAndLosesNoWrittenKey) {
    TempFolder folder(fastRoot());
    const std::string path = (folder.path() / "defaults.json").string();
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> moment(1, kWrites);
    std::uniform_int_distribution<unsigned> spin(0, 1000); // about one write's time
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("alone, round " + std::to_string(round));
        Writer writer(path, "alone");
        int written = writer.awaitWrites(moment(random));
        writer.kill(spin(random));
        expectIntact(path, {{"alone", written}});
    }
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("two at once, round " + std::to_string(round));
        Writer first(path, "first");
        Writer second(path, "second");
        int firstWritten = first.awaitWrites(moment(random));
        int secondWritten = second.awaitWrites(moment(random));
        first.kill(spin(random));
        second.kill(spin(random));
        expectIntact(path, {{"first", firstWritten}, {"second", secondWritten}, {"alone", 1}});
    }

    // The temporary files of killed writers are cleared by the next write.
    FileDefaults store(path, quiet());
    store.set("after", true);
    ASSERT_TRUE(store.flush(kFlushWait));
    EXPECT_EQ(entries(folder.path()), (std::vector<std::string>{"defaults.json", "defaults.json.lock"}));
}

TEST(FileDefaultsProcesses, TwoWritersThatFinishKeepEveryWrite) {
    TempFolder folder(fastRoot());
    const std::string path = (folder.path() / "defaults.json").string();
    Writer first(path, "first");
    Writer second(path, "second");
    // Whenever a reader looks, the file is whole: the old content or the new, never a part.
    int looks = 0;
    while (first.running() || second.running()) {
        std::ifstream in(path, std::ios::binary);
        if (!in) continue; // not written yet
        std::stringstream buffer;
        buffer << in.rdbuf();
        const std::string text = buffer.str();
        ASSERT_TRUE(nlohmann::json::parse(text, nullptr, false).is_object())
            << "look " << looks << ": " << text;
        ++looks;
    }
    EXPECT_GT(looks, 0);
    EXPECT_EQ(first.awaitWrites(kWrites), kWrites);
    EXPECT_EQ(second.awaitWrites(kWrites), kWrites);
    EXPECT_EQ(first.wait(), 0) << "ended on its own";
    EXPECT_EQ(second.wait(), 0);
    FileDefaults store(path);
    EXPECT_EQ(store.intValue("first"), kWrites);
    EXPECT_EQ(store.intValue("second"), kWrites);
}

} // namespace
} // namespace qc
