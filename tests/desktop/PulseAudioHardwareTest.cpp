// The audio hardware through a real sound server that the test starts: recording and playback clients
// appear as processes running input and output, a lost server makes every read fail, a new one is found
// again. Skipped, saying why, only where the server cannot start.
#include "PulseAudioTest.h"

#include <csignal>

namespace qc::test {
namespace {

using namespace std::chrono_literals;

TEST_F(PulseAudio, ARecordingClientIsAProcessRunningInputUnderItsProgramName) {
    // Nobody uses audio yet: no process object, so attribution is unknown, and the microphone is idle.
    EXPECT_EQ(capturing(), std::nullopt);
    EXPECT_FALSE(AudioInputMonitor::deviceLevelMicrophoneActive(*audio, false));
    EXPECT_EQ(AudioInputMonitor::allInputDevices(*audio).size(), 1u)
        << "the monitor of the output is no microphone";

    // A meeting client recording the microphone, and a player (named by its own program) playing sound.
    auto meeting = server.client(
        "parecord", {"--device=microphone", "--property=application.process.binary=zoom", "/dev/null"});
    auto player = server.client("pacat", {"--playback", "/dev/zero"});
    ASSERT_TRUE(meeting->started() && player->started());
    ASSERT_TRUE(
        waitUntil(*audio, [&] { return capturing() == Capturing{{"zoom"}} && processOf("pacat") != 0; }))
        << "capturing: " << (capturing() ? std::to_string(capturing()->size()) : "unknown");

    const AudioObjectId zoom = processOf("zoom");
    EXPECT_EQ(audio->processId(zoom), meeting->pid());
    EXPECT_EQ(audio->isRunningInput(zoom), true);
    const AudioObjectId pacat = processOf("pacat");
    EXPECT_EQ(audio->processId(pacat), player->pid());
    EXPECT_EQ(audio->isRunningInput(pacat), false);
    EXPECT_EQ(audio->isRunningOutput(pacat), true);
    // The microphone's own state is news of its own, which may come a moment after the stream's.
    EXPECT_TRUE(
        waitUntil(*audio, [&] { return AudioInputMonitor::deviceLevelMicrophoneActive(*audio, false); }));

    // The meeting ends: only the player is left, which captures nothing.
    meeting->signal(SIGTERM);
    meeting->waitForExit(5s);
    ASSERT_TRUE(waitUntil(*audio, [&] { return capturing() == Capturing{std::set<std::string>{}}; }));
    EXPECT_EQ(audio->bundleId(zoom), std::nullopt) << "an object that went away reads as gone";
    ASSERT_TRUE(
        waitUntil(*audio, [&] { return !AudioInputMonitor::deviceLevelMicrophoneActive(*audio, false); }));
}

TEST_F(PulseAudio, WithoutAServerEveryReadFailsUntilOneComesBack) {
    auto meeting = server.client(
        "parecord", {"--device=microphone", "--property=application.process.binary=zoom", "/dev/null"});
    ASSERT_TRUE(waitUntil(*audio, [&] { return capturing() == Capturing{{"zoom"}}; }));

    server.stop();
    ASSERT_TRUE(waitUntil(*audio, [&] { return !audio->snapshot().connected(); }));
    EXPECT_EQ(audio->objectCount(AudioObjectList::processes), std::nullopt);
    EXPECT_EQ(capturing(), std::nullopt);
    EXPECT_FALSE(AudioInputMonitor::deviceLevelMicrophoneActive(*audio, true));
    meeting.reset();

    // A new server at the same place (the desktop's sound server restarted) is found again by itself.
    ASSERT_TRUE(server.start()) << server.problem();
    ASSERT_TRUE(waitUntil(*audio, [&] { return audio->snapshot().connected(); })) << server.exitReport();
    EXPECT_EQ(capturing(), std::nullopt);
    EXPECT_EQ(AudioInputMonitor::allInputDevices(*audio).size(), 1u);
}

TEST(PulseAudioAbsent, NoServerIsNoMicrophoneRatherThanAnError) {
    PulseAudioHardware audio(PulseAudioOptions{"unix:/nonexistent/quietcurtain/native", "/proc", 20ms});
    // Give it the chance to fail a few times: it must keep reading as unknown, never crash or block.
    waitUntil(
        audio, [] { return false; }, 100ms);
    EXPECT_FALSE(audio.snapshot().connected());
    EXPECT_EQ(AudioInputMonitor::capturingBundleIDs(audio), std::nullopt);
    EXPECT_FALSE(AudioInputMonitor::deviceLevelMicrophoneActive(audio, true));
}

} // namespace
} // namespace qc::test
