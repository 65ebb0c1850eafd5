#pragma once

#include "core/Records.h"
#include "kit/Node.h"
#include "platform/Date.h"

namespace qc {

class AppState;
class Environment;

// The calendar card of the popover while calendar arming switched Privacy Mode on ahead of a meeting:
// which meeting, and a button that gives the minutes before it back (Privacy Mode off, by the user's
// hand, so that only the meeting's start arms again).
Node PreMeetingSnoozeCard(const UpcomingMeeting& meeting, AppState& state, const Environment& environment);

// The calendar card otherwise, while calendar arming is on and a meeting is ahead: when arming will act
// (the meeting's start less the lead time, or its start when that is unknown), relative to now.
Node UpcomingCallHint(const UpcomingMeeting& meeting, const AppState& state, Date now);

} // namespace qc
