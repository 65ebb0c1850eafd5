#pragma once

#include "detection/CallRules.h"
#include "detection/CallSnapshot.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qc {

// Gives a call its human-readable name from one pass's snapshot: the meeting application behind it, a
// text naming the applications that capture the microphone, or a generic text. A pure function.
struct CallNaming {
    CallNaming() = delete;

    static constexpr std::string_view kMicrophoneInUse = "Microphone in use";
    static constexpr std::string_view kMicrophoneInUseBy = "Microphone in use \u2014 ";
    static constexpr std::string_view kCameraInUse = "Camera in use";
    static constexpr std::string_view kCameraOrScreenCaptureInUse = "Camera or screen capture in use";
    static constexpr std::string_view kScreenBeingShared = "Screen being shared";

    // The call's name; absent when the signs do not amount to a call.
    static std::optional<std::string> name(const CallSnapshot& snapshot, const CallRules& rules);

    // The meeting application a capturing process belongs to: itself when listed, else the longest listed
    // identifier it extends by a dotted suffix (a browser's or meeting application's helper process).
    static const std::string* meetingName(std::string_view capturing, const CallRules::Names& apps);

    // "Microphone in use", followed by the names of the applications capturing it when they are known.
    static std::string microphoneLabel(const CallSnapshot& snapshot, const CallRules& rules);

    // The name a running application shows, or the identifier itself (so a "pid:" entry stays as it is).
    static std::string appName(const std::vector<RunningApp>& running, const std::string& bundleId);
};

} // namespace qc
