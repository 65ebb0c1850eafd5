// The application started while its settings file is being rewritten in place (an editor, a sync client
// at sign-in), for longer than the store waits: it runs on defaults meanwhile, and nothing the user had
// is lost once the file is whole again.
#include "adapters/posix/FileDefaults.h"
#include "app/Composition.h"
#include "core/AppState.h"
#include "core/Json.h"
#include "core/PrivacyHistory.h"
#include "core/Services.h"
#include "platform/sim/SimPlatform.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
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

// The stored list under key, as the file holds it.
nlohmann::json storedList(const fs::path& file, const std::string& key) {
    auto document = nlohmann::json::parse(readText(file), nullptr, false);
    if (!document.is_object() || !document.contains(key)) return nullptr;
    return document[key]["data"];
}

TEST(TornSettings, NoSessionAndNoIgnoredApplicationIsLost) {
    const fs::path folder = fs::temp_directory_path() / ("qc-torn-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path file = folder / "defaults.json";
    // Three sessions and an ignored application, as an earlier run stored them.
    const std::string whole =
        R"({"privacySessions": {"data": [)"
        R"({"start":788000000,"end":788000060,"label":"Three","source":"manual"},)"
        R"({"start":787000000,"end":787000060,"label":"Two","source":"manual"},)"
        R"({"start":786000000,"end":786000060,"label":"One","source":"manual"}]}, )"
        R"("ignoredApps": {"data": [{"bundleId":"org.example.Radio","name":"Radio","coversCamera":true}]}})";
    std::ofstream(file, std::ios::binary) << whole;

    // The rewrite in place has written half of the file when the program starts.
    const int rewrite = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(rewrite, 0);
    const std::size_t half = whole.size() / 2;
    ASSERT_EQ(::write(rewrite, whole.data(), half), static_cast<ssize_t>(half));

    {
        FileDefaultsOptions options;
        options.report = [](const std::string&) {};
        options.pause = [](std::chrono::milliseconds) {}; // the rewrite outlasts the store's waits
        FileDefaults defaults(file.string(), options);
        // The rewrite ends before the main loop's first turn has looked at the file again.
        ASSERT_EQ(::write(rewrite, whole.data() + half, whole.size() - half),
                  static_cast<ssize_t>(whole.size() - half));
        ::close(rewrite);

        SimPlatform sim;
        Platform platform = sim.platformWith({.defaults = &defaults});
        Services services(platform);
        Composition::registerServices(services);
        auto& state = AppState::shared();
        auto& history = PrivacyHistory::shared();
        EXPECT_TRUE(history.sessions().empty());
        EXPECT_TRUE(state.ignoredApps().empty());

        // The user records a session and ignores another application, seeing none of the stored ones.
        state.isPrivacyActive = true;
        sim.runLoop.advance(60);
        state.isPrivacyActive = false;
        state.ignoredApps = {{"org.example.Chat", "Chat", true}};
        ASSERT_TRUE(defaults.flush(std::chrono::seconds(10)));

        // A later turn of the main loop reads the file; the user goes on.
        defaults.refresh();
        state.isPrivacyActive = true;
        sim.runLoop.advance(60);
        state.isPrivacyActive = false;
        state.ignoredApps = state.ignoredApps();
        EXPECT_EQ(history.sessions().size(), 5u);
        EXPECT_EQ(state.ignoredApps().size(), 2u);
        ASSERT_TRUE(defaults.flush(std::chrono::seconds(10)));
    }

    const auto sessions = storedList(file, "privacySessions");
    ASSERT_TRUE(sessions.is_array()) << readText(file);
    EXPECT_EQ(sessions.size(), 5u) << sessions.dump();
    std::vector<std::string> labels;
    for (const auto& s : sessions)
        labels.push_back(s["label"].get<std::string>());
    EXPECT_EQ(std::vector<std::string>(labels.end() - 3, labels.end()),
              (std::vector<std::string>{"Three", "Two", "One"}));
    const auto ignored = storedList(file, "ignoredApps");
    ASSERT_TRUE(ignored.is_array()) << readText(file);
    ASSERT_EQ(ignored.size(), 2u) << ignored.dump();
    EXPECT_EQ(ignored[0]["bundleId"], "org.example.Radio");
    EXPECT_EQ(ignored[1]["bundleId"], "org.example.Chat");
    fs::remove_all(folder);
}

} // namespace
} // namespace qc
