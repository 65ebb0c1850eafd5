// The chimes of switching Privacy Mode, played through the desktop's sound theme on a sound server the
// test starts; a sound with no event in the theme is skipped without a word.
#include "ChildProcess.h"
#include "PulseAudioTest.h"
#include "ScopedEnvironment.h"

#include "adapters/canberra/CanberraSounds.h"
#include "app/Composition.h"
#include "core/AppState.h"
#include "core/Services.h"
#include "core/Settings.h"
#include "platform/sim/SimPlatform.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <unistd.h>

namespace qc::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kNewPlayback = "Event 'new' on sink-input";

// The test's own sound server, once it takes clients, and its news as pactl hears them.
class Chimes : public PulseAudio {
protected:
    void SetUp() override {
        // The sound library finds the server through the environment, and keeps what it found of each
        // sound in a cache of the user's: this process gets one of its own. Set before the adapter's
        // thread starts, and put back after it ends: no thread may read the environment while it changes.
        environment = std::make_unique<ScopedEnvironment>(ScopedEnvironment::Values{
            {"PULSE_SERVER", server.address()}, {"XDG_CACHE_HOME", folder.string()}});
        PulseAudio::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (onPath("pactl").empty()) GTEST_SKIP() << "pactl is not installed";
        events = std::make_unique<ChildProcess>(onPath("pactl"), std::vector<std::string>{"subscribe"},
                                                server.clientEnvironment(), true);
        ASSERT_TRUE(events->started());
        // The news start once pactl has subscribed: a module loaded for the purpose shows when.
        bool heard = false;
        for (int attempt = 0; attempt < 20 && !heard; ++attempt) {
            std::string output;
            ASSERT_EQ(
                runToEnd(onPath("pactl"),
                         {"load-module", "module-null-sink", "sink_name=news" + std::to_string(attempt)},
                         server.clientEnvironment(), 10s, &output),
                0)
                << output;
            heard = events->waitForLine("Event 'new' on module", 500ms).has_value();
        }
        ASSERT_TRUE(heard) << events->output();
    }
    void TearDown() override {
        audio.reset();
        environment.reset();
        std::filesystem::remove_all(folder);
    }

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qc-chimes-" + std::to_string(::getpid()));
    std::unique_ptr<ScopedEnvironment> environment;
    std::unique_ptr<ChildProcess> events;
};

TEST_F(Chimes, ASwitchWithTheChimeOnPlaysOnTheSoundServer) {
    CanberraSounds sounds;
    SimPlatform sim;
    Platform platform = sim.platformWith({.sounds = &sounds});
    Services services{platform};
    Composition::registerServices(services);
    auto& state = AppState::shared();
    state.set(Settings::playNotificationSound, true);

    state.isPrivacyActive = true;
    sim.runLoop.runUntilIdle();
    EXPECT_TRUE(events->waitForLine(kNewPlayback, 10s)) << "switching on chimes: " << events->output();
    state.isPrivacyActive = false;
    sim.runLoop.runUntilIdle();
    EXPECT_TRUE(events->waitForLine(kNewPlayback, 10s)) << "switching off chimes: " << events->output();
}

TEST_F(Chimes, EachChimeIsASoundOfTheThemeAndOtherNamesPlayNothing) {
    CanberraSounds sounds;
    // The sound library is loaded with the first chime, not with the program.
    EXPECT_EQ(::dlopen("libcanberra.so.0", RTLD_NOW | RTLD_NOLOAD), nullptr);
    EXPECT_FALSE(sounds.play("Basso"));
    EXPECT_EQ(::dlopen("libcanberra.so.0", RTLD_NOW | RTLD_NOLOAD), nullptr);
    EXPECT_EQ(CanberraSounds::soundEvent("Glass"), "service-login");
    EXPECT_EQ(CanberraSounds::soundEvent("Bottle"), "service-logout");
    EXPECT_TRUE(sounds.play("Glass"));
    EXPECT_TRUE(sounds.play("Bottle"));
    EXPECT_FALSE(sounds.play("Basso"));
    EXPECT_FALSE(sounds.play(""));
}

} // namespace
} // namespace qc::test
