/*
 * Draws one row from a call verdict, an optional call name and an optional end time, which the
 * constructor stores and update() replaces. body() passes the end time to quietCountdown()
 * together with the row's current time, so the seconds are worked out afresh at each evaluation
 * and never stored. Without an end time still ahead, the row has a single line of text.
 */
#include "popover/MeetingDetectorRow.h"

#include "kit/Animation.h"
#include "kit/Builders.h"
#include "kit/PulseRing.h"
#include "popover/IconChip.h"

#include <cmath>

namespace qc {

// The ring keeps its place in the stack whatever the state, so that it keeps its pulse across changes.
Node LiveDot(bool active) {
    // While inactive, the ring is hidden by an opacity of 0 rather than taken out.
    return ZStack({Circle().fill(active ? Color::green : Color::gray.opacity(0.45)).frame(8, 8),
                   Embed<PulseRing>("ring", active, Color::green.opacity(active ? 0.5 : 0), 4.0, 8.0, 2.0,
                                    Animation::easeOut(1.2).repeatForever(false))})
        .accessibilityLabel(active ? "Call detected" : "No call detected");
}

MeetingDetectorRow::MeetingDetectorRow(RunLoop& runLoop, bool isMeetingActive,
                                       std::optional<std::string> meetingApp, std::optional<Date> endingAt)
    : TickingRow(runLoop), isMeetingActive_(isMeetingActive), meetingApp_(std::move(meetingApp)),
      endingAt_(endingAt) {}

// The run loop is ignored here: the row stays on the one its constructor handed to TickingRow.
void MeetingDetectorRow::update(RunLoop&, bool isMeetingActive, std::optional<std::string> meetingApp,
                                std::optional<Date> endingAt) {
    isMeetingActive_ = isMeetingActive;
    meetingApp_ = std::move(meetingApp);
    endingAt_ = endingAt;
}

std::optional<std::string> MeetingDetectorRow::quietCountdown(std::optional<Date> endingAt, Date now) {
    // An end equal to now already counts as past, so the count below is at least 1.
    if (!endingAt || !(*endingAt > now)) return std::nullopt;
    // With 4.2 seconds left this gives 5, and with 0.3 it gives 1.
    const auto seconds = static_cast<long long>(std::ceil(*endingAt - now));
    return "Call went quiet — protection stays for " + std::to_string(seconds) + "s";
}

Node MeetingDetectorRow::body() {
    // A name is shown whenever there is one, even if the verdict says that no call is active.
    Node firstLine = meetingApp_
                         ? Text("In meeting: " + *meetingApp_).font(12.5, Weight::medium)
                         : Text("Monitoring Zoom, Teams & Meet…").font(12).foreground(Color::secondary);
    const std::optional<std::string> quiet = quietCountdown(endingAt_, now());
    Node words =
        VStack(1,
               {std::move(firstLine),
                When(quiet.has_value(), [&] { return Text(*quiet).font(10.5).foreground(Color::orange); })},
               HAlign::leading);
    // The chip and the dot follow the detector's verdict alone, whatever the call is named.
    return HStack(10,
                  {IconChip(isMeetingActive_ ? "video.fill" : "video.slash.fill",
                            isMeetingActive_ ? Color::green : Color::gray),
                   std::move(words), Spacer(), LiveDot(isMeetingActive_)},
                  VAlign::center)
        .padding(Edges::vertical, 4);
}

} // namespace qc
