#pragma once

#include "core/PrivacySession.h"
#include "kit/Component.h"
#include "kit/Node.h"
#include "platform/Date.h"

#include <optional>
#include <string>
#include <vector>

namespace qc {

class AppState;
class Environment;
class PrivacyHistory;
class RunLoop;

// The History pane: the last seven days summed up, every logged session newest first (the running one
// and the ones that never ended marked), and deleting the whole log after an inline confirmation.
class HistorySettingsView final : public Component {
public:
    static constexpr double kSummarySeconds = 7 * 24 * 60 * 60;

    // The session log, AppState and the platform of the current Services.
    HistorySettingsView();
    HistorySettingsView(PrivacyHistory& history, AppState& state, Environment& environment, RunLoop& runLoop);

    Node body() override;

    // A length of time in hours, minutes and seconds, abbreviated, in at most two adjacent units counted
    // down from the largest one present, a zero unit left out: "45s", "12m 5s", "1h 30m", "2h". None for
    // a length below zero or not a number.
    static std::optional<std::string> durationText(double seconds);
    // The right-hand column of a session's row.
    static std::string trailing(const PrivacySession& session, bool isRunning);
    // "3 sessions · 1h 5m protected", or that there were none, for the sessions started since the
    // cut-off.
    std::string summary() const;

    bool confirmingClear() const { return confirmingClear_; }

private:
    Node row(const PrivacySession& session, bool isRunning, bool showsDivider) const;
    Node clearRow();

    PrivacyHistory& history_;
    AppState& state_;
    Environment& environment_;
    RunLoop& runLoop_;
    bool confirmingClear_ = false;
};

} // namespace qc
