// A meeting application known to the built-in list, seen on a real sound server under its program's
// name: it arms Privacy Mode even with generic microphone use switched off, and the call row names it.
#include "PulseAudioTest.h"
#include "RealAudioDetection.h"

#include "core/Settings.h"
#include "detection/MeetingDetector.h"
#include "kit/Inspector.h"
#include "kit/SimHost.h"
#include "popover/MeetingDetectorRow.h"

#include <csignal>

namespace qc::test {
namespace {

TEST_F(PulseAudio, ZoomsProgramArmsPrivacyModeWithGenericMicrophoneUseOff) {
    RealAudioDetection detection(*audio);
    SimPlatform& sim = detection.sim;
    Services& services = detection.services;
    auto& state = services.get<AppState>();
    state.set(Settings::detectAnyMediaApp, false);
    auto& detector = services.get<MeetingDetector>();
    detector.startMonitoring();

    auto recorder = server.client(
        "parecord", {"--device=microphone", "--property=application.process.binary=audacity", "/dev/null"});
    ASSERT_TRUE(recorder->started());
    ASSERT_TRUE(waitUntil(*audio, [&] { return capturing() == Capturing{{"audacity"}}; }));
    sim.runLoop.advance(1);
    EXPECT_FALSE(state.isPrivacyActive()) << "another program's recording is no call with generic use off";
    recorder->signal(SIGTERM);
    recorder->waitForExit(5s);

    auto meeting = server.client(
        "parecord", {"--device=microphone", "--property=application.process.binary=zoom", "/dev/null"});
    ASSERT_TRUE(meeting->started());
    ASSERT_TRUE(waitUntil(*audio, [&] { return capturing() == Capturing{{"zoom"}}; }));
    sim.runLoop.advance(1);
    EXPECT_TRUE(state.isPrivacyActive());
    EXPECT_EQ(state.activeMeetingApp(), "Zoom");

    MeetingDetectorRow row(sim.runLoop, state.isMeetingActive(), state.activeMeetingApp(), std::nullopt);
    SimHost host(sim.runLoop);
    host.show(row);
    sim.runLoop.runUntilIdle();
    EXPECT_NE(host.inspector().find(Query::text("In meeting: Zoom")), nullptr);
}

} // namespace
} // namespace qc::test
