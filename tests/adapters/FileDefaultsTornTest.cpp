// Editors and sync clients rewrite the settings file in place (truncate, then write), so for a moment it
// holds half a document. The store must never take that moment for the user's settings.
#include "DefaultsFiles.h"
#include "support/InPlaceRewriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

namespace qc {
namespace {

using test::InPlaceRewriter;

class FileDefaultsTornTest : public ::testing::Test {
protected:
    void SetUp() override { writeText(file, kWhole); }

    // The store's waits for a file that does not parse, spent as the test says.
    FileDefaultsOptions waitingOn(std::function<void()> duringWait) {
        FileDefaultsOptions options = messages.options();
        options.pause = [duringWait = std::move(duringWait)](std::chrono::milliseconds) { duringWait(); };
        return options;
    }
    // The store's waits added up, and given in turn to `afterEach`.
    FileDefaultsOptions counting(std::function<void(std::chrono::milliseconds waited)> afterEach) {
        FileDefaultsOptions options = messages.options();
        options.pause = [waited = std::chrono::milliseconds(0),
                         afterEach = std::move(afterEach)](std::chrono::milliseconds wait) mutable {
            waited += wait;
            afterEach(waited);
        };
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
    InPlaceRewriter writer(file, kWhole);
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
    InPlaceRewriter writer(file, std::string(kWhole).insert(1, R"("theirs": 7, )"));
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
// the file; the half-written file is left alone while the program runs, and kept aside at quit.
TEST_F(FileDefaultsTornTest, AFileThatStaysTornNeverReplacesWhatWasReadBefore) {
    InPlaceRewriter writer(file, kWhole);
    {
        FileDefaults store(file.string(), waitingOn([] {}));
        writer.begin();
        store.refresh();
        expectWhole(store);
        EXPECT_TRUE(store.isReadable());

        store.set("hideWidgets", true);
        EXPECT_FALSE(store.flush(kFlushWait));
        EXPECT_EQ(readText(file), writer.torn());
        ASSERT_TRUE(store.flushAtQuit(kFlushWait));
    }
    EXPECT_EQ(readText(file.string() + ".unreadable"), writer.torn());
    FileDefaults reopened(file.string(), quiet());
    EXPECT_EQ(reopened.dataValue("privacySessions"), toBytes(R"([{"s":1},{"s":2},{"s":3}])"));
    EXPECT_EQ(reopened.dataValue("ignoredApps"), toBytes(R"([{"bundleId":"a","name":"A"}])"));
    EXPECT_EQ(reopened.boolValue("hideWidgets"), true);
    auto lines = messages.take();
    ASSERT_EQ(lines.size(), 2u) << "one while it runs, one at quit";
    for (const auto& line : lines)
        EXPECT_THAT(line, ::testing::HasSubstr(".unreadable"));
}

// A rewrite still under way after the waits (a sync client on a slow link): the file is not replaced,
// nor kept aside, while it is being written; the change goes in once it is whole.
TEST_F(FileDefaultsTornTest, AFileStillBeingWrittenIsNotReplaced) {
    InPlaceRewriter writer(file, kWhole);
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
    InPlaceRewriter writer(file, kWhole);
    writer.begin();
    FileDefaults store(file.string(), waitingOn([] {}));
    EXPECT_FALSE(store.isReadable());
    EXPECT_FALSE(store.value("ignoredApps").has_value());
    writer.finish();
    store.refresh();
    EXPECT_TRUE(store.isReadable());
    expectWhole(store);
}

// Another program rewrites the file in place and pauses in the middle for longer than the quick
// re-reads (a sync client, a slow disk): a store that starts then, or writes then, waits for the end of
// the rewrite, and neither pushes the file aside nor loses the other program's edit.
TEST_F(FileDefaultsTornTest, ARewriteThatPausesInTheMiddleIsWaitedFor) {
    using namespace std::chrono_literals;
    for (bool running : {false, true}) {
        SCOPED_TRACE(running ? "a running store writes during the pause" : "a store starts during the pause");
        writeText(file, kWhole);
        InPlaceRewriter writer(file, std::string(kWhole).insert(1, R"("theirs": 7, )"));
        // The rewrite goes on once the store has waited a second, three times its quick re-reads.
        std::chrono::milliseconds waitedInAll{0};
        auto options = counting([&](std::chrono::milliseconds waited) {
            waitedInAll = waited;
            if (waited >= 1s) writer.finish();
        });
        std::optional<FileDefaults> store;
        if (running) store.emplace(file.string(), options);
        writer.begin();
        if (!running) store.emplace(file.string(), options);
        store->set("hideWidgets", true);
        ASSERT_TRUE(store->flush(kFlushWait));
        EXPECT_GE(waitedInAll, 1s);
        store.reset();

        FileDefaults reopened(file.string(), quiet());
        EXPECT_EQ(reopened.intValue("theirs"), 7) << "the other program's edit is kept";
        EXPECT_EQ(reopened.dataValue("ignoredApps"), toBytes(R"([{"bundleId":"a","name":"A"}])"));
        EXPECT_EQ(reopened.boolValue("hideWidgets"), true);
        EXPECT_FALSE(fs::exists(file.string() + ".unreadable"));
        EXPECT_TRUE(messages.take().empty());
    }
}

// A file broken at rest (a hand edit with a trailing comma, saved a while ago) is not waited for beyond
// the quick re-reads: nothing is writing it.
TEST_F(FileDefaultsTornTest, AFileBrokenAtRestIsNotWaitedFor) {
    using namespace std::chrono_literals;
    writeAtRest(file, R"({"hideWidgets": true,})");
    std::chrono::milliseconds waitedInAll{0};
    FileDefaults store(file.string(),
                       counting([&](std::chrono::milliseconds waited) { waitedInAll = waited; }));
    EXPECT_FALSE(store.isReadable());
    EXPECT_EQ(waitedInAll, 300ms);
}

// Those who hold edits while the store cannot read are told once when a turn finds the file whole
// again, and at quit; the quit first waits for a rewrite still under way, so that they are told of a
// store that reads.
TEST_F(FileDefaultsTornTest, HoldersOfEditsAreToldWhenTheFileReadsAgainAndAtQuit) {
    using Told = std::vector<std::pair<bool, bool>>; // at quit, readable then
    for (bool atQuit : {false, true}) {
        SCOPED_TRACE(atQuit ? "whole again during the quit" : "whole again before the quit");
        writeText(file, kWhole);
        InPlaceRewriter writer(file, kWhole);
        writer.begin();
        bool waitsFinish = false;
        FileDefaults store(file.string(), waitingOn([&] {
                               if (waitsFinish) writer.finish();
                           }));
        ASSERT_FALSE(store.isReadable());
        Told told;
        auto connection = store.heldEditsDue.connect(
            [&](bool quitting) { told.emplace_back(quitting, store.isReadable()); });
        store.refresh();
        EXPECT_EQ(told, Told{}) << "still torn";
        if (atQuit) {
            waitsFinish = true;
            ASSERT_TRUE(store.flushAtQuit(kFlushWait));
            EXPECT_EQ(told, (Told{{true, true}}));
        } else {
            writer.finish();
            store.refresh();
            store.refresh();
            EXPECT_EQ(told, (Told{{false, true}}));
            ASSERT_TRUE(store.flushAtQuit(kFlushWait));
            EXPECT_EQ(told, (Told{{false, true}, {true, true}}));
        }
        expectWhole(store);
        messages.take();
    }
}

// A broken file whose modification time lies ahead of the clock (copied from a machine whose clock runs
// ahead) is at rest as much as one saved a while ago: not waited for beyond the quick re-reads.
TEST_F(FileDefaultsTornTest, AFileBrokenWithAModificationTimeAheadOfTheClockIsNotWaitedFor) {
    using namespace std::chrono_literals;
    writeText(file, R"({"hideWidgets": true,})");
    fs::last_write_time(file, fs::file_time_type::clock::now() + 1h);
    std::chrono::milliseconds waitedInAll{0};
    FileDefaults store(file.string(),
                       counting([&](std::chrono::milliseconds waited) { waitedInAll = waited; }));
    EXPECT_FALSE(store.isReadable());
    EXPECT_EQ(waitedInAll, 300ms);
}

} // namespace
} // namespace qc
