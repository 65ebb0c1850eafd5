#pragma once

#include "platform/Date.h"
#include "platform/RunLoop.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace qc {

class Services;
class Workspace;

// Notes which messaging applications run while notifications are held, so that the user can be told
// afterwards where notifications may be waiting. It blocks nothing itself (the Focus does). A tracking
// window opens when the engine starts holding notifications; when it closes at the end of Privacy Mode
// after lasting long enough, a summary goes to AppState::suppressionSummary.
class NotificationBlocker final {
public:
    // Running applications are looked at when the window opens and then this often while it is open.
    static constexpr double pollSeconds = 5.0;
    // A shorter window leaves no summary.
    static constexpr double summaryMinimumSeconds = 3.0;

    explicit NotificationBlocker(Services& services);
    NotificationBlocker(const NotificationBlocker&) = delete;
    NotificationBlocker& operator=(const NotificationBlocker&) = delete;

    static NotificationBlocker& shared();

    // Opens a tracking window unless one is open.
    void begin();
    // Closes the window and publishes its summary when it lasted at least summaryMinimumSeconds.
    void end();
    // Drops the window without a summary.
    void cancel();

    // The display name of a messaging application, by exact (case-sensitive) bundle identifier; none for
    // any other application.
    static std::optional<std::string_view> displayName(std::string_view bundleId);

    // One poll, as the timer runs it: adds the display names of the running messaging applications.
    // Applications seen once stay recorded for the rest of the window, even after they quit.
    void captureRunningComms();

    bool isOpen() const { return windowStart_.has_value(); }
    // The display names seen running in the current (or last closed) window.
    const std::set<std::string, std::less<>>& observedComms() const { return observedComms_; }

private:
    Services& services_;
    RunLoop& runLoop_;
    Workspace& workspace_;
    std::optional<Date> windowStart_;
    std::set<std::string, std::less<>> observedComms_;
    Timer pollTimer_;
};

} // namespace qc
