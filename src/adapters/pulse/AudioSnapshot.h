#pragma once

#include "platform/AudioHardware.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qc {

// What the sound server last told about its streams and devices, kept so that the audio hardware can be
// read at any time without waiting for the server. The connection writes it from its own thread; reads
// come from the main thread; both hold one mutex only for as long as it takes to copy a few fields.
//
// The server's streams are grouped into process objects, one per application process (helpers already
// resolved to their application by the writer): a process runs input while one of its recording streams
// plays from an input device, and output while one of its playback streams plays. Input devices are the
// server's sources that are not a monitor of an output (a monitor carries what is played, not what a
// microphone hears); output devices are its sinks. Identifiers are handed out on first sight and never
// reused while the snapshot lives, so a stale identifier reads as gone rather than as another object.
class AudioSnapshot final : public AudioHardware {
public:
    enum class StreamKind { recording, playback };
    enum class DeviceKind { input, output };

    struct Stream {
        std::uint32_t device = 0;           // the server's index of its source or sink
        bool corked = false;                // paused by its application
        std::optional<std::int32_t> pid;    // the owning application's process, when known
        std::optional<std::string> program; // the owning application's program name, when known
    };
    struct Device {
        std::uint32_t channels = 0;
        bool running = false;
    };

    // Before the first complete picture, and after the connection is lost, every read fails.
    void setConnected(bool connected);
    bool connected() const;

    void putStream(StreamKind kind, std::uint32_t index, Stream stream);
    void removeStream(StreamKind kind, std::uint32_t index);
    void putDevice(DeviceKind kind, std::uint32_t index, Device device);
    void removeDevice(DeviceKind kind, std::uint32_t index);

    // Counts every change; waitForChange returns once the count differs from `seen` (true) or the time is
    // up (false). For whoever needs to know that the server's news has arrived.
    std::uint64_t generation() const;
    bool waitForChange(std::uint64_t seen, std::chrono::milliseconds timeout) const;

    std::optional<std::size_t> objectCount(AudioObjectList list) override;
    std::optional<std::vector<AudioObjectId>> fillObjects(AudioObjectList list,
                                                          std::size_t capacity) override;
    std::optional<bool> isRunningInput(AudioObjectId process) override;
    std::optional<bool> isRunningOutput(AudioObjectId process) override;
    // The application's program name ("zoom", "firefox"): the identifier applications have here.
    std::optional<std::string> bundleId(AudioObjectId process) override;
    std::optional<std::int32_t> processId(AudioObjectId process) override;
    std::optional<bool> isRunningSomewhere(AudioObjectId device) override;
    std::optional<std::vector<std::uint32_t>> streamChannels(AudioObjectId device, AudioScope scope) override;

private:
    struct ProcessObject {
        AudioObjectId id = 0;
        std::optional<std::int32_t> pid;
        std::optional<std::string> program;
        bool runningInput = false;
        bool runningOutput = false;
    };
    struct DeviceObject {
        AudioObjectId id = 0;
        DeviceKind kind = DeviceKind::input;
        std::uint32_t channels = 0;
        bool running = false;
    };
    using StreamKey = std::pair<StreamKind, std::uint32_t>;
    using DeviceKey = std::pair<DeviceKind, std::uint32_t>;

    void rebuildLocked();
    AudioObjectId idForLocked(const std::string& key);
    const ProcessObject* processLocked(AudioObjectId id) const;
    const DeviceObject* deviceLocked(AudioObjectId id) const;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool connected_ = false;
    std::uint64_t generation_ = 0;
    std::map<StreamKey, Stream> streams_;
    std::map<DeviceKey, Device> devices_;
    // What the reads answer from, rebuilt after every change.
    std::vector<ProcessObject> processObjects_;
    std::vector<DeviceObject> deviceObjects_;
    std::map<std::string, AudioObjectId> ids_;
    AudioObjectId nextId_ = 1;
};

} // namespace qc
