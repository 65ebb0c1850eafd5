// The user edits the settings file by hand while the program runs (or before it starts) and saves it
// broken for a while: a trailing comma, a quote not yet closed. Every change made in the program
// meanwhile waits in memory, nothing is written over the user's text, and once the file parses again
// both the hand edit and the program's changes stand.
#include "DefaultsFiles.h"
#include "support/InPlaceRewriter.h"
#include "support/SaveInPlace.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

namespace qc {
namespace {

using test::saveInPlaceFromAnotherProcess;

class FileDefaultsHandEditTest : public ::testing::Test {
protected:
    // The store's waits for a file that does not parse pass at once: the hand edit stays broken.
    FileDefaultsOptions options() {
        FileDefaultsOptions o = messages.options();
        o.pause = [](std::chrono::milliseconds) {};
        return o;
    }

    std::vector<std::string> leftBeside() {
        std::vector<std::string> names = entries(folder.path());
        std::erase(names, "defaults.json");
        std::erase(names, "defaults.json.lock");
        return names;
    }

    // What an earlier run stored: a setting, a list and the session log.
    static constexpr const char* kStored = R"({"hideWidgets": false, "theme": "dark", )"
                                           R"("ignoredApps": {"data": [{"bundleId":"a"}]}, )"
                                           R"("privacySessions": {"data": [{"s":1}]}})";

