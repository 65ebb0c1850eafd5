/*
 * Feeds an AudioSnapshot the way a sound server connection would, with putDevice, putStream,
 * removeStream and setConnected, and checks what its readers get back. The fixture puts two
 * devices before any connection is announced, and each test then calls setConnected(true), since
 * queries answer nullopt until that call. Processes are not put directly: they follow from the
 * streams, grouped by pid, and a stream's device decides whether it counts as input or output. The
 * tests compare whole lists of Seen rows, so object order matters as well as content.
 */
#include "adapters/pulse/AudioSnapshot.h"

#include <gtest/gtest.h>

#include <map>

namespace qc {
namespace {

using Kind = AudioSnapshot::StreamKind;
using Device = AudioSnapshot::DeviceKind;

// What a reader sees of every process object: program (or "-"), pid, input, output.
struct Seen {
    std::string program;
    std::optional<std::int32_t> pid;
    bool input = false;
    bool output = false;
    bool operator==(const Seen&) const = default;
};

// Reads in two steps, the count first and then that many identifiers. A snapshot that answers
// nothing gives an empty list here, the same as one without processes, so tests that must tell the
// two apart ask objectCount themselves.
std::vector<Seen> processes(AudioSnapshot& audio) {
    std::vector<Seen> seen;
    const auto count = audio.objectCount(AudioObjectList::processes);
    if (!count) return seen;
    const auto ids =
        audio.fillObjects(AudioObjectList::processes, *count).value_or(std::vector<AudioObjectId>{});
    for (AudioObjectId id : ids) {
        seen.push_back(Seen{audio.bundleId(id).value_or("-"), audio.processId(id),
                            audio.isRunningInput(id).value_or(false),
                            audio.isRunningOutput(id).value_or(false)});
    }
    return seen;
}

// The server's news as the connection writes it: a microphone (source 1), a monitor's source (9) that the
// connection never passes on, speakers (sink 0).
class Snapshot : public ::testing::Test {
protected:
    void SetUp() override {
        // Both devices have two channels; the flag is what isRunningSomewhere answers, true for
        // the microphone and false for the speakers.
        audio.putDevice(Device::input, 1, {2, true});
        audio.putDevice(Device::output, 0, {2, false});
    }
    AudioSnapshot audio;
};

TEST_F(Snapshot, NothingIsAnsweredBeforeTheFirstCompletePicture) {
    // The stream is known by its kind and index 5; the braces hold the device index, whether it is
    // corked, the pid and the program.
    audio.putStream(Kind::recording, 5, {1, false, 100, "zoom"});
    EXPECT_EQ(audio.objectCount(AudioObjectList::processes), std::nullopt);
    EXPECT_EQ(audio.fillObjects(AudioObjectList::devices, 4), std::nullopt);
    EXPECT_EQ(audio.isRunningInput(1), std::nullopt);
    EXPECT_EQ(audio.isRunningSomewhere(1), std::nullopt);

    // What was put before the connection was complete is kept, not dropped: the same stream now
    // shows up without being put again.
    audio.setConnected(true);
    EXPECT_EQ(processes(audio), (std::vector<Seen>{{"zoom", 100, true, false}}));
}

TEST_F(Snapshot, StreamsMakeOneProcessObjectPerApplicationProcess) {
    audio.setConnected(true);
    // The recording and the playback of pid 100 fold into one row with both directions set, while
    // pid 200 only plays.
    audio.putStream(Kind::recording, 5, {1, false, 100, "zoom"});
    audio.putStream(Kind::playback, 6, {0, false, 100, "zoom"});
    audio.putStream(Kind::playback, 7, {0, false, 200, "player"});
    // Source 9 was never put as a device, so the process is listed but has no running input.
    audio.putStream(Kind::recording, 8, {9, false, 300, "recorder"}); // records what is played
    audio.putStream(Kind::recording, 9, {1, true, 400, "paused"});    // corked
    // Without a pid there is nothing to group by, so two such streams stay two objects.
    audio.putStream(Kind::recording, 10, {1, false, std::nullopt, std::nullopt});
    audio.putStream(Kind::recording, 11, {1, false, std::nullopt, std::nullopt});

    EXPECT_EQ(processes(audio), (std::vector<Seen>{{"zoom", 100, true, true},
                                                   {"player", 200, false, true},
                                                   {"recorder", 300, false, false},
                                                   {"paused", 400, false, false},
                                                   {"-", std::nullopt, true, false},
                                                   {"-", std::nullopt, true, false}}));
}

TEST_F(Snapshot, DevicesAreSourcesWithInputAndSinksWithOutput) {
    audio.setConnected(true);
    const auto devices =
        audio.fillObjects(AudioObjectList::devices, 4).value_or(std::vector<AudioObjectId>{});
    ASSERT_EQ(devices.size(), 2u);
    // Sorts the identifiers by whether they have input channels, so no order of the list is
    // assumed. Were both devices on one side, the other lookup would give 0 and the checks below
    // would fail.
    std::map<bool, AudioObjectId> byInput;
    for (AudioObjectId id : devices)
        byInput[audio.streamChannels(id, AudioScope::input).has_value()] = id;
    const AudioObjectId mic = byInput[true];
    const AudioObjectId speakers = byInput[false];
    EXPECT_EQ(audio.streamChannels(mic, AudioScope::input), std::vector<std::uint32_t>{2});
    EXPECT_EQ(audio.streamChannels(mic, AudioScope::output), std::nullopt);
    EXPECT_EQ(audio.streamChannels(speakers, AudioScope::output), std::vector<std::uint32_t>{2});
    EXPECT_EQ(audio.isRunningSomewhere(mic), true);
    EXPECT_EQ(audio.isRunningSomewhere(speakers), false);

    // A microphone unplugged: its recording streams no longer count as input.
    audio.putStream(Kind::recording, 5, {1, false, 100, "zoom"});
    // The stream itself stays: its process is still listed, only the input flag drops.
    audio.removeDevice(Device::input, 1);
    EXPECT_EQ(audio.isRunningSomewhere(mic), std::nullopt);
    EXPECT_EQ(processes(audio), (std::vector<Seen>{{"zoom", 100, false, false}}));
}

TEST_F(Snapshot, AnIdentifierThatWentAwayIsNeverHandedToAnotherObject) {
    audio.setConnected(true);
    audio.putStream(Kind::recording, 5, {1, false, 100, "zoom"});
    const AudioObjectId zoom = audio.fillObjects(AudioObjectList::processes, 1)->at(0);
    audio.removeStream(Kind::recording, 5);
    EXPECT_EQ(audio.objectCount(AudioObjectList::processes), 0u);
    EXPECT_EQ(audio.bundleId(zoom), std::nullopt);

    // A reader still holding the old identifier must get nullopt, not the new program's answers.
    audio.putStream(Kind::recording, 6, {1, false, 200, "teams"});
    EXPECT_NE(audio.fillObjects(AudioObjectList::processes, 1)->at(0), zoom);
    EXPECT_EQ(audio.bundleId(zoom), std::nullopt);
}

TEST_F(Snapshot, ALostConnectionForgetsEverythingAndCountsAsAChange) {
    audio.setConnected(true);
    audio.putStream(Kind::recording, 5, {1, false, 100, "zoom"});
    // A wait of zero milliseconds only polls: it is false while the generation still equals the
    // one passed in, and true once it has moved on.
    const auto before = audio.generation();
    EXPECT_FALSE(audio.waitForChange(before, std::chrono::milliseconds(0)));

    audio.setConnected(false);
    EXPECT_TRUE(audio.waitForChange(before, std::chrono::milliseconds(0)));
    EXPECT_EQ(audio.objectCount(AudioObjectList::processes), std::nullopt);
    // Connected again, the counts are 0 and no longer nullopt. The fixture's devices are gone too,
    // so a connection has to put everything anew.
    audio.setConnected(true);
    EXPECT_EQ(audio.objectCount(AudioObjectList::processes), 0u);
    EXPECT_EQ(audio.objectCount(AudioObjectList::devices), 0u);
}

} // namespace
} // namespace qc
