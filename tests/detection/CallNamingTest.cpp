/*
 * Checks which text a call gets from the media signs, the application in front, the running
 * applications and the rules. Each row of a table is a Case; check() packs it into a CallSnapshot,
 * passes it with its CallRules to CallNaming::name and compares the result, where std::nullopt
 * means that no call is named. Small helpers build signs and rule sets, so a row shows little
 * beyond what it tests. RemoteSessionMonitor is tested on its own, without these tables. A second
 * block repeats the naming checks with Linux program names. Rows share only constants, so their
 * order does not matter.
 */
#include "detection/CallNaming.h"
#include "detection/RemoteSessionMonitor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qc {
namespace {

using Ids = std::set<std::string>;

// The fields are the identifier, the display name and whether the application is active. Zoom's
// display name is "zoom.us", yet the rows expect "Zoom": the name of a call comes from the rules,
// not from this list.
const RunningApp zoom{"us.zoom.xos", "zoom.us", false};
const RunningApp chrome{"com.google.Chrome", "Google Chrome", false};
const RunningApp firefox{"org.mozilla.firefox", "Firefox", false};
const RunningApp slack{"com.tinyspeck.slackmacgap", "Slack", false};
const RunningApp faceTime{"com.apple.FaceTime", "FaceTime", false};
const RunningApp voiceMemos{"com.apple.VoiceMemos", "Voice Memos", false};
// Active but not a meeting application, so rows that list it show that an active application
// without a known name does not stop the search.
const RunningApp finder{"com.apple.finder", "Finder", true};

// The parameter is a copy, so the shared constant stays inactive for the other rows.
RunningApp active(RunningApp app) {
    app.active = true;
    return app;
}

// Rows are written as plain brace lists, so the order of these fields matters: a new field belongs
// at the end, with a default, or the existing rows change meaning.
struct Case {
    std::string name;
    MediaSigns media;
    // Identifier of the application in front; std::nullopt when the row has none. It is separate
    // from the active flag in the running list, so a row that needs both must set both.
    std::optional<std::string> frontmost;
    std::vector<RunningApp> running;
    std::optional<std::string> expected;
    bool remoteSession = false;
    // Unless a row says otherwise, generic names are on and the edition is not sandboxed. Passing
    // custom rules means spelling out remoteSession as well, since it comes first.
    CallRules rules = CallRules::make({}, {}, true, false);
};

// Custom records only, with the other settings as in a default Case, so a changed result can be
// put down to the records.
CallRules withCustom(std::vector<CustomMeetingApp> custom) {
    return CallRules::make(custom, {}, true, false);
}
CallRules ignoring(std::vector<IgnoredApp> ignored) {
    return CallRules::make({}, ignored, true, false);
}
// With the third argument false the generic texts disappear. Rows use this to tell a real match
// from a fallback: a failed match gives std::nullopt instead of "Microphone in use".
CallRules detectAnyOff() {
    return CallRules::make({}, {}, false, false);
}
CallRules sandboxed() {
    return CallRules::make({}, {}, true, true);
}

// Microphone in use by exactly these identifiers, with camera and indicator off. An entry such as
// "pid:77" stands for a process without an application identifier.
MediaSigns capture(Ids ids) {
    return {ids, true, false, false};
}
// std::nullopt says that the capturing process is unknown. An empty set, as in cameraOnly, says
// that no capturing process was found, so the two must not be swapped.
const MediaSigns micUnattributed{std::nullopt, true, false, false};
const MediaSigns cameraOnly{Ids{}, false, true, false};
const MediaSigns indicatorOnly{Ids{}, false, false, true};

// EXPECT_EQ does not stop the loop, so one run reports every failing row, and the trace adds the
// row's name to each failure.
void check(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CallSnapshot snapshot{c.media, c.remoteSession, c.frontmost, c.running};
        EXPECT_EQ(CallNaming::name(snapshot, c.rules), c.expected);
    }
}

// A capturing meeting application names the call without being in front or running: most of these
// rows leave both empty. Being in front is no sign in itself, as the first row shows. Custom
// records are looked up by identifier, so one for "us.zoom.xos" replaces the built-in name, and a
// repeated identifier keeps the last record.
TEST(CallNamingTest, MeetingApplicationsCapturingTheMicrophone) {
    check({
        {"no sign of a call while Zoom is in front",
         {Ids{}, false, false, false},
         "us.zoom.xos",
         {zoom},
         std::nullopt},
        {"Zoom captures", capture({"us.zoom.xos"}), std::nullopt, {}, "Zoom"},
        {"two meeting applications: the first name in text order",
         capture({"us.zoom.xos", "com.apple.FaceTime"}),
         std::nullopt,
         {},
         "FaceTime"},
        {"a custom record renames a known application",
         capture({"us.zoom.xos"}),
         std::nullopt,
         {},
         "Zoom Webinar",
         false,
         withCustom({{"us.zoom.xos", "Zoom Webinar"}})},
        {"a custom meeting application",
         capture({"com.example.Huddle"}),
         std::nullopt,
         {},
         "Huddle",
         false,
         withCustom({{"com.example.Huddle", "Huddle"}})},
        {"of two custom records with one identifier the later wins",
         capture({"com.example.Huddle"}),
         std::nullopt,
         {},
         "Second",
         false,
         withCustom({{"com.example.Huddle", "First"}, {"com.example.Huddle", "Second"}})},
        {"a meeting application capturing beside another application",
         capture({"us.zoom.xos", "com.apple.VoiceMemos"}),
         std::nullopt,
         {voiceMemos},
         "Zoom"},
    });
}

