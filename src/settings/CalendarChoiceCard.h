#pragma once

#include "detection/CalendarChoice.h"
#include "kit/Component.h"
#include "kit/Node.h"

#include <vector>

namespace qc {

class AppState;
class CalendarAutoArm;

// The "Calendars to Watch" card of the Calendar Auto-Arm pane: one switch per calendar of the store.
// The choice is kept as the excluded identifiers, so a calendar added later is watched by default. The
// list is read when the card comes into view and not again while it stays; the switches follow
// AppState at every evaluation.
class CalendarChoiceCard final : public Component {
public:
    // AppState and calendar auto-arm of the current Services.
    CalendarChoiceCard();
    CalendarChoiceCard(AppState& state, CalendarAutoArm& autoArm);

    Node body() override;
    void onAppear() override;

    const std::vector<CalendarChoice>& calendars() const { return calendars_; }

private:
    Node row(const CalendarChoice& calendar, bool showsDivider);

    AppState& state_;
    CalendarAutoArm& autoArm_;
    std::vector<CalendarChoice> calendars_;
};

} // namespace qc
