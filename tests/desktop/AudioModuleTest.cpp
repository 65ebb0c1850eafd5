// The program's audio hardware, the sound server's adapter module that its first read loads, against a
// server the test starts: the detection's first pass loads it, and once it has heard from the server a
// recording arms Privacy Mode on the next pass. Skipped, saying why, only where the server cannot start.
#include "RealAudioDetection.h"
#include "SoundServer.h"
#include "XDisplayTools.h"

#include "app/desktop/SoundServerAudio.h"
#include "detection/AudioInputMonitor.h"
#include "detection/MeetingDetector.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string_view>
#include <thread>

namespace qc::test {
namespace {

using namespace std::chrono_literals;

TEST(AudioModule, TheFirstPassLoadsItAndARecordingThenArmsPrivacyMode) {
    SoundServer server;
    if (!server.problem().empty()) GTEST_SKIP() << "no sound server: " << server.problem();
    SoundServerAudio audio(SoundServerAudio::programModule(), server.address());
    RealAudioDetection detection(audio);
    auto& state = detection.services.get<AppState>();
    state.customMeetingApps = std::vector<CustomMeetingApp>{{"zoom", "Zoom"}};
    auto& detector = detection.services.get<MeetingDetector>();
    detector.startMonitoring();
    EXPECT_FALSE(audio.loaded()) << "nothing has read the audio hardware yet";
    // The desktop's server runs before the program's first pass: the module finds it at its first try.
    const auto pause = [] { std::this_thread::sleep_for(10ms); };
    const std::string socket = server.address().substr(std::string_view("unix:").size());
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(socket); }, pause)) << server.exitReport();
    detection.sim.runLoop.advance(1);
    ASSERT_TRUE(audio.loaded());

    ASSERT_TRUE(waitFor([&] { return AudioInputMonitor::allInputDevices(audio).size() == 1; }, pause))
        << "the module never heard from the server at " << server.address() << ": " << server.exitReport();
    auto meeting = server.client(
        "parecord", {"--device=microphone", "--property=application.process.binary=zoom", "/dev/null"});
    ASSERT_TRUE(meeting->started());
    ASSERT_TRUE(
        waitFor([&] { return AudioInputMonitor::capturingBundleIDs(audio) == std::set<std::string>{"zoom"}; },
                pause));
    detection.sim.runLoop.advance(1);
    EXPECT_TRUE(detector.isDetectingNow());
    EXPECT_TRUE(state.isPrivacyActive());
    EXPECT_EQ(state.activeMeetingApp(), "Zoom");
}

} // namespace
} // namespace qc::test
