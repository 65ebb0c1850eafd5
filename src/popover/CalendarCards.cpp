/*
 * Builds the two calendar cards of the popover, which share one header row and differ in what they
 * offer. The snooze card acts on the state through its button, while the hint only reads it. Times
 * become text when a card is built, so a card must be built again to show a new time.
 */
#include "popover/CalendarCards.h"

#include "core/AppState.h"
#include "kit/Builders.h"
#include "platform/Environment.h"
#include "popover/IconChip.h"
#include "popover/RelativeTime.h"

namespace qc {
namespace {

// The second line carries the meeting's title, which can be any length, so it is held to one line
// to keep the row's height steady.
Node calendarHeader(std::string first, std::string second) {
    return HStack(10,
                  {IconChip("calendar.badge.clock", Color::red),
                   VStack(2,
                          {Text(std::move(first)).font(12.5, Weight::semibold),
                           Text(std::move(second)).font(11).foreground(Color::secondary).lineLimit(1)},
                          HAlign::leading),
                   Spacer()},
                  VAlign::center);
}

} // namespace

Node PreMeetingSnoozeCard(const UpcomingMeeting& meeting, AppState& state, const Environment& environment) {
    // Formatted once and used in both the header and the button, so the two always name the same
    // time.
    const std::string startsAt = environment.shortTimeOfDay(meeting.start);
    // The button's handler runs after this function has returned and keeps this pointer, so the
    // state must outlive the node.
    AppState* target = &state;
    Node label =
        HStack(6,
               {Image("zzz").font(11, Weight::semibold),
                Text("Not now — protection returns at " + startsAt).font(11.5, Weight::semibold)},
               VAlign::center)
            .frame(Frame{.maxWidth = kInfinity})
            .padding(Edges::vertical, 7)
            .background(RoundedRectangle(8, CornerStyle::continuous).fill(Color::primary.opacity(0.08)))
            .contentShape(Shape{});
    // A plain switch-off by the user: the session ends as the user's, which marks the calendar phases
    // that armed it as dismissed, so only the meeting's start arms again.
    Node snooze = Button(std::move(label), [target] { target->isPrivacyActive = false; })
                      .buttonStyle(ButtonStyle::plain)
                      .help("Gives back only the minutes before the meeting. Protection comes back on when "
                            "the call starts, and a live microphone or camera still arms it at any time.");
    // The label is moved into the button and the button into this stack, so neither variable may
    // be used again below.
    return VStack(9,
                  {calendarHeader("Armed early for " + meeting.service,
                                  meeting.title + " starts at " + startsAt),
                   std::move(snooze)},
                  HAlign::leading)
        .padding(10)
        .background(RoundedRectangle(10, CornerStyle::continuous).fill(Color::red.opacity(0.1)))
        .overlay(RoundedRectangle(10, CornerStyle::continuous).stroke(Color::red.opacity(0.22), 1));
}

Node UpcomingCallHint(const UpcomingMeeting& meeting, const AppState& state, Date now) {
    // Counts down to the moment of arming, not to the meeting: for a start at 10:00 and an arm
    // date of 9:55, the text is relative to 9:55. Without an arm date it falls back to 10:00.
    const Date armsAt = state.nextArmDate().value_or(meeting.start);
    return calendarHeader("Auto-arm " + relativeText(armsAt, now), meeting.service + " · " + meeting.title)
        .padding(10)
        .background(RoundedRectangle(12, CornerStyle::continuous).fill(Color::red.opacity(0.07)))
        .overlay(RoundedRectangle(12, CornerStyle::continuous).stroke(Color::red.opacity(0.16), 1));
}

} // namespace qc
