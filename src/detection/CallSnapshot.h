#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qc {

// What the media probes found in one pass.
struct MediaSigns {
    // Processes capturing audio input (bundle identifiers or "pid:" entries); absent when unknown.
    std::optional<std::set<std::string>> capturing;
    bool microphone = false; // in use by an application that is not ignored, or by the device itself
    bool camera = false;
    bool indicatorSustained = false; // the recording indicator has counted for long enough

    bool operator==(const MediaSigns&) const = default;
};

// A running application as the call naming needs it.
struct RunningApp {
    std::string bundleId;
    std::string localizedName; // empty when it has none
    bool active = false;

    bool operator==(const RunningApp&) const = default;
};

// Everything one pass saw that bears on naming a call.
struct CallSnapshot {
    MediaSigns media;
    bool remoteSession = false;           // somebody is connected to this machine's screen
    std::optional<std::string> frontmost; // bundle identifier of the front application
    std::vector<RunningApp> running;      // applications with a bundle identifier, in the system's order

    // The screen is being captured with neither microphone nor camera in use.
    bool screenShared() const { return media.indicatorSustained && !media.microphone && !media.camera; }
};

} // namespace qc
