/*
 * Runs the microphone checks against simulated audio hardware and compares the answers with
 * expected ones. In the table tests a row's arrange function sets up a fresh SimAudioHardware,
 * which is then handed to static functions of AudioInputMonitor, so no row inherits state from the
 * one before. One group asks which processes capture, another whether an input device is busy. The
 * tests between them look at the object lists underneath, and the simulation's read counters show
 * what was asked for.
 */
#include "detection/AudioInputMonitor.h"
#include "platform/sim/SimAudioHardware.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace qc {
namespace {

using Ids = std::set<std::string>;
using Mic = SimAudioHardware;

// The expected answer has three forms: nullopt means the capture state could not be determined, an
// empty set means it is known that nobody captures, and a filled set names the capturing
// applications.
struct CaptureCase {
    std::string name;
    std::function<void(SimAudioHardware&)> arrange;
    std::optional<Ids> expected;
};

TEST(AudioInputMonitorTest, NamesTheProcessesCapturingTheMicrophone) {
    const std::vector<CaptureCase> cases{
        {"no process objects: unknown", [](SimAudioHardware&) {}, std::nullopt},
        {"one application captures", [](SimAudioHardware& a) { a.captureMicrophone("us.zoom.xos", 300); },
         Ids{"us.zoom.xos"}},
        {"two processes of one application give one entry",
         [](SimAudioHardware& a) {
             a.captureMicrophone("us.zoom.xos", 300);
             a.captureMicrophone("us.zoom.xos", 301);
         },
         Ids{"us.zoom.xos"}},
        {"a process without a bundle identifier is named by its process id",
         [](SimAudioHardware& a) { a.captureMicrophone("", 4711); }, Ids{"pid:4711"}},
        {"an unreadable bundle identifier falls back to the process id",
         [](SimAudioHardware& a) {
             a.captureMicrophone("us.zoom.xos", 300);
             a.failRead(AudioRead::bundleId);
         },
         Ids{"pid:300"}},
        {"an unreadable process id too gives -1",
         [](SimAudioHardware& a) {
             a.process("", 300).bundleId.reset();
             a.captureMicrophone("", 300);
             a.failRead(AudioRead::processId);
         },
         Ids{"pid:-1"}},
        {"a process whose input flag cannot be read is skipped",
         [](SimAudioHardware& a) {
             a.captureMicrophone("us.zoom.xos", 300);
             a.captureMicrophone("com.apple.FaceTime", 301);
             // process() has to return the object already made for pid 300 here. A new object
             // would take the failed read instead, and us.zoom.xos would stay in the answer.
             a.failRead(AudioRead::runningInput, a.process("", 300).id);
         },
         Ids{"com.apple.FaceTime"}},
        {"only output running while the microphone is busy: known to be nobody",
         [](SimAudioHardware& a) {
             // One process with running output is enough for the list to be believed, so the
             // answer is an empty set. The next row has the same busy device but no process
             // running in either direction, and there the answer is nullopt.
             a.process("com.apple.Music", 200).runningOutput = true;
             a.device(Mic::kBuiltInMicrophone)->running = true;
         },
         Ids{}},
        {"no process runs audio yet the microphone is busy: unknown",
         [](SimAudioHardware& a) {
             a.process("com.apple.Music", 200);
             a.device(Mic::kBuiltInMicrophone)->running = true;
         },
         std::nullopt},
        {"processes listed, microphone idle, none capturing",
         [](SimAudioHardware& a) { a.process("com.apple.Music", 200); }, Ids{}},
        {"the process list cannot be sized: unknown",
         [](SimAudioHardware& a) {
             a.captureMicrophone("us.zoom.xos", 300);
             // The list is read in two steps, its size and then its contents. A failure of either
             // gives nullopt, not an empty set, which would claim that nobody captures.
             a.failRead(AudioRead::objectCount);
         },
         std::nullopt},
        {"the process list cannot be filled: unknown",
         [](SimAudioHardware& a) {
             a.captureMicrophone("us.zoom.xos", 300);
             a.failRead(AudioRead::fillObjects);
         },
         std::nullopt},
        {"a process that quits while the list is read is left out",
         [](SimAudioHardware& a) {
             a.captureMicrophone("us.zoom.xos", 300);
             a.captureMicrophone("com.apple.FaceTime", 301);
             // The second process goes away between sizing and filling, so two entries are
             // expected and one is filled.
             a.shrinkBeforeNextFill(AudioObjectList::processes, 1);
         },
         Ids{"us.zoom.xos"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimAudioHardware audio;
        c.arrange(audio);
        EXPECT_EQ(AudioInputMonitor::capturingBundleIDs(audio), c.expected);
        EXPECT_EQ(audio.unknownObjectReads(), 0u) << "only listed objects are asked";
    }
}

// Four processes give four input flag reads. The two that capture are asked for a bundle
// identifier, and pid 301, whose identifier is empty, also for its process id. The other two are
// asked for their output flag.
TEST(AudioInputMonitorTest, AsksEachProcessOnlyWhatItsAnswerNeeds) {
    SimAudioHardware audio;
    audio.captureMicrophone("us.zoom.xos", 300);
    audio.captureMicrophone("", 301);
    audio.process("com.apple.Music", 200).runningOutput = true;
    audio.process("com.apple.Mail", 201);
    AudioInputMonitor::capturingBundleIDs(audio);
    EXPECT_EQ(audio.readsOf(AudioRead::runningInput), 4u);
    EXPECT_EQ(audio.readsOf(AudioRead::bundleId), 2u) << "only processes running input";
    EXPECT_EQ(audio.readsOf(AudioRead::processId), 1u) << "only without a bundle identifier";
    EXPECT_EQ(audio.readsOf(AudioRead::runningOutput), 2u) << "only processes not running input";
}

TEST(AudioInputMonitorTest, ListsThatShrinkOrGrowWhileReadKeepOnlyWhatWasFilled) {
    SimAudioHardware audio;
    for (int pid = 1; pid <= 5; ++pid)
        audio.process("app" + std::to_string(pid), pid);
    audio.shrinkBeforeNextFill(AudioObjectList::processes, 2);
    const auto shrunk = AudioInputMonitor::systemObjects(audio, AudioObjectList::processes);
    ASSERT_EQ(shrunk.size(), 3u) << "no identifier is invented for the objects that went away";
    for (std::size_t i = 0; i < shrunk.size(); ++i)
        EXPECT_EQ(shrunk[i], audio.processes[i].id);

    // The simulated hardware starts with the built-in microphone and speakers, so losing two
    // devices leaves an empty list, for the second call as well.
    audio.shrinkBeforeNextFill(AudioObjectList::devices, 2);
    EXPECT_TRUE(AudioInputMonitor::systemObjects(audio, AudioObjectList::devices).empty());
    EXPECT_TRUE(AudioInputMonitor::allInputDevices(audio).empty());
    EXPECT_EQ(audio.unknownObjectReads(), 0u);
}

TEST(AudioInputMonitorTest, InputDevicesAreThoseWithAnInputChannel) {
    SimAudioHardware audio;
    audio.devices.push_back({50, {0, 2}, {2}, false}); // a headset: a silent buffer, then two channels
    audio.devices.push_back({51, {0}, {}, false});     // input buffers without channels
    audio.devices.push_back({52, {1}, {}, false});
    // The failure is limited to device 52, which has a channel and would otherwise be listed.
    // Device 51 is left out because its buffers add up to no channels.
    audio.failRead(AudioRead::inputStreams, 52);
    EXPECT_EQ(AudioInputMonitor::allInputDevices(audio),
              (std::vector<AudioObjectId>{Mic::kBuiltInMicrophone, 50}));
}

// The two results are for the same hardware, with false and then true as the second argument of
// deviceLevelMicrophoneActive.
struct DeviceCase {
    std::string name;
    std::function<void(SimAudioHardware&)> arrange;
    bool withoutIndicator;
    bool withIndicator;
};

TEST(AudioInputMonitorTest, DeviceLevelMicrophone) {
    // A device with channels in both directions has a single running flag, so being busy does not
    // tell recording from playback. The second argument decides whether such a device counts.
    const auto headset = [](SimAudioHardware& a) {
        a.device(Mic::kBuiltInMicrophone)->inputChannels = {1};
        a.device(Mic::kBuiltInMicrophone)->outputChannels = {2};
        a.device(Mic::kBuiltInMicrophone)->running = true;
    };
    const std::vector<DeviceCase> cases{
        {"no busy device", [](SimAudioHardware&) {}, false, false},
        {"a busy microphone without output",
         [](SimAudioHardware& a) { a.device(Mic::kBuiltInMicrophone)->running = true; }, true, true},
        {"a busy headset counts only with the indicator", headset, false, true},
        {"a busy headset whose output cannot be read counts",
         [&](SimAudioHardware& a) {
             headset(a);
             // With its output streams unreadable the device is treated as having no output, so it
             // counts even without the indicator.
             a.failRead(AudioRead::outputStreams);
         },
         true, true},
        {"a device whose running state cannot be read does not count",
         [](SimAudioHardware& a) {
             a.device(Mic::kBuiltInMicrophone)->running = true;
             a.failRead(AudioRead::runningSomewhere);
         },
         false, false},
        {"busy speakers are no microphone",
         [](SimAudioHardware& a) { a.device(Mic::kBuiltInSpeakers)->running = true; }, false, false},
        {"no input device listed", [](SimAudioHardware& a) { a.devices.clear(); }, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimAudioHardware audio;
        c.arrange(audio);
        EXPECT_EQ(AudioInputMonitor::deviceLevelMicrophoneActive(audio, false), c.withoutIndicator);
        EXPECT_EQ(AudioInputMonitor::deviceLevelMicrophoneActive(audio, true), c.withIndicator);
    }
}

} // namespace
} // namespace qc
