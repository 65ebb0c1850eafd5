#include "detection/CallNaming.h"

#include <algorithm>

namespace qc {

namespace {

bool isPidEntry(std::string_view id) {
    return id.starts_with("pid:");
}

// A meeting application that is neither a browser nor ignored, named by where it is on the desktop
// rather than by capture.
const std::string* desktopMeetingName(std::string_view bundleId, const CallRules& rules) {
    auto app = rules.apps.find(bundleId);
    if (app == rules.apps.end()) return nullptr;
    if (CallRules::browsers().contains(bundleId) || rules.ignored.contains(bundleId)) return nullptr;
    return &app->second;
}

std::optional<std::string> genericName(const CallSnapshot& snapshot, const CallRules& rules) {
    if (!rules.detectAnyMediaApp) return std::nullopt;
    if (snapshot.remoteSession) {
        // An inbound session captures the screen and may carry its own audio; only a camera still
        // points to a call of the user's.
        if (snapshot.media.microphone || snapshot.screenShared()) return std::nullopt;
    } else if (snapshot.media.microphone) {
        return CallNaming::microphoneLabel(snapshot, rules);
    }
    if (snapshot.media.camera) {
        return std::string(rules.sandboxed ? CallNaming::kCameraOrScreenCaptureInUse
                                           : CallNaming::kCameraInUse);
    }
    return std::string(CallNaming::kScreenBeingShared);
}

} // namespace

const std::string* CallNaming::meetingName(std::string_view capturing, const CallRules::Names& apps) {
    if (auto exact = apps.find(capturing); exact != apps.end()) return &exact->second;
    // Walking the dots from the right meets the longest listed prefix first.
    for (auto dot = capturing.rfind('.'); dot != std::string_view::npos;
         dot = dot == 0 ? std::string_view::npos : capturing.rfind('.', dot - 1)) {
        if (auto app = apps.find(capturing.substr(0, dot)); app != apps.end()) return &app->second;
    }
    return nullptr;
}

std::optional<std::string> CallNaming::name(const CallSnapshot& snapshot, const CallRules& rules) {
    const bool microphone = snapshot.media.microphone;
    if (!microphone && !snapshot.media.camera && !snapshot.screenShared()) return std::nullopt;

    const std::string* captured = nullptr;
    bool namedApplicationCaptures = false;
    if (snapshot.media.capturing) {
        for (const auto& candidate : *snapshot.media.capturing) {
            if (rules.ignored.contains(candidate)) continue;
            if (!isPidEntry(candidate)) namedApplicationCaptures = true;
            const std::string* meeting = meetingName(candidate, rules.apps);
            if (meeting && (!captured || *meeting < *captured)) captured = meeting;
        }
    }
    if (captured) return *captured;
    // Another application with an identifier holds the microphone: a meeting application in front or
    // running is not what is using it.
    if (microphone && namedApplicationCaptures) return genericName(snapshot, rules);

    if (snapshot.frontmost) {
        if (const std::string* front = desktopMeetingName(*snapshot.frontmost, rules)) return *front;
    }
    if (microphone && snapshot.media.capturing) return genericName(snapshot, rules);

    // Active applications first, then the system's order: one walk that remembers the first inactive match.
    const std::string* firstInactive = nullptr;
    for (const auto& app : snapshot.running) {
        if (firstInactive && !app.active) continue;
        const std::string* meeting = desktopMeetingName(app.bundleId, rules);
        if (!meeting) continue;
        if (app.active) return *meeting;
        firstInactive = meeting;
    }
    if (firstInactive) return *firstInactive;
    return genericName(snapshot, rules);
}

std::string CallNaming::microphoneLabel(const CallSnapshot& snapshot, const CallRules& rules) {
    std::vector<std::string> names;
    if (snapshot.media.capturing) {
        for (const auto& id : *snapshot.media.capturing) {
            if (!rules.ignored.contains(id)) names.push_back(appName(snapshot.running, id));
        }
    }
    if (names.empty()) return std::string(kMicrophoneInUse);
    std::sort(names.begin(), names.end());
    std::string label(kMicrophoneInUseBy);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) label += ", ";
        label += names[i];
    }
    return label;
}

std::string CallNaming::appName(const std::vector<RunningApp>& running, const std::string& bundleId) {
    auto app = std::find_if(running.begin(), running.end(),
                            [&](const RunningApp& candidate) { return candidate.bundleId == bundleId; });
    if (app == running.end() || app->localizedName.empty()) return bundleId;
    return app->localizedName;
}

} // namespace qc
