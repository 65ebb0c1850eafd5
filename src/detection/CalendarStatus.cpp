/*
 * Builds the texts that report a calendar check. calendarStatusLine() joins the counts into one
 * line, ends it with a full stop or with joinLinkHint(), and appends the note; emptyWindowNote()
 * writes the note for a window that held nothing. The hint and the note bring their own leading
 * punctuation or space, so they are appended without a separator.
 */
#include "detection/CalendarStatus.h"

#include "detection/JoinLink.h"

#include <cmath>
#include <optional>

namespace qc {

namespace {

std::string counted(std::size_t n, std::string_view noun) {
    std::string text = std::to_string(n);
    text += ' ';
    text += noun;
    if (n != 1) text += 's';
    return text;
}

std::string utcTimeOfDay(Date date) {
    const double seconds = date.secondsSince1970();
    if (!std::isfinite(seconds)) return "?";
    // floor() keeps the remainder at 0 or above for dates before 1970 too: -60 seconds gives
    // 86340, written as 23:59.
    const double ofDay = seconds - 86400.0 * std::floor(seconds / 86400.0);
    const auto minutes = static_cast<long>(ofDay / 60.0);
    std::string text = std::to_string(minutes / 60) + ':';
    // Only the minutes are padded: 32700 seconds gives 9:05.
    if (minutes % 60 < 10) text += '0';
    return text + std::to_string(minutes % 60);
}

} // namespace

std::string_view noCalendarsStatus(bool storeHasCalendars) {
    return storeHasCalendars ? kEveryCalendarExcludedStatus : kNoCalendarsStatus;
}

std::string joinLinkHint() {
    std::string hint = ". A meeting needs a ";
    // One host per service: Teams is named by its host under the company domain.
    bool first = true;
    // These are positions in kJoinLinkServices, so reordering that table changes which hosts are
    // named.
    for (std::size_t row : {0u, 1u, 4u, 5u}) {
        if (!first) hint += " / ";
        hint += kJoinLinkServices[row].host;
        first = false;
    }
    hint +=
        " join link in its URL, location or notes \u2014 the title, or the site's name on its own, is not "
        "enough.";
    return hint;
}

std::string calendarStatusLine(const CalendarStatusCounts& c, std::string_view note) {
    std::string line = counted(c.calendars, "calendar") + " \u00B7 ";
    line += counted(c.events, "event") + " in the next 4 hours";
    // The counts are unsigned, so the difference is taken only when it is above zero: 5 events
    // with 4 current report 1.
    if (c.events > c.current)
        line += " (" + std::to_string(c.events - c.current) + " all-day or already ended)";
    if (c.notAttending >= 1)
        line += " \u00B7 " + std::to_string(c.notAttending) + " declined or cancelled, skipped";
    line += " \u00B7 " + std::to_string(c.withLinks) + " with a recognised meeting link";
    // With 3 current events, all 3 declined, the line ends in a plain full stop, because no
    // attended meeting lacks a link.
    const bool attendedWithoutLinks = c.withLinks == 0 && c.current > c.notAttending;
    line += attendedWithoutLinks ? joinLinkHint() : std::string(".");
    line += note;
    return line;
}

std::string emptyWindowNote(std::size_t calendars, const CalendarSurroundings& surroundings,
                            const TimeOfDayFormat& timeOfDay) {
    std::size_t today = 0;
    std::optional<Date> latest;
    for (const auto& event : surroundings.earlierToday) {
        // An event without a start has no time to show; it is left out, as the scan leaves it out.
        if (event.isAllDay || !event.start || std::isnan(event.start->secondsSince1970())) continue;
        ++today;
        if (!latest || *event.start > *latest) latest = event.start;
    }
    std::string note;
    if (today >= 1) {
        note += ' ';
        note += counted(today, "event");
        note += " earlier today (most recent ";
        // `latest` is set whenever `today` is raised, so it holds a value here. Calling an empty
        // std::function would throw, hence the test before the call.
        note += timeOfDay ? timeOfDay(*latest) : utcTimeOfDay(*latest);
        note += ") \u2014 check the start time is the one you meant.";
    } else if (!surroundings.fortnight.empty()) {
        // All-day events count here, although the loop above skips them; a fortnight holding
        // nothing else still shows that events can be read.
        note += " (";
        note += std::to_string(surroundings.fortnight.size());
        note += " events in the surrounding 14 days, so Calendar access is working.)";
    } else if (!surroundings.stillReading) {
        note += " No events in the surrounding 14 days either, across ";
        note += std::to_string(calendars);
        note +=
            " calendars \u2014 Calendar access is most likely stale. Turn Quietcurtain off and back on under "
            "System Settings \u25B8 Privacy & Security \u25B8 Calendars.";
    }
    return note;
}

} // namespace qc
