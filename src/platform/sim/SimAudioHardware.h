#pragma once

#include "platform/AudioHardware.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qc {

// The reads a test can make fail, one per property the audio hardware answers.
enum class AudioRead {
    objectCount,
    fillObjects,
    runningInput,
    runningOutput,
    bundleId,
    processId,
    runningSomewhere,
    inputStreams,
    outputStreams,
};

// Audio processes and devices in memory. Starts with a built-in microphone (input only) and built-in
// speakers (output only), both idle, and no process objects. A test or scenario says in one line who
// captures the microphone; it can also edit the lists directly for odd cases.
class SimAudioHardware final : public AudioHardware {
public:
    struct Process {
        AudioObjectId id = 0;
        std::int32_t pid = -1;
        std::optional<std::string> bundleId; // absent: the process has none
        bool runningInput = false;
        bool runningOutput = false;
    };
    struct Device {
        AudioObjectId id = 0;
        std::vector<std::uint32_t> inputChannels;  // channel count per input buffer
        std::vector<std::uint32_t> outputChannels; // channel count per output buffer
        bool running = false;
    };

    static constexpr AudioObjectId kBuiltInMicrophone = 40;
    static constexpr AudioObjectId kBuiltInSpeakers = 41;
    // Names every object in failRead.
    static constexpr AudioObjectId kEveryObject = 0;

    SimAudioHardware();

    std::optional<std::size_t> objectCount(AudioObjectList list) override;
    std::optional<std::vector<AudioObjectId>> fillObjects(AudioObjectList list,
                                                          std::size_t capacity) override;
    std::optional<bool> isRunningInput(AudioObjectId process) override;
    std::optional<bool> isRunningOutput(AudioObjectId process) override;
    std::optional<std::string> bundleId(AudioObjectId process) override;
    std::optional<std::int32_t> processId(AudioObjectId process) override;
    std::optional<bool> isRunningSomewhere(AudioObjectId device) override;
    std::optional<std::vector<std::uint32_t>> streamChannels(AudioObjectId device, AudioScope scope) override;

    // This application captures the microphone: its process object (made on first use) runs input and the
    // built-in microphone is busy.
    void captureMicrophone(const std::string& bundleId, std::int32_t pid);
    // The process stops capturing; the built-in microphone goes idle once no process runs input.
    void stopMicrophone(std::int32_t pid);
    // The process's audio object goes away (the application quit or closed its audio).
    void removeProcess(std::int32_t pid);
    // The process object of this process, made (idle) on first use.
    Process& process(const std::string& bundleId, std::int32_t pid);
    Device* device(AudioObjectId id);

    // The hardware the next run of the application finds: the same processes and devices in the same
    // state (failures and counts are the test's, not the hardware's, and start afresh).
    void carryOver(const SimAudioHardware& before);

    // This read fails, for one object or for every object.
    void failRead(AudioRead read, AudioObjectId object = kEveryObject);
    void clearFailures() { failing_.clear(); }
    // Between the next size query of this list and its fill, the last `count` objects go away, as when
    // processes quit while the list is being read.
    void shrinkBeforeNextFill(AudioObjectList list, std::size_t count);

    // How many times each read was made (a test can see which reads a probe needs).
    std::size_t readsOf(AudioRead read) const { return reads_[static_cast<std::size_t>(read)]; }
    // Reads of an object that is not listed: a reader that invents identifiers shows up here.
    std::size_t unknownObjectReads() const { return unknownObjectReads_; }

    std::vector<Process> processes;
    std::vector<Device> devices;

private:
    bool fails(AudioRead read, AudioObjectId object);
    const Process* findProcess(AudioObjectId id);
    const Device* findDevice(AudioObjectId id);
    void settleMicrophone();

    std::set<std::pair<AudioRead, AudioObjectId>> failing_;
    std::array<std::size_t, 2> shrinkBeforeFill_{};
    std::array<std::size_t, 9> reads_{};
    std::size_t unknownObjectReads_ = 0;
    AudioObjectId nextProcessObject_ = 100;
};

} // namespace qc
