#include "detection/AudioInputMonitor.h"

#include <algorithm>

namespace qc {

namespace {

bool anyChannels(const std::vector<std::uint32_t>& buffers) {
    return std::any_of(buffers.begin(), buffers.end(), [](std::uint32_t channels) { return channels != 0; });
}

} // namespace

std::vector<AudioObjectId> AudioInputMonitor::systemObjects(AudioHardware& audio, AudioObjectList list) {
    const auto count = audio.objectCount(list);
    if (!count || *count == 0) return {};
    auto filled = audio.fillObjects(list, *count);
    if (!filled) return {};
    // Padding a shrunken list to the announced size would hand identifier 0 (no object) to every reader.
    if (filled->size() > *count) filled->resize(*count);
    return std::move(*filled);
}

std::vector<AudioObjectId> AudioInputMonitor::allInputDevices(AudioHardware& audio) {
    std::vector<AudioObjectId> result;
    for (AudioObjectId device : systemObjects(audio, AudioObjectList::devices)) {
        const auto buffers = audio.streamChannels(device, AudioScope::input);
        if (buffers && anyChannels(*buffers)) result.push_back(device);
    }
    return result;
}

std::optional<std::set<std::string>> AudioInputMonitor::capturingBundleIDs(AudioHardware& audio) {
    const auto processes = systemObjects(audio, AudioObjectList::processes);
    if (processes.empty()) return std::nullopt;

    std::set<std::string> capturing;
    bool someProcessRunsAudio = false;
    for (AudioObjectId process : processes) {
        if (audio.isRunningInput(process).value_or(false)) {
            auto bundle = audio.bundleId(process);
            if (bundle && !bundle->empty()) {
                capturing.insert(std::move(*bundle));
            } else {
                capturing.insert("pid:" + std::to_string(audio.processId(process).value_or(-1)));
            }
            someProcessRunsAudio = true;
        } else if (audio.isRunningOutput(process).value_or(false)) {
            someProcessRunsAudio = true;
        }
    }

    for (AudioObjectId device : allInputDevices(audio)) {
        if (!audio.isRunningSomewhere(device).value_or(false)) continue;
        // A busy input device that no listed process accounts for means the process list cannot be trusted.
        if (!capturing.empty() || someProcessRunsAudio) return capturing;
        return std::nullopt;
    }
    return capturing;
}

bool AudioInputMonitor::deviceLevelMicrophoneActive(AudioHardware& audio, bool indicatorSustained) {
    for (AudioObjectId device : allInputDevices(audio)) {
        if (!audio.isRunningSomewhere(device).value_or(false)) continue;
        const auto output = audio.streamChannels(device, AudioScope::output);
        if (!output || !anyChannels(*output)) return true;
        // A busy device that also plays sound may only be playing it; the indicator settles which.
        if (indicatorSustained) return true;
    }
    return false;
}

} // namespace qc
