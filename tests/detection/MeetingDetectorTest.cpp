/*
 * Drives the meeting detector on a simulated platform and checks when its passes run, what they
 * change in the app state and which name a session gets. A test makes an application capture the
 * microphone, or turns a camera on, starts monitoring and advances the simulated run loop, which
 * lets the timed passes happen. Passes are measured indirectly, through the audio hardware reads
 * they cause.
 */
#include "detection/MeetingDetector.h"

#include "core/PrivacyHistory.h"
#include "detection/DetectorSet.h"
#include "support/StandIns.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qc {
namespace {

using test::Journal;
using test::RecordingProtections;

// The detector on a simulated desktop, reached through the real detector set (so AppState's rechecks
// reach it), with the protections replaced by a recorder a test can act from.
class MeetingDetectorTest : public ::testing::Test {
protected:
    // The members are initialised before this body runs, so the recording protections are already
    // in place when the detector set is built.
    MeetingDetectorTest() { services.put<Detectors>(std::make_unique<DetectorSet>(services)); }

    AppState& state() { return services.get<AppState>(); }
    MeetingDetector& detector() { return services.get<MeetingDetector>(); }
    // The id passed in is 0; the one to use afterwards is the one launch returns.
    std::int32_t launch(const std::string& bundleId, const std::string& name) {
        return sim.workspace.launch(RunningApplication{0, bundleId, name});
    }
    void captureZoom() {
        sim.audioHardware.captureMicrophone("us.zoom.xos", launch("us.zoom.xos", "zoom.us"));
    }
    // Counts hardware reads, not passes. Tests take the reads of a first pass as the unit and
    // compare multiples of it.
    std::size_t passesSoFar() const { return sim.audioHardware.readsOf(AudioRead::objectCount); }
    std::string lastLabel() {
        const auto& sessions = services.get<PrivacyHistory>().sessions();
        return sessions.empty() ? "" : sessions.front().label;
    }

    // The order of these members matters: the journal and the services are built from sim, and the
    // recorder goes into the services, so sim must be created first and destroyed last.
    SimPlatform sim;
    Journal journal{sim.sounds};
    Services services{sim.platform()};
    RecordingProtections& protections{
        services.put<Protections>(std::make_unique<RecordingProtections>(journal))};
};

TEST_F(MeetingDetectorTest, PassesRunEverySecondFromOneSecondAfterTheStart) {
    captureZoom();
    detector().recheckNow();
    EXPECT_EQ(passesSoFar(), 0u) << "no pass on demand before monitoring has started";

    detector().startMonitoring();
    sim.runLoop.advance(0.9);
    EXPECT_FALSE(detector().isDetectingNow());
    sim.runLoop.advance(0.1);
    EXPECT_TRUE(detector().isDetectingNow());
    EXPECT_TRUE(state().isPrivacyActive());
    EXPECT_EQ(lastLabel(), "Zoom");

    // Exactly one pass has run by now, so this is the cost of one.
    const auto perPass = passesSoFar();
    detector().startMonitoring(); // replaces the timer: still one pass a second
    sim.runLoop.advance(3);
    // One pass before and three since. Had the first timer kept running beside the new one, it
    // would be seven.
    EXPECT_EQ(passesSoFar(), 4 * perPass);
    detector().recheckNow();
    EXPECT_EQ(passesSoFar(), 5 * perPass);
}

TEST_F(MeetingDetectorTest, ARecheckAskedForFromInsideAPassIsIgnored) {
    detector().startMonitoring();
    captureZoom();
    int rechecks = 0;
    // Switching on reaches the protections from inside the pass; a recheck from there must not start a
    // second pass inside the first.
    protections.onSetDesktopHidden = [&] {
        ++rechecks;
        detector().recheckNow();
    };
    sim.runLoop.advance(1);
    ASSERT_TRUE(state().isPrivacyActive());
    // Proves that the hook ran; without it the comparison below could succeed with no recheck ever
    // asked for.
    ASSERT_EQ(rechecks, 1);
    // A nested pass would have added its reads to this figure, making it larger than the next
    // pass's share.
    const auto arming = passesSoFar();
    sim.runLoop.advance(1);
    EXPECT_EQ(passesSoFar() - arming, arming) << "the arming pass read the hardware as often as a plain one";
}

TEST_F(MeetingDetectorTest, ArmingDuringAQuietCallUsesTheKeptNameElseTheFallback) {
    struct Case {
        std::string name;
        bool clearKeptName;
        std::string label;
    };
    for (const Case& c : {Case{"the name kept from the call's passes", false, "Zoom"},
                          Case{"no name kept", true, MeetingDetector::kFallbackLabel}}) {
        SCOPED_TRACE(c.name);
        // Each case has its own platform and services, so a name kept in one can't reach the
        // other.
        SimPlatform platform;
        Services app{platform.platform()};
        app.put<Protections>(std::make_unique<RecordingProtections>(journal));
        app.put<Detectors>(std::make_unique<DetectorSet>(app));
        auto& s = app.get<AppState>();
        auto& detector = app.get<MeetingDetector>();
        // With detection off the passes still follow the call and keep its name, but leave privacy
        // off.
        s.set(Settings::autoDetectMeetings, false);
        detector.startMonitoring();
        platform.audioHardware.captureMicrophone("us.zoom.xos", 300);
        platform.runLoop.advance(1);
        // Two seconds after the capture ends the call still counts as active, which is the quiet
        // stretch this test needs.
        platform.audioHardware.stopMicrophone(300);
        platform.runLoop.advance(2);
        ASSERT_TRUE(s.isMeetingActive());
        ASSERT_FALSE(s.isPrivacyActive());
        if (c.clearKeptName) s.activeMeetingApp = std::nullopt;

        s.set(Settings::autoDetectMeetings, true); // switching it on rechecks at once
        EXPECT_TRUE(s.isPrivacyActive());
        EXPECT_EQ(app.get<PrivacyHistory>().sessions().front().label, c.label);
    }
}

TEST_F(MeetingDetectorTest, PassesThatSeeNothingNewAnnounceNothing) {
    detector().startMonitoring();
    captureZoom();
    sim.runLoop.advance(1);
    ASSERT_TRUE(state().isPrivacyActive());
    int announced = 0;
    // Connected after the arming pass, so the announcements from switching on aren't counted.
    auto watch = state().objectWillChange.connect([&] { ++announced; });
    sim.runLoop.advance(5);
    EXPECT_EQ(announced, 0) << "a call heard as before";

    sim.audioHardware.stopMicrophone(sim.workspace.application("us.zoom.xos")->pid);
    sim.runLoop.advance(1);
    EXPECT_EQ(announced, 1) << "the countdown appears";
    sim.runLoop.advance(5);
    EXPECT_EQ(announced, 1) << "and stays as it is";
}

TEST_F(MeetingDetectorTest, ApplicationsWithoutABundleIdentifierAreLeftOut) {
    launch("us.zoom.xos", "zoom.us");
    // The tool is in front but has no bundle identifier, and only the camera is on, so neither the
    // front application nor a capturing process can supply the name.
    const auto tool = sim.workspace.launch(RunningApplication{0, std::nullopt, "a tool"});
    sim.workspace.activate(tool);
    sim.cameras.cameraOn();
    detector().startMonitoring();
    sim.runLoop.advance(1);
    EXPECT_EQ(state().activeMeetingApp(), "Zoom") << "named from the running applications, none in front";
}

} // namespace
} // namespace qc
