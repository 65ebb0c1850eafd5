// The application started while its settings file could not be read: caught in the middle of a rewrite
// in place by another program (an editor, a sync client at sign-in), or broken at rest by a hand edit.
// It runs on defaults meanwhile, and nothing the user did in that time is lost: once a turn of the main
// loop finds the file whole, or at quit.
#include "adapters/posix/FileDefaults.h"
#include "app/Composition.h"
#include "core/AppState.h"
#include "core/PrivacyHistory.h"
#include "core/Services.h"
#include "core/Settings.h"
#include "platform/sim/SimPlatform.h"
#include "support/InPlaceRewriter.h"
#include "support/SaveInPlace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <unistd.h>

namespace qc {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The labels of the stored sessions, the identifiers of the stored ignored applications and whether
// widgets are hidden.
struct Stored {
    std::vector<std::string> sessions;
    std::vector<std::string> ignored;
    std::optional<bool> hideWidgets;
};

Stored stored(const fs::path& file) {
    Stored out;
    auto document = nlohmann::json::parse(readText(file), nullptr, false);
    if (!document.is_object()) return out;
    if (document.contains("privacySessions"))
        for (const auto& s : document["privacySessions"]["data"])
            out.sessions.push_back(s["label"].get<std::string>());
    if (document.contains("ignoredApps"))
        for (const auto& a : document["ignoredApps"]["data"])
            out.ignored.push_back(a["bundleId"].get<std::string>());
    if (document.contains("hideWidgets") && document["hideWidgets"].is_boolean())
        out.hideWidgets = document["hideWidgets"].get<bool>();
    return out;
}

// Three sessions and an ignored application, as an earlier run stored them.
const std::string kWhole =
    R"({"privacySessions": {"data": [)"
    R"({"start":788000000,"end":788000060,"label":"Three","source":"manual"},)"
    R"({"start":787000000,"end":787000060,"label":"Two","source":"manual"},)"
    R"({"start":786000000,"end":786000060,"label":"One","source":"manual"}]}, )"
    R"("ignoredApps": {"data": [{"bundleId":"org.example.Radio","name":"Radio","coversCamera":true}]}})";

class TornSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::ofstream(file, std::ios::binary) << kWhole;
    }
    void TearDown() override { fs::remove_all(folder); }

    static FileDefaultsOptions options() {
        FileDefaultsOptions o;
        o.report = [](const std::string&) {};
        o.pause = [](std::chrono::milliseconds) {}; // the file stays unreadable through the store's waits
        return o;
    }

    // The program on the simulated desktop with the real file. The user, seeing none of the stored
    // sessions and applications, records a session, ignores another application and shows widgets;
    // `then` is what happens next, up to the quit.
    void run(const std::function<void(FileDefaults&)>& then) {
        FileDefaults defaults(file.string(), options());
        ASSERT_FALSE(defaults.isReadable());
        SimPlatform sim;
        Platform platform = sim.platformWith({.defaults = &defaults});
        Services services(platform);
        Composition::registerServices(services);
        auto& state = AppState::shared();
        EXPECT_TRUE(PrivacyHistory::shared().sessions().empty());
        EXPECT_TRUE(state.ignoredApps().empty());
        state.isPrivacyActive = true;
        sim.runLoop.advance(60);
        state.isPrivacyActive = false;
        state.ignoredApps = {{"org.example.Chat", "Chat", true}};
        state.set(Settings::hideWidgets, false);
        then(defaults);
    }

    const fs::path folder = fs::temp_directory_path() / ("qc-torn-" + std::to_string(::getpid()));
    const fs::path file = folder / "defaults.json";
};

