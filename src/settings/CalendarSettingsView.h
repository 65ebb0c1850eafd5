#pragma once

#include "kit/Component.h"
#include "kit/Node.h"
#include "platform/Date.h"
#include "platform/Signal.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qc {

class AppState;
class CalendarAutoArm;
class Environment;
class RunLoop;
class Shell;

// The Calendar Auto-Arm pane: the switch, the lead time, calendar access with the button that asks for
// it or repairs it, the calendars to watch, the next meeting found and the last scan. The scan itself is
// calendar auto-arm's; the pane writes the settings and asks it to start, stop or look again.
class CalendarSettingsView final : public Component {
public:
    // AppState, calendar auto-arm and the platform of the current Services.
    CalendarSettingsView();
    CalendarSettingsView(AppState& state, CalendarAutoArm& autoArm, Environment& environment,
                         RunLoop& runLoop, Shell& shell);

    Node body() override;
    void onAppear() override;
    void onDisappear() override;
    void onEvaluated() override;

    // When a moment comes, relative to now ("now", "in 12 min", "in 1.5 hr").
    static std::string relative(Date moment, Date now);
    // The card's footer and the lead line for a lead time in minutes.
    static std::string leadSentence(std::int64_t minutes);
    static std::string leadLine(std::int64_t minutes);
    // The join-link hosts calendar auto-arm recognises, one per service, as the empty next-call row
    // names them.
    static std::string joinLinkHosts();

private:
    std::string leadExample() const;
    Node leadTimeBlock();
    Node accessRow();
    Node nextCallRow();
    Node lastCheckRow();
    // Whether Calendar Auto-Arm is off, on and about to check, or on and waiting for calendar access.
    std::string_view autoArmWaits() const;
    void becameActive();

    AppState& state_;
    CalendarAutoArm& autoArm_;
    Environment& environment_;
    RunLoop& runLoop_;
    Shell& shell_;
    Connection activation_;
    // The switch's value the last evaluation saw; none before the first, whose value is not a change.
    std::optional<bool> seenAutoArm_;
};

} // namespace qc
