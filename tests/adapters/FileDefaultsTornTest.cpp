// Editors and sync clients rewrite the settings file in place (truncate, then write), so for a moment it
// holds half a document. The store must never take that moment for the user's settings.
#include "DefaultsFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace qc {
namespace {

// A writer that rewrites the file in place, in two steps: the same file (its inode) is truncated and
// written up to the middle, and the rest follows when the test says.
class InPlaceWriter {
public:
    InPlaceWriter(fs::path file, std::string text) : file_(std::move(file)), text_(std::move(text)) {}
    ~InPlaceWriter() {
        if (fd_ >= 0) ::close(fd_);
    }
    InPlaceWriter(const InPlaceWriter&) = delete;
    InPlaceWriter& operator=(const InPlaceWriter&) = delete;

    void begin() {
        fd_ = ::open(file_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        ASSERT_GE(fd_, 0);
        write(text_.substr(0, text_.size() / 2));
    }
    // May be called from the store's own threads (while it waits); the rest is written once.
    void finish() {
        std::lock_guard lock(mutex_);
        if (fd_ < 0) return;
        write(text_.substr(written_));
        ::close(fd_);
        fd_ = -1;
    }
    // One more character of the rest, without finishing: a writer that is slow but not stuck.
    void more() {
        std::lock_guard lock(mutex_);
        if (fd_ < 0 || written_ + 1 >= text_.size()) return;
        write(text_.substr(written_, 1));
    }
    std::string torn() const { return text_.substr(0, text_.size() / 2); }

private:
    void write(const std::string& piece) {
        ASSERT_EQ(::write(fd_, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
        written_ += piece.size();
    }

    fs::path file_;
    std::string text_;
    std::mutex mutex_;
    int fd_ = -1;
    std::size_t written_ = 0;
};

class FileDefaultsTornTest : public ::testing::Test {
protected:
    void SetUp() override { writeText(file, kWhole); }

    // The store's waits for a file that does not parse, spent as the test says.
    FileDefaultsOptions waitingOn(std::function<void()> duringWait) {
        FileDefaultsOptions options = messages.options();
        options.pause = [duringWait = std::move(duringWait)](std::chrono::milliseconds) { duringWait(); };
        return options;
    }
    // What the user had: a few sessions and an ignored application, as the program stores them.
    void expectWhole(const Defaults& store) {
        EXPECT_EQ(store.dataValue("privacySessions"), toBytes(R"([{"s":1},{"s":2},{"s":3}])"));
        EXPECT_EQ(store.dataValue("ignoredApps"), toBytes(R"([{"bundleId":"a","name":"A"}])"));
        EXPECT_EQ(store.boolValue("hideWidgets"), false);
    }

    static constexpr const char* kWhole =
        R"({"privacySessions": {"data": [{"s":1},{"s":2},{"s":3}]}, "hideWidgets": false, )"
        R"("ignoredApps": {"data": [{"bundleId":"a","name":"A"}]}, "padding": ")"
        "........................................................................"
        R"("})";

