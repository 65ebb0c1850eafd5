// The program itself on a virtual X display, its settings file in the hands of the user's other
// programs: an editor that saves it broken for a while, a disk that syncs slowly at the quit. Whatever
// the user did in the program ends up in the file. Skipped, saying why, only where Xvfb cannot start or
// xdotool is missing.
#include "ChildProcess.h"
#include "ProgramOnDisplay.h"
#include "VirtualDisplay.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>

namespace qc::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ProgramSettingsFile : public XdotoolOnVirtualDisplay {
protected:
    void SetUp() override {
        XdotoolOnVirtualDisplay::SetUp();
        if (IsSkipped()) return;
        home = freshProgramHome("qc-settings-file-");
    }
    void TearDown() override {
        if (!home.empty()) fs::remove_all(home);
    }

    fs::path folder() const { return home / "config" / "quietcurtain"; }
    fs::path defaultsFile() const { return folder() / "defaults.json"; }

    std::unique_ptr<ChildProcess> start(std::vector<std::string> extra = {}) {
        auto environment = programEnvironment(screen->display(), home);
        environment.insert(environment.end(), extra.begin(), extra.end());
        auto program = std::make_unique<ChildProcess>(QC_PROGRAM, std::vector<std::string>{}, environment);
        EXPECT_TRUE(program->started());
        return program;
    }

    std::size_t windowsShownBy(const ChildProcess& program) {
        const auto found = xdotool({"search", "--onlyvisible", "--pid", std::to_string(program.pid())});
        std::size_t lines = 0;
        for (char c : found.value_or(""))
            lines += c == '\n';
        return lines;
    }

    // Privacy Mode switched on with the toggle hot key; true once its covers are up.
    bool switchOn(const ChildProcess& program) {
        const std::size_t off = windowsShownBy(program);
        return xdotool({"key", "ctrl+shift+p"}) && eventually([&] { return windowsShownBy(program) > off; });
    }

    // Asks again until done() holds; false when twenty seconds pass first.
    static bool eventually(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (done()) return true;
            ::poll(nullptr, 0, 50);
        }
        return false;
    }

    // The file as JSON; discarded when it does not parse.
    nlohmann::json stored() const { return nlohmann::json::parse(readFile(defaultsFile()), nullptr, false); }

    // The stored sessions, newest first.
    nlohmann::json sessions() const {
        const auto document = stored();
        if (!document.is_object() || !document.contains("privacySessions")) return nlohmann::json::array();
        return document["privacySessions"]["data"];
    }

    // Names in the settings folder other than the file and its lock: temporary files, files kept aside.
    std::vector<std::string> leftBeside() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder())) {
            const auto name = entry.path().filename().string();
            if (name != "defaults.json" && name != "defaults.json.lock" && name != "shortcuts")
                names.push_back(name);
        }
        return names;
    }

    fs::path home;
};

// The user saves the settings file from an editor with a trailing comma while the program runs, uses
// the program (a Privacy Mode session), then saves the fix with an edit of their own: the program wrote
// nothing over the broken text, and the session and the hand edit both end up in the file.
TEST_F(ProgramSettingsFile, ASessionRecordedWhileTheFileIsBrokenByHandIsMergedWithTheFix) {
    auto program = start();
    ASSERT_TRUE(program->waitForLine("quietcurtain: shown", 20s)) << program->output();
    ASSERT_TRUE(eventually([&] { return stored().is_object(); })) << "the launch writes its settings";

    std::string text = readFile(defaultsFile());
    const auto last = text.rfind('}');
    auto handEdited = [&](const char* end) {
        return R"({"calendarLeadMinutes": 30, )" + text.substr(1, last - 1) + end;
    };
    const std::string broken = handEdited(",}");
    std::ofstream(defaultsFile(), std::ios::binary | std::ios::trunc) << broken;

    ASSERT_TRUE(switchOn(*program));
    // The store says once that it holds the changes in memory.
    ASSERT_TRUE(program->waitForLine("quietcurtain: the settings in", 20s)) << program->output();
    EXPECT_EQ(readFile(defaultsFile()), broken) << "nothing is written over the user's text";

    std::ofstream(defaultsFile(), std::ios::binary | std::ios::trunc) << handEdited("}");
    EXPECT_TRUE(eventually([&] { return sessions().size() == 1; }))
        << "the session goes in once the file parses: " << readFile(defaultsFile());
    program->signal(SIGTERM);
    EXPECT_EQ(program->waitForExit(20s), 0) << program->output();

    const auto document = stored();
    ASSERT_TRUE(document.is_object()) << readFile(defaultsFile());
    EXPECT_EQ(document.value("calendarLeadMinutes", 0), 30) << "the hand edit stands";
    ASSERT_EQ(sessions().size(), 1u);
    EXPECT_TRUE(sessions()[0].contains("end")) << "the quit closed the session";
    EXPECT_EQ(leftBeside(), std::vector<std::string>{});
}

// A disk that takes 0.7 s for each sync and rename in the settings folder (over two seconds a write):
// Privacy Mode switched on right before the quit, its session is closed by the quit and written in
// full, though the write runs past the quit's limit; the quit says once that it waits for it.
TEST_F(ProgramSettingsFile, TheSessionClosedByAQuitOnASlowDiskIsWrittenInFull) {
    auto program =
        start({"LD_PRELOAD=" QC_SLOW_SYNC, "QC_SLOW_SYNC_MS=700", "QC_SLOW_SYNC_FOLDER=" + folder().string(),
               // A sanitizer build's runtime would otherwise insist on coming first.
               "ASAN_OPTIONS=verify_asan_link_order=0"});
    ASSERT_TRUE(program->waitForLine("quietcurtain: shown", 20s)) << program->output();
    ASSERT_TRUE(eventually([&] { return stored().is_object(); })) << "the launch writes its settings";

    ASSERT_TRUE(switchOn(*program));
    program->signal(SIGTERM);
    EXPECT_EQ(program->waitForExit(30s), 0) << program->output();

    ASSERT_EQ(sessions().size(), 1u) << readFile(defaultsFile());
    EXPECT_TRUE(sessions()[0].contains("end")) << "the quit's own change reached the file";
    EXPECT_EQ(leftBeside(), std::vector<std::string>{}) << "no temporary file is left";
    EXPECT_NE(program->output().find("quietcurtain: the settings are still being written"), std::string::npos)
        << program->output();
}

} // namespace
} // namespace qc::test
