#include "protections/NotificationBlocker.h"

#include "core/AppAliases.h"
#include "core/AppState.h"
#include "core/Services.h"
#include "protections/NotificationShield.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace qc {

namespace {

// The messaging applications, sorted by the length of the bundle identifier, then by the identifier: a
// running application's identifier is compared only with the few of its own length (a poll looks up
// every running application). Several identifiers share a display name; names are collected as a set,
// so each counts once.
constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kCommsApps{{
    {"com.apple.mail", "Mail"},
    {"com.apple.iChat", "Messages"},
    {"com.hnc.Discord", "Discord"},
    {"com.google.Chrome", "Chrome (web mail/chat)"},
    {"com.apple.FaceTime", "FaceTime"},
    {"com.apple.MobileSMS", "Messages"},
    {"com.facebook.archon", "Messenger"},
    {"com.microsoft.teams", "Microsoft Teams"},
    {"com.microsoft.teams2", "Microsoft Teams"},
    {"org.telegram.desktop", "Telegram"},
    {"com.microsoft.Outlook", "Outlook"},
    {"net.whatsapp.WhatsApp", "WhatsApp"},
    {"ru.keepcoder.Telegram", "Telegram"},
    {"com.tinyspeck.slackmacgap", "Slack"},
    {"com.readdle.smartemail-Mac", "Spark"},
}};

constexpr bool byLengthThenText(std::string_view a, std::string_view b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

static_assert(std::is_sorted(kCommsApps.begin(), kCommsApps.end(), [](const auto& a, const auto& b) {
    return byLengthThenText(a.first, b.first);
}));

} // namespace

NotificationBlocker::NotificationBlocker(Services& services)
    : services_(services), runLoop_(services.platform().runLoop), workspace_(services.platform().workspace) {}

NotificationBlocker& NotificationBlocker::shared() {
    return Services::current().get<NotificationBlocker>();
}

std::optional<std::string_view> NotificationBlocker::displayName(std::string_view bundleId) {
    // Finding the first entry of the same length compares sizes only; the text is compared after.
    auto it = std::lower_bound(kCommsApps.begin(), kCommsApps.end(), bundleId.size(),
                               [](const auto& entry, std::size_t size) { return entry.first.size() < size; });
    for (; it != kCommsApps.end() && it->first.size() == bundleId.size(); ++it) {
        if (it->first == bundleId) return it->second;
    }
    // A built-in messaging application under the name this desktop knows it by.
    if (const auto builtIn = AppAliases::builtInFor(bundleId)) return displayName(*builtIn);
    return std::nullopt;
}

void NotificationBlocker::begin() {
    if (windowStart_) return;
    windowStart_ = runLoop_.now();
    observedComms_.clear();
    captureRunningComms();
    // The timer belongs to the tracker: it cannot fire once the tracker is gone.
    pollTimer_ = runLoop_.every(pollSeconds, [this] { captureRunningComms(); });
}

void NotificationBlocker::end() {
    pollTimer_.stop();
    if (!windowStart_) return;
    const Date start = *std::exchange(windowStart_, std::nullopt);
    SuppressionSummary summary;
    summary.start = start;
    summary.end = runLoop_.now();
    summary.commsApps.assign(observedComms_.begin(), observedComms_.end()); // a set: already sorted
    summary.focusOutcome = services_.get<NotificationShield>().lastOnOutcome();
    if (summary.end - summary.start >= summaryMinimumSeconds)
        services_.get<AppState>().suppressionSummary = std::move(summary);
}

void NotificationBlocker::cancel() {
    pollTimer_.stop();
    windowStart_.reset();
    observedComms_.clear();
}

void NotificationBlocker::captureRunningComms() {
    for (const RunningApplication& app : workspace_.runningApplications()) {
        if (!app.bundleId) continue;
        auto name = displayName(*app.bundleId);
        if (name && observedComms_.find(*name) == observedComms_.end()) observedComms_.emplace(*name);
    }
}

} // namespace qc
