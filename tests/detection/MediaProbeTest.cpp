/*
 * Checks detection one pass at a time: a test sets up simulated audio and camera hardware and the
 * call rules, calls pass(), and reads the signs that come back. The probe, the sustain tracker and
 * the clock stay in the fixture, so successive passes form one timeline. Counters on the hardware
 * reads and on the indicator callback also show which lookups a pass leaves out.
 */
#include "detection/MediaProbe.h"
#include "platform/sim/SimAudioHardware.h"
#include "platform/sim/SimCameras.h"

#include <gtest/gtest.h>

namespace qc {
namespace {

// The probes over the simulated hardware, one pass at a time, with an indicator the test switches and
// counts the looks at.
class MediaProbeTest : public ::testing::Test {
protected:
    // Samples at the current t and then moves the clock on by a second, so the first pass is at t
    // = 0 and the sixteenth at t = 15.
    MediaSigns pass(bool remoteSession = false) {
        const auto signs = probe.sample(
            sustain, rules, remoteSession,
            [this] {
                ++indicatorLooks;
                return indicatorOnScreen;
            },
            Date::since1970(t));
        t += 1;
        return signs;
    }

    SimAudioHardware audio;
    SimCameras cameras;
    // Built from audio and cameras, so it has to be declared after them.
    MediaProbe probe{audio, cameras};
    PrivacyIndicator::SustainTracker sustain;
    CallRules rules = CallRules::make({}, {}, true, false);
    bool indicatorOnScreen = false;
    int indicatorLooks = 0;
    double t = 0;
};

TEST_F(MediaProbeTest, AnApplicationCapturingIsTheMicrophone) {
    audio.captureMicrophone("us.zoom.xos", 300);
    cameras.cameraOn();
    const auto signs = pass();
    EXPECT_EQ(signs.capturing, (std::set<std::string>{"us.zoom.xos"}));
    EXPECT_TRUE(signs.microphone);
    EXPECT_TRUE(signs.camera);
    EXPECT_FALSE(signs.indicatorSustained);
}

TEST_F(MediaProbeTest, IgnoredApplicationsAccountForMicrophoneIndicatorAndCamera) {
    // The last field of the entry is what differs from the next test: with true the ignored
    // application accounts for the camera as well, with false the camera still counts.
    rules = CallRules::make({}, {{"com.example.Dictation", "Dictation", true}}, true, false);
    audio.captureMicrophone("com.example.Dictation", 300);
    cameras.cameraOn();
    indicatorOnScreen = true;
    // Twenty passes reach t = 19, beyond the fifteen seconds a lit indicator needs, so a false
    // here can't come from too short a run.
    for (int i = 0; i < 20; ++i) {
        const auto signs = pass();
        EXPECT_FALSE(signs.microphone);
        EXPECT_FALSE(signs.camera);
        EXPECT_FALSE(signs.indicatorSustained);
    }
    EXPECT_EQ(indicatorLooks, 0) << "the window list is not read for an indicator that cannot count";
    EXPECT_EQ(cameras.readsOf(CameraRead::runningSomewhere), 0u);
}

TEST_F(MediaProbeTest, AnIgnoredApplicationThatDoesNotCoverTheCameraLeavesItCounted) {
    rules = CallRules::make({}, {{"com.example.Dictation", "Dictation", false}}, true, false);
    audio.captureMicrophone("com.example.Dictation", 300);
    cameras.cameraOn();
    const auto signs = pass();
    EXPECT_FALSE(signs.microphone);
    EXPECT_TRUE(signs.camera);
}

TEST_F(MediaProbeTest, AnIgnoredApplicationBesideAnotherCapturingAccountsForNothing) {
    rules = CallRules::make({}, {{"com.example.Dictation", "Dictation", true}}, true, false);
    audio.captureMicrophone("com.example.Dictation", 300);
    audio.captureMicrophone("us.zoom.xos", 301);
    cameras.cameraOn();
    const auto signs = pass();
    EXPECT_TRUE(signs.microphone);
    EXPECT_TRUE(signs.camera);
}

TEST_F(MediaProbeTest, UnknownAttributionFallsBackToTheDevice) {
    audio.device(SimAudioHardware::kBuiltInMicrophone)->running = true; // busy, but no process listed
    const auto signs = pass();
    // Absent, not an empty set: nobody knows who is capturing, so the microphone sign rests on the
    // device running.
    EXPECT_EQ(signs.capturing, std::nullopt);
    EXPECT_TRUE(signs.microphone);
    EXPECT_EQ(audio.readsOf(AudioRead::outputStreams), 1u);

    audio.device(SimAudioHardware::kBuiltInMicrophone)->running = false;
    audio.captureMicrophone("us.zoom.xos", 300);
    // The fallback pass above has already read the streams once, so only the difference counts.
    const auto before = audio.readsOf(AudioRead::outputStreams);
    pass();
    EXPECT_EQ(audio.readsOf(AudioRead::outputStreams), before) << "no device probe when attribution works";
}

TEST_F(MediaProbeTest, TheIndicatorCountsFromItsFifteenthSecond) {
    indicatorOnScreen = true;
    // These passes fall at t = 0 to 14; the next one, at t = 15, is the first to count.
    for (int second = 0; second < 15; ++second)
        EXPECT_FALSE(pass().indicatorSustained);
    EXPECT_TRUE(pass().indicatorSustained);
    indicatorOnScreen = false;
    EXPECT_FALSE(pass().indicatorSustained);
}

TEST_F(MediaProbeTest, ARemoteSessionsIndicatorDoesNotCount) {
    indicatorOnScreen = true;
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(pass(true).indicatorSustained);
    EXPECT_EQ(indicatorLooks, 0);
}

TEST_F(MediaProbeTest, WithoutCamerasTheSandboxedEditionTakesASustainedIndicatorForOne) {
    rules.sandboxed = true;
    // With no camera device left, the camera sign can only come from the indicator.
    cameras.devices.clear();
    indicatorOnScreen = true;
    MediaSigns signs;
    // The bound is inclusive: sixteen passes, of which signs keeps the last, at t = 15.
    for (int second = 0; second <= 15; ++second)
        signs = pass();
    EXPECT_TRUE(signs.indicatorSustained);
    EXPECT_TRUE(signs.camera);
    EXPECT_FALSE(signs.microphone);
}

} // namespace
} // namespace qc
