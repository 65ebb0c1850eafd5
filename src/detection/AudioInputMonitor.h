#pragma once

#include "platform/AudioHardware.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qc {

// Who is capturing audio input, asked of the audio hardware on every detection pass. Keeps nothing between
// calls; an unreadable property counts as missing data where it happens.
struct AudioInputMonitor {
    AudioInputMonitor() = delete;

    // One element per process running audio input: its bundle identifier, or "pid:" and its process id
    // (-1 when unreadable) for a process without one. Absent when attribution is unknown this time: no
    // process object is listed, or an input device is busy although no listed process runs any audio.
    static std::optional<std::set<std::string>> capturingBundleIDs(AudioHardware& audio);

    // Fallback when attribution is unknown: a busy input device counts as a microphone in use, except a
    // device that also has output channels (a headset, a display's speakers), which counts only while the
    // recording indicator is sustained.
    static bool deviceLevelMicrophoneActive(AudioHardware& audio, bool indicatorSustained);

    // An identifier list of the audio system; empty when it cannot be read. Only identifiers the system
    // actually wrote are kept: a list that shrank after its size was asked is cut to what was filled.
    static std::vector<AudioObjectId> systemObjects(AudioHardware& audio, AudioObjectList list);

    // Audio devices with at least one input channel, in the system's order.
    static std::vector<AudioObjectId> allInputDevices(AudioHardware& audio);
};

} // namespace qc