// A helper belongs to an entry when its identifier is that entry plus a dot and more text.
// "com.google.Chrome.canary.helper" fits both "com.google.Chrome" and the custom
// "com.google.Chrome.canary", and the longer one wins. "com.microsoft.teams2" does not fall under
// "com.microsoft.teams", because "2" follows where a dot is needed.
TEST(CallNamingTest, HelperProcessesCountAsTheirApplication) {
    check({
        {"a browser's helper capturing, another browser in front",
         capture({"com.google.Chrome.helper"}),
         "org.mozilla.firefox",
         {firefox, chrome},
         "Google Meet"},
        {"the longest dotted prefix wins",
         capture({"com.google.Chrome.canary.helper"}),
         std::nullopt,
         {},
         "Google Meet Canary",
         false,
         withCustom({{"com.google.Chrome.canary", "Google Meet Canary"}})},
        {"an identifier extending another without a dot matches only its own entry",
         capture({"com.microsoft.teams2"}),
         std::nullopt,
         {},
         "Microsoft Teams",
         false,
         withCustom({{"com.microsoft.teams", "Teams Classic"}})},
        {"an extension without a dot is no helper",
         capture({"us.zoom.xosHelper"}),
         std::nullopt,
         {},
         "Microphone in use \u2014 us.zoom.xosHelper"},
    });
}

// Covers the fallbacks when no known meeting application is capturing. An identified other
// application ends the search with generic text. With only "pid:77" the application in front may
// still name the call, but the running list may not. With no capturing identifier at all, the
// running list is searched too, active applications first. Browsers are passed over in both
// places, since an open browser does not imply a call; they count only when they capture.
TEST(CallNamingTest, FrontAndRunningApplications) {
    check({
        {"another application captures: a meeting application in front is not named",
         capture({"com.apple.VoiceMemos"}),
         "us.zoom.xos",
         {zoom, voiceMemos},
         "Microphone in use \u2014 Voice Memos"},
        {"only a process without identifier captures: the meeting application in front",
         capture({"pid:77"}),
         "us.zoom.xos",
         {active(zoom)},
         "Zoom"},
        {"only a process without identifier captures, nothing known in front: running is not asked",
         capture({"pid:77"}),
         std::nullopt,
         {slack},
         "Microphone in use \u2014 pid:77"},
        {"a browser in front is never named for itself",
         capture({"pid:77"}),
         "com.google.Chrome",
         {active(chrome)},
         "Microphone in use \u2014 pid:77"},
        {"attribution unknown: a running meeting application",
         micUnattributed,
         std::nullopt,
         {finder, slack},
         "Slack Huddle"},
        {"attribution unknown, nothing known running",
         micUnattributed,
         std::nullopt,
         {finder},
         "Microphone in use"},
        {"active applications are asked first",
         cameraOnly,
         std::nullopt,
         {faceTime, finder, active(zoom)},
         "Zoom"},
        {"then the system's order", cameraOnly, std::nullopt, {faceTime, zoom}, "FaceTime"},
        {"a browser in front with the camera on",
         cameraOnly,
         "com.google.Chrome",
         {active(chrome)},
         "Camera in use"},
        {"a running browser is skipped for the next meeting application",
         cameraOnly,
         std::nullopt,
         {chrome, firefox, slack},
         "Slack Huddle"},
        {"the camera in the sandboxed edition",
         cameraOnly,
         std::nullopt,
         {},
         "Camera or screen capture in use",
         false,
         sandboxed()},
        {"the indicator alone", indicatorOnly, std::nullopt, {finder}, "Screen being shared"},
        {"the indicator with the microphone is no screen sharing",
         {Ids{}, true, false, true},
         std::nullopt,
         {},
         "Microphone in use"},
    });
}

