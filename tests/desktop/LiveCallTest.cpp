// A real call on a sound server the test starts, detected on a virtual clock: the detector's passes run
// when the test moves time, each reading what the adapter last heard from the server. Everything but the
// audio hardware is simulated.
#include "PulseAudioTest.h"
#include "RealAudioDetection.h"

#include "core/PrivacyHistory.h"
#include "detection/MeetingDetector.h"

#include <csignal>

namespace qc::test {
namespace {

using namespace std::chrono_literals;

TEST_F(PulseAudio, ARecordingArmsPrivacyModeOnTheNextPassAndTenQuietSecondsDisarmIt) {
    RealAudioDetection detection(*audio);
    SimPlatform& sim = detection.sim;
    Services& services = detection.services;
    auto& state = services.get<AppState>();
    // Applications here are named by their program; the user adds this one as a meeting application.
    state.customMeetingApps = std::vector<CustomMeetingApp>{{"zoom", "Zoom"}};
    auto& detector = services.get<MeetingDetector>();
    detector.startMonitoring();
    sim.runLoop.advance(1);
    EXPECT_FALSE(detector.isDetectingNow());

    auto meeting = server.client(
        "parecord", {"--device=microphone", "--property=application.process.binary=zoom", "/dev/null"});
    ASSERT_TRUE(meeting->started());
    ASSERT_TRUE(waitUntil(*audio, [&] { return capturing() == Capturing{{"zoom"}}; }));
    sim.runLoop.advance(1);
    EXPECT_TRUE(detector.isDetectingNow());
    EXPECT_TRUE(state.isPrivacyActive());
    EXPECT_EQ(state.activeMeetingApp(), "Zoom");
    auto& history = services.get<PrivacyHistory>();
    ASSERT_FALSE(history.sessions().empty());
    EXPECT_EQ(history.sessions().front().label, "Zoom");
    EXPECT_EQ(history.sessions().front().source, PrivacySession::Source::detected);

    // The call goes on for a few passes (a call heard for under three seconds leaves no record).
    sim.runLoop.advance(3);
    EXPECT_TRUE(detector.isDetectingNow());

    // The call ends: the server forgets the stream, and the microphone goes quiet.
    meeting->signal(SIGTERM);
    meeting->waitForExit(5s);
    ASSERT_TRUE(waitUntil(*audio, [&] {
        return capturing() == std::nullopt && !AudioInputMonitor::deviceLevelMicrophoneActive(*audio, true);
    }));
    sim.runLoop.advance(9);
    EXPECT_TRUE(state.isPrivacyActive()) << "a call outlives a quiet spell shorter than ten seconds";
    EXPECT_EQ(state.activeMeetingApp(), "Zoom");
    sim.runLoop.advance(1);
    EXPECT_FALSE(state.isPrivacyActive());
    EXPECT_FALSE(state.isMeetingActive());
    EXPECT_EQ(state.activeMeetingApp(), std::nullopt);
    ASSERT_FALSE(history.sessions().empty());
    EXPECT_EQ(history.sessions().front().duration(), 3 + 10.0);
}

} // namespace
} // namespace qc::test
