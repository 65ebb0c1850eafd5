#include "detection/CallRules.h"

#include "core/AppAliases.h"

namespace qc {

const CallRules::Names& CallRules::knownMeetingApps() {
    static const Names apps{
        {"us.zoom.xos", "Zoom"},
        {"com.microsoft.teams", "Microsoft Teams"},
        {"com.microsoft.teams2", "Microsoft Teams"},
        {"com.google.Chrome", "Google Meet"},
        {"com.google.Chrome.canary", "Google Meet"},
        {"org.mozilla.firefox", "Web Meeting"},
        {"com.microsoft.edgemac", "Web Meeting"},
        {"com.tinyspeck.slackmacgap", "Slack Huddle"},
        {"com.cisco.webexmeetingsapp", "Cisco Webex"},
        {"com.apple.FaceTime", "FaceTime"},
    };
    return apps;
}

const CallRules::Ids& CallRules::browsers() {
    static const Ids ids = [] {
        Ids builtIn{"com.google.Chrome", "com.google.Chrome.canary", "org.mozilla.firefox",
                    "com.microsoft.edgemac"};
        // The same browsers under the names this desktop knows them by.
        Ids all = builtIn;
        for (const auto& alias : AppAliases::all()) {
            if (builtIn.contains(alias.builtIn)) all.emplace(alias.name);
        }
        return all;
    }();
    return ids;
}

CallRules CallRules::make(const std::vector<CustomMeetingApp>& customMeetingApps,
                          const std::vector<IgnoredApp>& ignoredApps, bool detectAnyMediaApp,
                          bool sandboxed) {
    CallRules rules;
    rules.apps = knownMeetingApps();
    // A custom record adds an application or renames a known one; of two with one identifier the later wins.
    for (const auto& app : customMeetingApps)
        rules.apps[app.bundleId] = app.name;
    for (const auto& app : ignoredApps) {
        rules.ignored.insert(app.bundleId);
        if (app.coversCamera) rules.ignoredCoveringCamera.insert(app.bundleId);
    }
    // A built-in application seen under another name on this desktop is named, or ignored, as it is; a
    // record the user keeps under that other name comes first.
    for (const auto& alias : AppAliases::all()) {
        const std::string name(alias.name);
        if (auto app = rules.apps.find(alias.builtIn); app != rules.apps.end() && !rules.apps.contains(name))
            rules.apps.emplace(name, app->second);
        if (rules.ignored.contains(alias.builtIn)) rules.ignored.insert(name);
        if (rules.ignoredCoveringCamera.contains(alias.builtIn)) rules.ignoredCoveringCamera.insert(name);
    }
    rules.detectAnyMediaApp = detectAnyMediaApp;
    rules.sandboxed = sandboxed;
    return rules;
}

} // namespace qc