    TempFolder folder;
    fs::path file = folder.path() / "defaults.json";
    Messages messages;
};

TEST_F(FileDefaultsTornTest, AStartInTheMiddleOfARewriteWaitsForTheWholeFile) {
    InPlaceWriter writer(file, kWhole);
    writer.begin();
    FileDefaults store(file.string(), waitingOn([&] { writer.finish(); }));
    expectWhole(store);
    EXPECT_TRUE(store.isReadable());
    EXPECT_EQ(store.problem(), "");
    store.set("hideWidgets", true);
    ASSERT_TRUE(store.flush(kFlushWait));
    FileDefaults reopened(file.string(), quiet());
    EXPECT_EQ(reopened.dataValue("privacySessions"), toBytes(R"([{"s":1},{"s":2},{"s":3}])"));
    EXPECT_EQ(reopened.boolValue("hideWidgets"), true);
    EXPECT_FALSE(fs::exists(file.string() + ".unreadable"));
    EXPECT_TRUE(messages.take().empty());
}

TEST_F(FileDefaultsTornTest, AWriteInTheMiddleOfARewriteWaitsForTheWholeFile) {
    InPlaceWriter writer(file, std::string(kWhole).insert(1, R"("theirs": 7, )"));
    FileDefaults store(file.string(), waitingOn([&] { writer.finish(); }));
    writer.begin();
    store.set("hideWidgets", true);
    ASSERT_TRUE(store.flush(kFlushWait));
    FileDefaults reopened(file.string(), quiet());
    EXPECT_EQ(reopened.dataValue("ignoredApps"), toBytes(R"([{"bundleId":"a","name":"A"}])"));
    EXPECT_EQ(reopened.intValue("theirs"), 7) << "the rewrite's own change is kept";
    EXPECT_EQ(reopened.boolValue("hideWidgets"), true);
    EXPECT_FALSE(fs::exists(file.string() + ".unreadable"));
}

// A rewrite that does not finish while the store waits: what was read before stays, for reads and for
// the file, and the half-written file is kept aside.
TEST_F(FileDefaultsTornTest, AFileThatStaysTornNeverReplacesWhatWasReadBefore) {
    InPlaceWriter writer(file, kWhole);
    FileDefaults store(file.string(), waitingOn([] {}));
    writer.begin();
    store.refresh();
    expectWhole(store);
    EXPECT_TRUE(store.isReadable());

    store.set("hideWidgets", true);
    ASSERT_TRUE(store.flush(kFlushWait));
    EXPECT_EQ(readText(file.string() + ".unreadable"), writer.torn());
    FileDefaults reopened(file.string(), quiet());
    EXPECT_EQ(reopened.dataValue("privacySessions"), toBytes(R"([{"s":1},{"s":2},{"s":3}])"));
    EXPECT_EQ(reopened.dataValue("ignoredApps"), toBytes(R"([{"bundleId":"a","name":"A"}])"));
    EXPECT_EQ(reopened.boolValue("hideWidgets"), true);
    auto lines = messages.take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], ::testing::HasSubstr(".unreadable"));
}

// A rewrite still under way after the waits (a sync client on a slow link): the file is not replaced,
// nor kept aside, while it is being written; the change goes in once it is whole.
TEST_F(FileDefaultsTornTest, AFileStillBeingWrittenIsNotReplaced) {
    InPlaceWriter writer(file, kWhole);
    FileDefaults store(file.string(), waitingOn([&] { writer.more(); }));
    writer.begin();
    store.set("hideWidgets", true);
    EXPECT_FALSE(store.flush(kFlushWait));
    EXPECT_FALSE(fs::exists(file.string() + ".unreadable"));
    EXPECT_EQ(store.boolValue("hideWidgets"), true) << "the change is kept in memory";
    writer.finish();
    ASSERT_TRUE(store.flush(kFlushWait));
    FileDefaults reopened(file.string(), quiet());
    EXPECT_EQ(reopened.dataValue("privacySessions"), toBytes(R"([{"s":1},{"s":2},{"s":3}])"));
    EXPECT_EQ(reopened.boolValue("hideWidgets"), true);
    EXPECT_FALSE(fs::exists(file.string() + ".unreadable"));
}

// A start that finds the file torn for longer than it waits runs on defaults and says it may not read
// its own settings; once the rewrite is done, the next turn reads them.
TEST_F(FileDefaultsTornTest, AStartOnAFileTornForLongerReadsItOnceItIsWhole) {
    InPlaceWriter writer(file, kWhole);
    writer.begin();
    FileDefaults store(file.string(), waitingOn([] {}));
    EXPECT_FALSE(store.isReadable());
    EXPECT_FALSE(store.value("ignoredApps").has_value());
    writer.finish();
    store.refresh();
    EXPECT_TRUE(store.isReadable());
    expectWhole(store);
}

} // namespace
} // namespace qc