// Ignoring removes an application both as a source of a call name and from the list in the
// microphone text. That list is sorted by the text shown, not by identifier: "com.b" shows as
// Alpha and so comes before "com.a", shown as Beta. An empty display name falls back to the
// identifier, as for com.example.Recorder.
TEST(CallNamingTest, IgnoredApplicationsAndGenericNames) {
    const IgnoredApp ignoredZoom{"us.zoom.xos", "zoom.us", true};
    // The first row leaves the microphone flag off, so no generic text can appear. With the flag
    // on, an ignored application capturing alone still gives "Microphone in use", as the Linux
    // table shows.
    check({
        {"an ignored meeting application capturing names nothing",
         {Ids{"us.zoom.xos"}, false, false, false},
         std::nullopt,
         {zoom},
         std::nullopt,
         false,
         ignoring({ignoredZoom})},
        {"an ignored meeting application in front is not named",
         cameraOnly,
         "us.zoom.xos",
         {active(zoom)},
         "Camera in use",
         false,
         ignoring({ignoredZoom})},
        {"ignored applications are left out of the microphone text",
         capture({"us.zoom.xos", "com.apple.VoiceMemos", "com.example.Recorder"}),
         std::nullopt,
         {voiceMemos, {"com.example.Recorder", "", false}},
         "Microphone in use \u2014 Voice Memos, com.example.Recorder",
         false,
         ignoring({ignoredZoom})},
        {"applications in the microphone text are sorted",
         capture({"com.apple.VoiceMemos", "com.b", "com.a"}),
         std::nullopt,
         {voiceMemos, {"com.b", "Alpha", false}, {"com.a", "Beta", false}},
         "Microphone in use \u2014 Alpha, Beta, Voice Memos"},
        {"without detect-any a non-meeting application names nothing",
         capture({"com.apple.VoiceMemos"}),
         std::nullopt,
         {voiceMemos},
         std::nullopt,
         false,
         detectAnyOff()},
        {"without detect-any a meeting application still names the call",
         capture({"us.zoom.xos"}),
         std::nullopt,
         {},
         "Zoom",
         false,
         detectAnyOff()},
    });
}

// Generic names are on in these rows, so the missing microphone and indicator texts come from the
// remote session alone. A known meeting application is still named, which means the session check
// must not come before that lookup.
TEST(CallNamingTest, DuringARemoteSessionOnlyTheCameraGetsAGenericName) {
    check({
        {"microphone", capture({"com.apple.VoiceMemos"}), std::nullopt, {}, std::nullopt, true},
        {"indicator", indicatorOnly, std::nullopt, {}, std::nullopt, true},
        {"camera", cameraOnly, std::nullopt, {}, "Camera in use", true},
        {"a meeting application is still named", capture({"us.zoom.xos"}), std::nullopt, {}, "Zoom", true},
    });
}

// Each agent is listed beside an unrelated application, with an empty name and not active, so its
// identifier in the list has to be enough.
TEST(CallNamingTest, RemoteSessionsAreTheirAgentsRunning) {
    EXPECT_FALSE(RemoteSessionMonitor::isActive({zoom, finder}));
    for (const auto& agent : RemoteSessionMonitor::inboundAgentBundleIDs()) {
        SCOPED_TRACE(agent);
        EXPECT_TRUE(RemoteSessionMonitor::isActive({zoom, {agent, "", false}}));
    }
    // The loop above would pass on an empty list; the count rules that out, and has to change
    // together with the agent list.
    EXPECT_EQ(RemoteSessionMonitor::inboundAgentBundleIDs().size(), 3u);
}

} // namespace
} // namespace qc

namespace qc {
namespace {

// On a Linux desktop the same applications are seen under their program names, desktop entries and
// window classes.
TEST(CallNamingTest, BuiltInMeetingApplicationsUnderTheirLinuxNames) {
    // Active as well as in front, so the row using it shows that the browser exclusion also holds
    // under the Linux name, by either route.
    const RunningApp firefoxHere{"firefox", "Firefox", true};
    const RunningApp teamsHere{"teams-for-linux", "teams-for-linux", false};
    // A Linux name leads to the built-in entry, so custom and ignored records kept under
    // "us.zoom.xos" also apply to "zoom". A record stored directly under "zoom" is stronger: with
    // both present the result is "My Zoom". Names are compared with their case, so "ZOOM" matches
    // nothing, and with generic names off that shows as std::nullopt.
    check({
        {"zoom's program captures, with generic names off",
         capture({"zoom"}),
         std::nullopt,
         {},
         "Zoom",
         false,
         detectAnyOff()},
        {"a Teams client's program", capture({"teams-for-linux"}), std::nullopt, {}, "Microsoft Teams"},
        {"Chrome's program captures", capture({"chrome"}), std::nullopt, {}, "Google Meet"},
        {"a renamed built-in keeps its new name under the Linux name",
         capture({"zoom"}),
         std::nullopt,
         {},
         "Zoom Webinar",
         false,
         withCustom({{"us.zoom.xos", "Zoom Webinar"}})},
        {"a record the user keeps under the Linux name comes first",
         capture({"zoom"}),
         std::nullopt,
         {},
         "My Zoom",
         false,
         withCustom({{"zoom", "My Zoom"}, {"us.zoom.xos", "Zoom Webinar"}})},
        {"an ignored built-in is ignored under its Linux name too",
         capture({"zoom"}),
         std::nullopt,
         {},
         "Microphone in use",
         false,
         ignoring({{"us.zoom.xos", "zoom.us", false}})},
        {"a browser in front names no call", micUnattributed, "firefox", {firefoxHere}, "Microphone in use"},
        {"a meeting application running, by its desktop entry",
         micUnattributed,
         std::nullopt,
         {teamsHere},
         "Microsoft Teams"},
        {"letter case still counts",
         capture({"ZOOM"}),
         std::nullopt,
         {},
         std::nullopt,
         false,
         detectAnyOff()},
    });
}

} // namespace
} // namespace qc
