#pragma once

#include "core/Records.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qc {

// What names a call, from the user's settings: the meeting applications (known ones, renamed or extended
// by the user's own), the applications that never count, and the two switches that shape generic names.
// Built once per change of those settings; a pass only reads it.
struct CallRules {
    // Hashed, with look-ups by string_view: every running application is looked up on every pass.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using Names = std::unordered_map<std::string, std::string, Hash, std::equal_to<>>;
    using Ids = std::unordered_set<std::string, Hash, std::equal_to<>>;

    Names apps;                // bundle identifier -> meeting name
    Ids ignored;               // bundle identifiers that never count
    Ids ignoredCoveringCamera; // ignored applications that account for the camera too
    bool detectAnyMediaApp = true;
    bool sandboxed = false;

    static CallRules make(const std::vector<CustomMeetingApp>& customMeetingApps,
                          const std::vector<IgnoredApp>& ignoredApps, bool detectAnyMediaApp, bool sandboxed);

    static const Names& knownMeetingApps();
    // Web browsers host calls for many sites at once, so one in front or merely running names no call.
    static const Ids& browsers();

    bool operator==(const CallRules&) const = default;
};

} // namespace qc
