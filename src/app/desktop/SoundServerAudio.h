#pragma once

#include "platform/AudioHardware.h"

#include <memory>
#include <optional>
#include <string>

namespace qc {

// The audio hardware through the desktop's sound server, served by the adapter module
// (libquietcurtain-audio.so) that the first read loads: the server's client library brings a dozen
// libraries of its own (libsndfile and its codecs among them) that nothing before the first detection
// pass needs, and that pass comes after the first window. The module's connection then runs on a
// thread of its own; until it has heard from the server every read fails, as it does without a server.
//
// Where the module cannot be loaded, one line on standard error says so and every read fails from then
// on: the detection sees no audio in use, as on a desktop without a sound server.
class SoundServerAudio final : public AudioHardware {
public:
    // The program's own module (programModule()), found with the first read, and the server the
    // environment names (PULSE_SERVER, or the user's runtime folder).
    SoundServerAudio() = default;
    // modulePath: the module to load; server: the server to talk to, empty for the environment's.
    SoundServerAudio(std::string modulePath, std::string server);
    ~SoundServerAudio() override;
    SoundServerAudio(const SoundServerAudio&) = delete;
    SoundServerAudio& operator=(const SoundServerAudio&) = delete;

    // The module beside the program, else the build's own copy.
    static std::string programModule();
    // Whether a read has loaded the module (false also where it could not be loaded).
    bool loaded() const { return hardware_ != nullptr; }

    std::optional<std::size_t> objectCount(AudioObjectList list) override;
    std::optional<std::vector<AudioObjectId>> fillObjects(AudioObjectList list,
                                                          std::size_t capacity) override;
    std::optional<bool> isRunningInput(AudioObjectId process) override;
    std::optional<bool> isRunningOutput(AudioObjectId process) override;
    std::optional<std::string> bundleId(AudioObjectId process) override;
    std::optional<std::int32_t> processId(AudioObjectId process) override;
    std::optional<bool> isRunningSomewhere(AudioObjectId device) override;
    std::optional<std::vector<std::uint32_t>> streamChannels(AudioObjectId device, AudioScope scope) override;

private:
    // The module's hardware, loaded on the first call; null where it cannot be.
    AudioHardware* hardware();

    std::optional<std::string> modulePath_;
    std::string server_;
    bool tried_ = false;
    std::unique_ptr<AudioHardware> hardware_;
};

} // namespace qc