// The rewrite ends while the program runs: the next turn's look at the file merges what the user did
// into what is stored, with nothing more done by the user.
TEST_F(TornSettingsTest, EditsMadeWhileTheFileWasTornAreMergedWhenATurnReadsItWhole) {
    test::InPlaceRewriter rewrite(file, kWhole);
    rewrite.begin();
    run([&](FileDefaults& defaults) {
        rewrite.finish();
        defaults.refresh(); // a turn of the main loop
        ASSERT_TRUE(defaults.flush(std::chrono::seconds(10)));
        const Stored now = stored(file);
        EXPECT_EQ(now.sessions.size(), 4u) << readText(file);
        EXPECT_EQ(std::vector<std::string>(now.sessions.end() - 3, now.sessions.end()),
                  (std::vector<std::string>{"Three", "Two", "One"}));
        EXPECT_EQ(now.ignored, (std::vector<std::string>{"org.example.Radio", "org.example.Chat"}));
        EXPECT_EQ(now.hideWidgets, false);
        EXPECT_EQ(PrivacyHistory::shared().sessions().size(), 4u) << "the stored ones are shown too";
    });
    EXPECT_FALSE(fs::exists(file.string() + ".unreadable"));
}

// A file broken at rest (a hand edit with a trailing comma) until the quit: the quit keeps it aside and
// writes what the user did in its place.
TEST_F(TornSettingsTest, EditsMadeWhileTheFileIsBrokenAtRestAreWrittenAtQuit) {
    const std::string broken = kWhole.substr(0, kWhole.size() - 1) + ",}";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << broken;
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::minutes(10));
    run([&](FileDefaults& defaults) {
        defaults.refresh();
        EXPECT_FALSE(defaults.flush(std::chrono::seconds(10))) << "the change of a setting waits in memory";
        EXPECT_EQ(readText(file), broken) << "nothing is written over it while the program runs";
        ASSERT_TRUE(defaults.flushAtQuit(std::chrono::seconds(10)));
    });
    EXPECT_EQ(readText(file.string() + ".unreadable"), broken);
    const Stored now = stored(file);
    EXPECT_EQ(now.sessions.size(), 1u) << readText(file);
    EXPECT_EQ(now.ignored, (std::vector<std::string>{"org.example.Chat"}));
    EXPECT_EQ(now.hideWidgets, false);
}

// The file read at the start, then saved broken by hand from an editor (another process) while the
// program runs: what the user does in the program meanwhile waits in memory, nothing is written over
// the user's text, and once the fix is saved the hand edit and the program's edits are all in the file.
TEST_F(TornSettingsTest, EditsMadeWhileTheFileIsBrokenByHandInTheRunAreMergedWithTheFix) {
    FileDefaults defaults(file.string(), options());
    ASSERT_TRUE(defaults.isReadable());
    SimPlatform sim;
    Platform platform = sim.platformWith({.defaults = &defaults});
    Services services(platform);
    Composition::registerServices(services);
    auto& state = AppState::shared();
    ASSERT_TRUE(defaults.flush(std::chrono::seconds(10)));

    // The hand edit (a lead time of the user's own), saved with a trailing comma.
    const std::string kept = readText(file);
    auto handEdited = [&](const char* end) {
        return R"({"calendarLeadMinutes": 30, )" + kept.substr(1, kept.rfind('}') - 1) + end;
    };
    const std::string broken = handEdited(",}");
    test::saveInPlaceFromAnotherProcess(file, broken);
    defaults.refresh(); // a turn of the main loop

    state.isPrivacyActive = true;
    sim.runLoop.advance(60);
    state.isPrivacyActive = false;
    state.ignoredApps = {{"org.example.Radio", "Radio", true}, {"org.example.Chat", "Chat", true}};
    state.set(Settings::hideWidgets, false);
    defaults.refresh();
    EXPECT_FALSE(defaults.flush(std::chrono::seconds(10)));
    EXPECT_EQ(readText(file), broken) << "nothing is written over the user's text";

    test::saveInPlaceFromAnotherProcess(file, handEdited("}"));
    defaults.refresh();
    ASSERT_TRUE(defaults.flush(std::chrono::seconds(10)));
    const Stored now = stored(file);
    EXPECT_EQ(now.sessions.size(), 4u) << readText(file);
    EXPECT_EQ(now.ignored, (std::vector<std::string>{"org.example.Radio", "org.example.Chat"}));
    EXPECT_EQ(now.hideWidgets, false);
    EXPECT_EQ(state.get(Settings::calendarLeadMinutes), 30) << "the hand edit stands";
    EXPECT_NE(readText(file).find("\"calendarLeadMinutes\": 30"), std::string::npos) << readText(file);
    EXPECT_FALSE(fs::exists(file.string() + ".unreadable"));
}

} // namespace
} // namespace qc
