/*
 * Forwards each audio read to an object made by a module that is loaded on demand. Every read goes
 * through hardware(), which makes one attempt to open the module and keeps the outcome in tried_
 * and hardware_ for later reads. These are set without a lock, so the first read must not overlap
 * another.
 */
#include "app/desktop/SoundServerAudio.h"

#include "app/desktop/ProgramModule.h"

#include <cstdio>
#include <utility>

#ifdef QC_AUDIO_MODULE
constexpr const char* kBuiltModule = QC_AUDIO_MODULE;
#else
constexpr const char* kBuiltModule = "";
#endif

namespace qc {

namespace {
using OpenAudio = AudioHardware* (*)(const char*);
} // namespace

// Nothing is loaded here. An empty modulePath still counts as given: programModule() does not
// replace it, and the first read fails with "not built".
SoundServerAudio::SoundServerAudio(std::string modulePath, std::string server)
    : modulePath_(std::move(modulePath)), server_(std::move(server)) {}

// The hardware's connection thread ends here, while the module's code is still loaded (it never goes).
SoundServerAudio::~SoundServerAudio() = default;

std::string SoundServerAudio::programModule() {
    return programModulePath("libquietcurtain-audio.so", kBuiltModule);
}

AudioHardware* SoundServerAudio::hardware() {
    if (tried_) return hardware_.get();
    // Set before the attempt, so a failure is not retried at each read and its message is printed
    // once.
    tried_ = true;
    const ModuleEntry module =
        openModuleEntry(modulePath_.value_or(programModule()), "quietcurtain_open_audio");
    // The cast is unchecked: the module's function must have exactly the OpenAudio signature.
    if (const auto open = reinterpret_cast<OpenAudio>(module.entry)) {
        // Takes ownership of the returned object. If it is null, reads fail as they do without a
        // module, but no message is printed.
        hardware_.reset(open(server_.c_str()));
    } else {
        std::fprintf(stderr,
                     "quietcurtain: the sound server's module could not be loaded (%s): audio is not "
                     "available, so no application is seen using a microphone.\n",
                     module.error.c_str());
    }
    return hardware_.get();
}

// No value means there is no hardware to ask, which differs from a count of zero; the other reads
// keep the same distinction.
std::optional<std::size_t> SoundServerAudio::objectCount(AudioObjectList list) {
    if (auto* audio = hardware()) return audio->objectCount(list);
    return std::nullopt;
}

std::optional<std::vector<AudioObjectId>> SoundServerAudio::fillObjects(AudioObjectList list,
                                                                        std::size_t capacity) {
    if (auto* audio = hardware()) return audio->fillObjects(list, capacity);
    return std::nullopt;
}

std::optional<bool> SoundServerAudio::isRunningInput(AudioObjectId process) {
    if (auto* audio = hardware()) return audio->isRunningInput(process);
    return std::nullopt;
}

std::optional<bool> SoundServerAudio::isRunningOutput(AudioObjectId process) {
    if (auto* audio = hardware()) return audio->isRunningOutput(process);
    return std::nullopt;
}

std::optional<std::string> SoundServerAudio::bundleId(AudioObjectId process) {
    if (auto* audio = hardware()) return audio->bundleId(process);
    return std::nullopt;
}

std::optional<std::int32_t> SoundServerAudio::processId(AudioObjectId process) {
    if (auto* audio = hardware()) return audio->processId(process);
    return std::nullopt;
}

std::optional<bool> SoundServerAudio::isRunningSomewhere(AudioObjectId device) {
    if (auto* audio = hardware()) return audio->isRunningSomewhere(device);
    return std::nullopt;
}

// Both arguments and the answer pass through unchanged, so an empty list from the hardware stays
// distinct from a failed read.
std::optional<std::vector<std::uint32_t>> SoundServerAudio::streamChannels(AudioObjectId device,
                                                                           AudioScope scope) {
    if (auto* audio = hardware()) return audio->streamChannels(device, scope);
    return std::nullopt;
}

} // namespace qc
