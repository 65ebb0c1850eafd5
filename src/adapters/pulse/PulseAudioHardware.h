#pragma once

#include "adapters/pulse/AudioSnapshot.h"
#include "platform/AudioHardware.h"

#include <chrono>
#include <memory>
#include <string>

namespace qc {

struct PulseAudioOptions {
    // The server to talk to ("unix:/run/user/1000/pulse/native"); empty for the one the environment names
    // (PULSE_SERVER, or the user's runtime folder). A server is never started for us.
    std::string server;
    // Where processes are looked up to count a helper process as its application.
    std::string procRoot = "/proc";
    // How long to wait before trying again when there is no server or the connection was lost.
    std::chrono::milliseconds retry = std::chrono::seconds(5);
};

// The audio hardware through the desktop's sound server (PulseAudio, or PipeWire serving the same
// protocol). A connection on a thread of its own lists the server's recording and playback streams,
// sources and sinks, then follows the server's change events; reads are answered at once from what it
// last heard (AudioSnapshot), so a detection pass never waits for the server.
//
// Applications are named by their program, the name a client reports as its binary ("zoom", "firefox"),
// and a helper process by its application's program and process (ProcessTree). Without a server every
// read fails, as the detection expects of missing audio data; the connection keeps trying again.
class PulseAudioHardware final : public AudioHardware {
public:
    explicit PulseAudioHardware(const PulseAudioOptions& options = PulseAudioOptions{});
    ~PulseAudioHardware() override;
    PulseAudioHardware(const PulseAudioHardware&) = delete;
    PulseAudioHardware& operator=(const PulseAudioHardware&) = delete;

    // Whether the server has been heard from, and a way to wait for its next news.
    const AudioSnapshot& snapshot() const { return snapshot_; }

    std::optional<std::size_t> objectCount(AudioObjectList list) override {
        return snapshot_.objectCount(list);
    }
    std::optional<std::vector<AudioObjectId>> fillObjects(AudioObjectList list,
                                                          std::size_t capacity) override {
        return snapshot_.fillObjects(list, capacity);
    }
    std::optional<bool> isRunningInput(AudioObjectId process) override {
        return snapshot_.isRunningInput(process);
    }
    std::optional<bool> isRunningOutput(AudioObjectId process) override {
        return snapshot_.isRunningOutput(process);
    }
    std::optional<std::string> bundleId(AudioObjectId process) override {
        return snapshot_.bundleId(process);
    }
    std::optional<std::int32_t> processId(AudioObjectId process) override {
        return snapshot_.processId(process);
    }
    std::optional<bool> isRunningSomewhere(AudioObjectId device) override {
        return snapshot_.isRunningSomewhere(device);
    }
    std::optional<std::vector<std::uint32_t>> streamChannels(AudioObjectId device,
                                                             AudioScope scope) override {
        return snapshot_.streamChannels(device, scope);
    }

private:
    class Connection;

    AudioSnapshot snapshot_;
    // Declared last: it writes into the snapshot until it is gone.
    std::unique_ptr<Connection> connection_;
};

} // namespace qc