    TempFolder folder;
    fs::path file = folder.path() / "defaults.json";
    Messages messages;
};

// The hand edit and the program's changes meet on other keys, and on one key (the theme) both may
// change: there the later edit wins. The hand's is the fix when it changes the theme there; the
// program's when the theme stood in the broken file as in the fix, or when the program changes it
// again after the fix was read.
TEST_F(FileDefaultsHandEditTest, EditsMadeWhileTheFileIsBrokenByHandAreMergedWhenItParsesAgain) {
    struct Case {
        const char* name;
        bool runningBeforeTheEdit; // else the store starts on the broken file
        const char* themeInTheFix;
        bool changeThemeAfterTheFix;
        const char* theme; // in the file at the end
    };
    const std::vector<Case> cases{
        {"the fix changes the theme after the program did", true, "light", false, "\"light\""},
        {"the theme stood in the broken file before the program changed it", true, "dark", false,
         "\"green\""},
        {"the program changes the theme again after the fix", true, "light", true, "\"blue\""},
        {"broken before the start, the fix changes the theme", false, "light", false, "\"light\""},
        {"broken before the start, the theme left as it was", false, "dark", false, "\"green\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& name : entries(folder.path()))
            fs::remove(folder.path() / name);
        writeAtRest(file, kStored);
        // The hand edit: a new key of the user's own, saved with a trailing comma.
        auto edited = [](const std::string& theme, const char* end) {
            return R"({"hideWidgets": false, "theme": ")" + theme + R"(", "mine": 7, )" +
                   R"("ignoredApps": {"data": [{"bundleId":"a"}]}, "privacySessions": {"data": [{"s":1}]})" +
                   end;
        };
        const std::string broken = edited("dark", ",}");
        std::optional<FileDefaults> store;
        if (c.runningBeforeTheEdit) {
            store.emplace(file.string(), options());
            saveInPlaceFromAnotherProcess(file, broken);
            store->refresh();
        } else {
            writeAtRest(file, broken);
            store.emplace(file.string(), options());
            EXPECT_FALSE(store->isReadable());
        }

        // The program's changes while the file is broken: a setting, a list, a session, the theme.
        store->set("hideWidgets", true);
        store->set("ignoredApps", toBytes(R"([{"bundleId":"a"},{"bundleId":"b"}])"));
        store->set("privacySessions", toBytes(R"([{"s":2},{"s":1}])"));
        store->set("theme", std::string("green"));
        EXPECT_FALSE(store->flush(kFlushWait)) << "nothing is written while the file does not parse";
        store->refresh();
        EXPECT_FALSE(store->flush(kFlushWait));
        EXPECT_EQ(readText(file), broken) << "the user's text is left as it is";
        EXPECT_EQ(store->boolValue("hideWidgets"), true) << "the changes are kept in memory";
        EXPECT_THAT(store->problem(), ::testing::HasSubstr("kept in memory"));

        // The fix, saved by the other process: the trailing comma gone.
        saveInPlaceFromAnotherProcess(file, edited(c.themeInTheFix, "}"));
        store->refresh(); // a turn of the main loop
        EXPECT_TRUE(store->isReadable());
        if (c.changeThemeAfterTheFix) store->set("theme", std::string("blue"));
        ASSERT_TRUE(store->flush(kFlushWait));
        EXPECT_EQ(store->problem(), "");
        store.reset();

        FileDefaults reopened(file.string(), quiet());
        EXPECT_EQ(reopened.intValue("mine"), 7) << "the hand edit stands";
        EXPECT_EQ(reopened.boolValue("hideWidgets"), true) << "the program's changes stand";
        EXPECT_EQ(reopened.dataValue("ignoredApps"), toBytes(R"([{"bundleId":"a"},{"bundleId":"b"}])"));
        EXPECT_EQ(reopened.dataValue("privacySessions"), toBytes(R"([{"s":2},{"s":1}])"));
        const auto stored = DefaultsDocument::parse(readText(file));
        ASSERT_TRUE(stored.has_value()) << readText(file);
        EXPECT_EQ(stored->find("theme"), c.theme);
        EXPECT_EQ(leftBeside(), std::vector<std::string>{}) << "no file kept aside, none left over";
        messages.take();
    }
}

// A file still broken at quit is kept aside, and what the store showed is written in its place: the
// settings read before with the changes made since.
TEST_F(FileDefaultsHandEditTest, AFileStillBrokenAtQuitIsKeptAsideAndTheSettingsWritten) {
    writeAtRest(file, kStored);
    const std::string broken = R"({"hideWidgets": false, "mine": 7,})";
    {
        FileDefaults store(file.string(), options());
        saveInPlaceFromAnotherProcess(file, broken);
        store.refresh();
        store.set("theme", std::string("green"));
        EXPECT_FALSE(store.flush(kFlushWait));
        ASSERT_TRUE(store.flushAtQuit(kFlushWait));
    }
    EXPECT_EQ(readText(file.string() + ".unreadable"), broken);
    FileDefaults reopened(file.string(), quiet());
    EXPECT_EQ(reopened.stringValue("theme"), "green");
    EXPECT_EQ(reopened.dataValue("ignoredApps"), toBytes(R"([{"bundleId":"a"}])")) << "as read before";
    EXPECT_EQ(reopened.boolValue("hideWidgets"), false);
}

// Another program rewrites the file in place and pauses in the middle for longer than every wait (a
// sync client on a slow link): its text is not pushed aside, and once complete it and the change made
// meanwhile are both in the file.
TEST_F(FileDefaultsHandEditTest, ARewritePausedLongerThanTheWaitsIsMergedOnceComplete) {
    writeText(file, kStored);
    const std::string theirs = std::string(kStored).insert(1, R"("theirs": 7, )");
    test::InPlaceRewriter writer(file, theirs);
    FileDefaults store(file.string(), options());
    writer.begin();
    store.set("hideWidgets", true);
    EXPECT_FALSE(store.flush(kFlushWait));
    EXPECT_FALSE(fs::exists(file.string() + ".unreadable"));
    writer.finish();
    store.refresh();
    ASSERT_TRUE(store.flush(kFlushWait));
    FileDefaults reopened(file.string(), quiet());
    EXPECT_EQ(reopened.intValue("theirs"), 7);
    EXPECT_EQ(reopened.boolValue("hideWidgets"), true);
    EXPECT_EQ(leftBeside(), std::vector<std::string>{});
    for (const auto& line : messages.take())
        EXPECT_THAT(line, ::testing::Not(::testing::HasSubstr("did not hold a JSON object")));
}

} // namespace
} // namespace qc
