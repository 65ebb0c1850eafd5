// The calendar verbs of a timeline: the wall clock and the user's zone, the system's calendars and events,
// the answer to the access request, calendar auto-arm as the calendar pane drives it, and
// the expectations on the next meeting, the hold, the covered meetings, the status line and the phases.
#include "core/AppState.h"
#include "detection/CalendarAutoArm.h"
#include "detection/CalendarCandidate.h"
#include "detection/CalendarPhase.h"
#include "detection/DismissedPhases.h"
#include "platform/CivilTime.h"
#include "scenario/ScenarioRunner.h"
#include "scenario/ScenarioValues.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string_view>

namespace qc {

using namespace scenario;
using Words = ScenarioRunner::Words;

namespace {

// The events a timeline added, by the names it gave them. The names outlive a restart, as the events do.
using EventNames = std::map<std::string, SimEventStore::EventRef>;

// Read afresh for each word and each message, so a zone set by "clock set" governs the reading and
// the display of times from then on.
double utcOffset(ScenarioRunner& r) {
    return r.sim().environment.utcOffsetSeconds;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Between `least` and `most` (at most four) decimal digits from `at`, as a number; `at` moves past them.
// Absent when fewer than `least` are there.
std::optional<int> takeDigits(std::string_view text, std::size_t& at, std::size_t least, std::size_t most) {
    // The digits are counted first and `at` moves only on success, so a failed call leaves the
    // caller's position untouched. With least and most both 2, "0940" yields 9 and leaves "40".
    // The limit of four digits keeps the value at 9999 or less, well within an int.
    std::size_t count = 0;
    int value = 0;
    while (count < most && at + count < text.size() && isDigit(text[at + count]))
        value = value * 10 + (text[at + count++] - '0');
    if (count < least) return std::nullopt;
    at += count;
    return value;
}

// Moves `at` past a run of decimal digits; false when there is none.
bool skipDigits(std::string_view text, std::size_t& at) {
    const std::size_t start = at;
    while (at < text.size() && isDigit(text[at]))
        ++at;
    return at > start;
}

// Takes the character only on a match, so a false result leaves `at` in place and the caller can
// treat the character as optional, as the seconds in parseClockWord are.
bool takeChar(std::string_view text, std::size_t& at, char c) {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
}

// "now", or "now" and a signed amount ("15", "1.5") with its unit: the moment's distance from now in
// seconds. Absent when the word is not of that form.
std::optional<double> relativeSeconds(std::string_view word) {
    // Traced for "now-1.5m": the sign is at 3, the amount "1.5" runs from 4 to 7, the unit is "m",
    // and the result is -(1.5 * 60) = -90.
    if (word.substr(0, 3) != "now") return std::nullopt;
    if (word.size() == 3) return 0.0;
    std::size_t at = 3;
    const char sign = word[at];
    if (sign != '+' && sign != '-') return std::nullopt;
    const std::size_t amountStart = ++at;
    if (!skipDigits(word, at)) return std::nullopt;
    // The fraction is optional, but a point must have digits after it: "now+1.5h" passes and
    // "now+1.h" does not. Checking the shape here means parseNumber sees only digits with at most
    // one point, never an exponent or a second sign.
    if (takeChar(word, at, '.') && !skipDigits(word, at)) return std::nullopt;
    const std::string amountText(word.substr(amountStart, at - amountStart));
    // Exactly one character, the unit, must remain. This refuses "now+15" for lack of a unit and
    // "now+15min" for its extra letters, and makes the read of word[at] below valid.
    if (at + 1 != word.size()) return std::nullopt;
    const char unitName = word[at];
    const double unit = unitName == 's'   ? 1
                        : unitName == 'm' ? 60
                        : unitName == 'h' ? 3600
                        : unitName == 'd' ? 86400
                                          : 0;
    // Zero stands for an unknown unit letter, since no real unit has that length.
    if (unit == 0) return std::nullopt;
    // parseNumber (strtod), not stod: a number beyond a double's range reads as infinite instead of throwing.
    const auto number = parseNumber(amountText);
    if (!number) return std::nullopt;
    const double amount = *number * unit;
    return sign == '+' ? amount : -amount;
}

// "09:40", "09:40:30", "2026-03-02T09:40": the fields of a wall clock time and, when given, its day.
struct ClockWord {
    // The three are set together or not at all, which is why parseTime tests only the year before
    // reading the month and day.
    std::optional<int> year, month, day;
    int hour = 0, minute = 0;
    std::optional<int> second;
};

std::optional<ClockWord> parseClockWord(std::string_view word) {
    ClockWord clock;
    std::size_t at = 0;
    {
        // The date is tried with its own position `d`, and `at` moves only when the whole date and
        // its "T" have matched. For "09:40" the four-digit year fails at once and the hour is read
        // from 0; for "2026-03-02T09:40" the hour is read from 11.
        std::size_t d = 0;
        auto year = takeDigits(word, d, 4, 4);
        std::optional<int> month, day;
        if (year && takeChar(word, d, '-') && (month = takeDigits(word, d, 2, 2)) && takeChar(word, d, '-') &&
            (day = takeDigits(word, d, 2, 2)) && takeChar(word, d, 'T')) {
            clock.year = year;
            clock.month = month;
            clock.day = day;
            at = d;
        }
    }
    // The hour may have one digit but the minute and second need two: "9:40" passes and "9:4" does
    // not. Only the shape is checked here, so "25:00" gets through and is refused by the range
    // check in parseTime.
    auto hour = takeDigits(word, at, 1, 2);
    if (!hour || !takeChar(word, at, ':')) return std::nullopt;
    auto minute = takeDigits(word, at, 2, 2);
    if (!minute) return std::nullopt;
    clock.hour = *hour;
    clock.minute = *minute;
    if (takeChar(word, at, ':')) {
        clock.second = takeDigits(word, at, 2, 2);
        if (!clock.second) return std::nullopt;
    }
    // Leftover characters refuse the word, so "09:40pm" is not taken for 09:40.
    if (at != word.size()) return std::nullopt;
    return clock;
}

// "09:40", "09:40:30", "2026-03-02T09:40", "now", "now+15m", "now-90s" (s, m, h or d). Clock times are the
// user's wall clock: a bare time is today in their zone.
std::optional<Date> parseTime(ScenarioRunner& r, const std::string& word) {
    const Date now = r.sim().runLoop.now();
    if (auto seconds = relativeSeconds(word)) return now + *seconds;
    auto clock = parseClockWord(word);
    if (!clock) return std::nullopt;
    // Starting from the present moment in the user's zone supplies the day for a bare time. If it
    // is 23:30 on March 2 in UTC and the offset is +01:00, the user's day is already March 3, and
    // "09:40" means 09:40 on March 3.
    auto civil = civilFromDate(now, utcOffset(r));
    if (!civil) return std::nullopt;
    if (clock->year) {
        civil->year = *clock->year;
        civil->month = *clock->month;
        civil->day = *clock->day;
    }
    civil->hour = clock->hour;
    civil->minute = clock->minute;
    // The civil time still carries the present second, so an omitted one must be reset: at
    // 10:15:42, "09:40" means 09:40:00.
    civil->second = clock->second.value_or(0);
    // The hour, minute and second need no lower bound, because takeDigits never yields a negative
    // number. The month and day do, since "00" is a readable pair of digits.
    if (civil->month < 1 || civil->month > 12 || civil->day < 1 || civil->day > 31 || civil->hour > 23 ||
        civil->minute > 59 || civil->second > 59)
        return std::nullopt;
    return dateFromCivil(*civil, utcOffset(r));
}

// A moment as the user's wall clock shows it.
std::string describeTime(ScenarioRunner& r, Date date) {
    // The second is cut to a whole number for display, while the expectations compare exact
    // moments. Two times less than a second apart can therefore look the same in a failure message
    // and still differ.
    auto civil = civilFromDate(date, utcOffset(r));
    if (!civil) return "(no date)";
    char text[48];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02d:%02d:%02d", static_cast<long long>(civil->year),
                  civil->month, civil->day, civil->hour, civil->minute, static_cast<int>(civil->second));
    return text;
}

// Lets expectations print an optional moment directly; "none" is also the word a timeline writes
// for an absent hold.
std::string describeTime(ScenarioRunner& r, const std::optional<Date>& date) {
    return date ? describeTime(r, *date) : "none";
}

// "UTC", "Z", "+01:00", "-05:30": the zone's distance from UTC in seconds.
std::optional<double> parseZone(const std::string& word) {
    if (word == "UTC" || word == "Z") return 0.0;
    // Position 0 holds the sign, so the digits start at 1. "-05:30" gives 5 * 3600 + 30 * 60 =
    // 19800, negated by the sign to -19800.
    std::size_t at = 1;
    if (word.empty() || (word[0] != '+' && word[0] != '-')) return std::nullopt;
    auto hours = takeDigits(word, at, 2, 2);
    if (!hours || !takeChar(word, at, ':')) return std::nullopt;
    auto minutes = takeDigits(word, at, 2, 2);
    if (!minutes || at != word.size()) return std::nullopt;
    const double seconds = *hours * 3600.0 + *minutes * 60.0;
    // The limit applies before the sign, so it is the same both ways: "+14:00" and "-14:00" pass
    // at 50400 seconds, and "+14:01" is refused.
    if (seconds > 14 * 3600.0) return std::nullopt;
    return word[0] == '+' ? seconds : -seconds;
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const auto& w : words)
        text += (text.empty() ? "" : " ") + w;
    return text.empty() ? "none" : text;
}

// --- The wall clock and the user's zone ---

std::string clockSet(ScenarioRunner& r, const Words& w) {
    // Like the other command handlers here, this returns an empty string for success and otherwise
    // the message to show. The words start after the command's name, so w[0] is the date.
    if (w.size() < 2 || w.size() > 4)
        return "usage: clock set YYYY-MM-DD HH:MM[:SS] [UTC|+HH:MM|-HH:MM [ZONE-NAME]]";
    auto& env = r.sim().environment;
    if (w.size() >= 3) {
        auto offset = parseZone(w[2]);
        if (!offset) return "not a zone: " + w[2] + " (UTC, +HH:MM or -HH:MM)";
        // The zone must be in place before the time is parsed, because parseTime reads the offset
        // from the environment. "clock set 2026-03-02 09:40 +01:00" thus means 08:40 UTC.
        env.utcOffsetSeconds = *offset;
        // Without a name of its own the zone is called by its offset word, such as "+01:00".
        env.timeZone = w.size() == 4 ? w[3] : w[2];
    }
    // Joining the two words with "T" gives the dated form parseClockWord knows, so the day is the
    // one written and not today.
    auto when = parseTime(r, w[0] + "T" + w[1]);
    if (!when) return "not a date and time: " + w[0] + " " + w[1];
    // The run loop takes a distance, not a moment: from 10:00 to 09:40 on the same day it is
    // -1200. Setting the clock may go backwards, unlike "advance to", which refuses a past time.
    r.sim().runLoop.shiftWallClock(*when - r.sim().runLoop.now());
    return "";
}

std::string clockFormat(ScenarioRunner& r, const Words& w) {
    if (w.size() != 1 || (w[0] != "12h" && w[0] != "24h")) return "usage: clock format 12h|24h";
    r.sim().environment.twelveHourClock = w[0] == "12h";
    return "";
}

std::string advanceTo(ScenarioRunner& r, const Words& w) {
    // A wrong number of words and an unreadable time both leave `when` empty and end in the same
    // usage text.
    auto when = w.size() == 1 ? parseTime(r, w[0]) : std::nullopt;
    if (!when) return "usage: advance to TIME";
    // A bare clock time is today's, never the next one to come. At 10:00, "advance to 09:40" comes
    // to -1200 seconds and is refused; reaching 09:40 tomorrow takes a dated word.
    const double seconds = *when - r.sim().runLoop.now();
    if (seconds < 0) return "advance to a time already past: " + describeTime(r, *when);
    if (seconds > kMaxAdvanceSeconds)
        return "advance to a time more than one day ahead: " + describeTime(r, *when);
    r.sim().runLoop.advance(seconds);
    return "";
}

// --- The system's calendars ---

std::string calendarAdd(ScenarioRunner& r, const Words& w) {
    if (w.size() != 2 && !(w.size() == 4 && w[2] == "account"))
        return "usage: calendar add ID TITLE [account NAME]";
    CalendarInfo calendar{w[0], w[1], std::nullopt};
    if (w.size() == 4) calendar.account = w[3];
    r.sim().eventStore.addCalendar(std::move(calendar));
    return "";
}

std::string calendarRemove(ScenarioRunner& r, const Words& w) {
    if (w.size() != 1) return "usage: calendar remove ID";
    return r.sim().eventStore.removeCalendar(w[0]) ? "" : "no calendar " + w[0];
}

std::optional<CalendarAuthorization> parseAuthorization(const std::string& word) {
    using A = CalendarAuthorization;
    const std::map<std::string, A> names{{"notDetermined", A::notDetermined},
                                         {"restricted", A::restricted},
                                         {"denied", A::denied},
                                         {"fullAccess", A::fullAccess},
                                         {"writeOnly", A::writeOnly}};
    auto it = names.find(word);
    if (it == names.end()) return std::nullopt;
    return it->second;
}

std::string calendarAuthorization(ScenarioRunner& r, const Words& w) {
    auto status = w.size() == 1 ? parseAuthorization(w[0]) : std::nullopt;
    if (!status) return "usage: calendar authorization notDetermined|restricted|denied|fullAccess|writeOnly";
    // Only the status is set here. A timeline that wants the change announced follows it with
    // "calendar changed", which fires the store's notice.
    r.sim().eventStore.status = *status;
    return "";
}

std::string calendarAnswer(ScenarioRunner& r, const Words& w) {
    using S = SimEventStore::AccessScript;
    auto& store = r.sim().eventStore;
    if (w.size() == 2 && w[0] == "error") {
        // Only the error form writes the refusal text; the other three answers leave the text of
        // an earlier error as it was.
        store.accessScript = S::refuseWithError;
        store.refusalDescription = w[1];
    } else if (w.size() == 1 && (w[0] == "grant" || w[0] == "decline" || w[0] == "silent")) {
        store.accessScript = w[0] == "grant"     ? S::grant
                             : w[0] == "decline" ? S::decline
                                                 : S::returnWithoutAsking;
    } else {
        return "usage: calendar answer grant|decline|silent|error TEXT";
    }
    // Called after the script is set, so that requests answered now get the new answer and not the
    // previous one.
    store.answerAccessRequests();
    return "";
}

std::string calendarChanged(ScenarioRunner& r, const Words& w) {
    if (!w.empty()) return "usage: calendar changed";
    r.sim().eventStore.fireChanged();
    return "";
}

// --- Calendar auto-arm, as the calendar pane drives it ---

std::string calendarOn(ScenarioRunner&, const Words& w) {
    if (!w.empty()) return "usage: calendar on";
    // The setting is written before the start is requested, so anything that reads it during the
    // request already finds it on. "calendar off" keeps the same order, setting first and then
    // stop.
    AppState::shared().set(Settings::calendarAutoArm, true);
    CalendarAutoArm::shared().requestAccessAndStart();
    return "";
}

std::string calendarOff(ScenarioRunner&, const Words& w) {
    if (!w.empty()) return "usage: calendar off";
    AppState::shared().set(Settings::calendarAutoArm, false);
    CalendarAutoArm::shared().stop();
    return "";
}

std::string calendarRequest(ScenarioRunner&, const Words& w) {
    if (!w.empty()) return "usage: calendar request";
    // Makes the same call as "calendar on" but leaves the calendarAutoArm setting alone, so a
    // timeline can request access with the setting on or off.
    CalendarAutoArm::shared().requestAccessAndStart();
    return "";
}

std::string calendarRescan(ScenarioRunner&, const Words& w) {
    if (!w.empty()) return "usage: calendar rescan";
    CalendarAutoArm::shared().rescan();
    return "";
}

std::string calendarChoose(const Words& w, bool exclude) {
    if (w.size() != 1) return exclude ? "usage: calendar exclude ID" : "usage: calendar include ID";
    auto& state = AppState::shared();
    // This is a local copy, so the change takes effect only when the whole set is written back
    // below. Excluding an ID twice, or including one that was not excluded, leaves the set
    // unchanged but still rescans. The ID is not checked against the store's calendars.
    auto excluded = state.calendarExcludedIDs();
    if (exclude) {
        excluded.insert(w[0]);
    } else {
        excluded.erase(w[0]);
    }
    state.setCalendarExcludedIDs(excluded);
    // The rescan comes after the write so that it works with the new choice.
    CalendarAutoArm::shared().rescan();
    return "";
}

// --- Events ---

// Applies "FIELD VALUE" pairs (and the flag allday) to an event; "none" removes an optional field.
std::string applyFields(ScenarioRunner& r, const Words& w, std::size_t from, CalendarEvent& e) {
    // Fields apply from left to right, so a repeated field keeps its last value. Those before a
    // faulty one stay applied to `e`, which is why callers pass an event of their own and hand it
    // to the store only after an empty result.
    for (std::size_t i = from; i < w.size(); ++i) {
        const std::string& field = w[i];
        if (field == "allday") {
            // The flag takes no value, and no word clears it again.
            e.isAllDay = true;
            continue;
        }
        if (i + 1 >= w.size()) return "missing value after " + field;
        // Steps onto the value, and the loop's own step then reaches the next field. For "Standup
        // start now+5m allday" read from 1, the field is at 1, its value at 2 and the next field
        // at 3.
        const std::string& value = w[++i];
        auto text = value == "none" ? std::nullopt : std::optional<std::string>(value);
        if (field == "start" || field == "end") {
            std::optional<Date> when;
            // "none" leaves `when` empty and so clears the start or end, while an unreadable time
            // is an error and leaves the field as it was.
            if (value != "none") {
                when = parseTime(r, value);
                if (!when) return "not a time: " + value;
            }
            (field == "start" ? e.start : e.end) = when;
        } else if (field == "title") {
            e.title = text;
        } else if (field == "url") {
            e.url = text;
        } else if (field == "notes") {
            e.notes = text;
        } else if (field == "location") {
            e.location = text;
        } else if (field == "identifier") {
            e.identifier = text;
        } else if (field == "calendar") {
            // A calendar is not optional for an event, so the raw word is used and "none" here is
            // an ordinary ID.
            e.calendarIdentifier = value;
        } else {
            return "unknown event field " + field +
                   " (calendar, title, start, end, url, notes, location, identifier, allday)";
        }
    }
    return "";
}

std::string eventAdd(ScenarioRunner& r, const Words& w, EventNames& names) {
    if (w.empty())
        return "usage: event add NAME [calendar ID] [title T] start TIME end TIME [url U] [notes N] "
               "[location L] [identifier I] [allday]";
    // A name stays taken even after its event is removed, because "event remove" does not erase it
    // from the table. A timeline needs a new name for a new event.
    if (names.contains(w[0])) return "an event is already named " + w[0];
    CalendarEvent event;
    // The name serves as identifier and title until a field overrides them, so "event add Standup
    // start now+5m end now+20m" yields an event titled "Standup".
    event.identifier = w[0];
    event.title = w[0];
    const auto calendars = r.sim().eventStore.calendars();
    // The first calendar listed is the default; a "calendar" field replaces it.
    if (!calendars.empty()) event.calendarIdentifier = calendars.front().identifier;
    if (auto error = applyFields(r, w, 1, event); !error.empty()) return error;
    // Checked only after the fields are applied, since a "calendar" field can supply the ID when
    // the store lists no calendars.
    if (event.calendarIdentifier.empty()) return "no calendar to add the event to (calendar add first)";
    // The name is recorded last, so an add refused for a bad field leaves it free for another try.
    names[w[0]] = r.sim().eventStore.addEvent(std::move(event));
    return "";
}

// Finding a name does not mean the event still exists: the reference outlives a removal, and
// callers must still ask the store.
std::optional<SimEventStore::EventRef> named(const EventNames& names, const std::string& name) {
    auto it = names.find(name);
    if (it == names.end()) return std::nullopt;
    return it->second;
}

std::string eventEdit(ScenarioRunner& r, const Words& w, EventNames& names) {
    auto ref = !w.empty() ? named(names, w[0]) : std::nullopt;
    if (!ref) return w.empty() ? "usage: event edit NAME FIELD VALUE..." : "no event named " + w[0];
    const CalendarEvent* stored = r.sim().eventStore.event(*ref);
    if (!stored) return "event " + w[0] + " was removed";
    // Fields are applied to a copy and the stored event is replaced in one edit. If the second of
    // two fields is faulty, the first never reaches the store.
    CalendarEvent edited = *stored;
    if (auto error = applyFields(r, w, 1, edited); !error.empty()) return error;
    r.sim().eventStore.editEvent(*ref, [&](CalendarEvent& e) { e = edited; });
    return "";
}

std::string eventMove(ScenarioRunner& r, const Words& w, EventNames& names) {
    if (w.size() != 3) return "usage: event move NAME START END";
    // Reuses the edit with both times in one go: "event move Standup now+1h now+2h" becomes start
    // now+1h, end now+2h. The store gets a single edit and never holds the new start with the old
    // end.
    return eventEdit(r, {w[0], "start", w[1], "end", w[2]}, names);
}

std::string eventAct(ScenarioRunner& r, const Words& w, EventNames& names, const std::string& verb) {
    auto ref = w.size() == 1 ? named(names, w[0]) : std::nullopt;
    if (!ref) return w.size() == 1 ? "no event named " + w[0] : "usage: event " + verb + " NAME";
    auto& store = r.sim().eventStore;
    // Any verb other than decline and cancel removes the event, so a verb added to the
    // registration loop needs its own branch here. A false result from the store is reported as an
    // event already removed.
    const bool done = verb == "decline"  ? store.declineEvent(*ref)
                      : verb == "cancel" ? store.cancelEvent(*ref)
                                         : store.removeEvent(*ref);
    return done ? "" : "event " + w[0] + " was removed";
}

// The phase key of a named event as the scan names it now.
std::optional<std::string> phaseKey(ScenarioRunner& r, const EventNames& names, const std::string& name,
                                    const std::string& phase, std::string& error) {
    // Leaves `error` set whenever it returns nothing, and callers return that text as their own
    // result. An event whose start was cleared with "none" is refused too, because the key needs a
    // start.
    auto ref = named(names, name);
    const CalendarEvent* event = ref ? r.sim().eventStore.event(*ref) : nullptr;
    if (!event || !event->start) {
        error = "no event named " + name + " with a start";
        return std::nullopt;
    }
    if (phase != "lead" && phase != "start") {
        error = "a phase is lead or start, not " + phase;
        return std::nullopt;
    }
    // Built from the event as stored at this moment, so after "event move" the phase is looked up
    // with the new start, not the one it had when it was used or dismissed.
    return occurrenceID(event->identifier, event->title, *event->start) + "#" + phase;
}

// --- Expectations ---

std::string expectNextMeeting(ScenarioRunner& r, const Words& w) {
    const auto& next = AppState::shared().nextMeeting();
    const std::string saw =
        next ? quoted(next->title) + " " + describeTime(r, next->start) + " " + next->service : "none";
    if (w.size() == 1 && w[0] == "none") return next ? expectedSaw("none", saw) : "";
    if (w.size() != 3) return "usage: expect nextMeeting none|TITLE TIME SERVICE";
    auto start = parseTime(r, w[1]);
    if (!start) return "not a time: " + w[1];
    // Title, start and service must all match, the start to the exact instant. A relative word
    // such as now+15m is resolved when the expectation runs, so it names a later moment once the
    // clock has advanced.
    const bool same = next && next->title == w[0] && next->start == *start && next->service == w[2];
    return same ? "" : expectedSaw(quoted(w[0]) + " " + describeTime(r, *start) + " " + w[2], saw);
}

std::string expectHold(ScenarioRunner& r, const Words& w) {
    if (w.size() != 1) return "usage: expect hold none|TIME";
    const auto& hold = AppState::shared().calendarHoldUntil;
    if (w[0] == "none") return hold ? expectedSaw("none", describeTime(r, hold)) : "";
    auto when = parseTime(r, w[0]);
    if (!when) return "not a time: " + w[0];
    // `when` holds a value here, so an absent hold can never match; the message then shows "none"
    // as what was seen.
    return hold == when ? "" : expectedSaw(describeTime(r, *when), describeTime(r, hold));
}

std::string expectCovered(ScenarioRunner&, const Words& w) {
    std::vector<std::string> titles;
    for (const auto& e : AppState::shared().calendarSessionEvents())
        titles.push_back(quoted(e.title));
    std::vector<std::string> expected;
    // A lone "none" stands for no meetings, and giving no words at all means the same. Among
    // several words "none" is taken as a title, so "none Standup" expects two meetings.
    for (const auto& title : w)
        expected.push_back(title == "none" && w.size() == 1 ? "none" : quoted(title));
    if (expected == std::vector<std::string>{"none"}) expected.clear();
    // The comparison is of whole lists, so order and repeats count: the same titles in another
    // order fail.
    return titles == expected ? "" : expectedSaw(joined(expected), joined(titles));
}

std::string expectCalendarStatus(ScenarioRunner&, const Words& w) {
    if (w.size() != 1) return "usage: expect calendar status TEXT";
    const std::string saw = AppState::shared().get(Settings::calendarLastCheckStatus);
    return saw == w[0] ? "" : expectedSaw(quoted(w[0]), quoted(saw));
}

std::string expectCalendarChecked(ScenarioRunner& r, const Words& w) {
    if (w.size() != 1) return "usage: expect calendar checked never|TIME";
    const auto saw = AppState::shared().calendarLastCheck();
    // "never" has to be caught before parseTime, which would refuse it as not a time.
    if (w[0] == "never") return saw ? expectedSaw("never", describeTime(r, saw)) : "";
    auto when = parseTime(r, w[0]);
    if (!when) return "not a time: " + w[0];
    return saw == when ? "" : expectedSaw(describeTime(r, *when), describeTime(r, saw));
}

std::string expectCalendarAccess(ScenarioRunner&, const Words& w) {
    if (w.size() != 1) return "usage: expect calendar access granted|denied|unknown";
    const auto& state = AppState::shared();
    // The two flags are read separately, so a state with both set shows as "granted+denied", which
    // none of the three words in the usage text matches.
    const std::string saw = state.calendarAccessGranted()
                                ? (state.calendarAccessDenied() ? "granted+denied" : "granted")
                            : state.calendarAccessDenied() ? "denied"
                                                           : "unknown";
    return saw == w[0] ? "" : expectedSaw(w[0], saw);
}

std::string expectCalendarNote(ScenarioRunner&, const Words& w) {
    if (w.size() != 1) return "usage: expect calendar note none|TEXT";
    const auto& note = AppState::shared().calendarRequestNote();
    const std::string saw = note ? quoted(*note) : "none";
    // A bare "none" expects the absence of a note; any other word is quoted as the actual note is,
    // so both sides compare in the same form.
    const std::string expected = w[0] == "none" ? "none" : quoted(w[0]);
    return saw == expected ? "" : expectedSaw(expected, saw);
}

std::string expectCalendarRequests(ScenarioRunner& r, const Words& w) {
    auto n = w.size() == 1 ? parseInteger(w[0]) : std::nullopt;
    if (!n) return "usage: expect calendar requests N";
    const int saw = r.sim().eventStore.requests;
    return saw == *n ? "" : expectedSaw(w[0], std::to_string(saw));
}

std::string expectCalendarLifecycle(ScenarioRunner&, const Words& w) {
    if (w.size() != 1) return "usage: expect calendar lifecycle idle|scanning|draining";
    using L = CalendarAutoArm::Lifecycle;
    const L lifecycle = CalendarAutoArm::shared().lifecycle();
    // An expected word outside the three is not refused with the usage text; it matches nothing,
    // and the message shows the actual state.
    const std::string saw = lifecycle == L::idle       ? "idle"
                            : lifecycle == L::scanning ? "scanning"
                                                       : "draining";
    return saw == w[0] ? "" : expectedSaw(w[0], saw);
}

std::string expectPhase(ScenarioRunner& r, const Words& w, const EventNames& names) {
    if (w.size() != 3 || (w[2] != "free" && w[2] != "used" && w[2] != "dismissed"))
        return "usage: expect phase EVENT lead|start free|used|dismissed";
    std::string error;
    auto key = phaseKey(r, names, w[0], w[1], error);
    if (!key) return error;
    const auto& calendar = CalendarAutoArm::shared();
    // Dismissal is looked up first, so a key in both sets reads as "dismissed", and "used" means
    // used and not dismissed.
    const std::string saw = calendar.dismissedKeys().contains(*key) ? "dismissed"
                            : calendar.usedKeys().contains(*key)    ? "used"
                                                                    : "free";
    return saw == w[2] ? "" : expectedSaw(w[2], saw);
}

// What "calendarDismissedKeys" holds, every entry however old.
std::string expectDismissed(ScenarioRunner& r, const Words& w, const EventNames& names) {
    // Reads the saved defaults rather than the keys CalendarAutoArm holds in memory, which
    // expectPhase checks. Minus infinity as the moment to compare with keeps old entries from
    // counting as expired.
    const auto stored =
        unexpiredDismissedPhases(r.sim().defaults.value(kDismissedPhasesKey), Date::since1970(-INFINITY));
    std::vector<std::string> keys;
    for (const auto& [key, end] : stored)
        keys.push_back(key + " until " + describeTime(r, end));
    if (w.size() == 1 && w[0] == "none") return stored.empty() ? "" : expectedSaw("none", joined(keys));
    // Two words check only that the phase is stored; the four-word form with "until" also checks
    // the moment its entry ends.
    if (w.size() != 2 && !(w.size() == 4 && w[2] == "until"))
        return "usage: expect dismissed none|EVENT lead|start [until TIME]";
    std::string error;
    auto key = phaseKey(r, names, w[0], w[1], error);
    if (!key) return error;
    auto it = stored.find(*key);
    if (it == stored.end()) return "\"calendarDismissedKeys\" lacks " + *key + "; it holds " + joined(keys);
    if (w.size() == 4) {
        auto until = parseTime(r, w[3]);
        if (!until) return "not a time: " + w[3];
        if (it->second != *until) return expectedSaw(describeTime(r, *until), describeTime(r, it->second));
    }
    return "";
}

std::optional<SettingsPane> parsePane(const std::string& word) {
    const std::map<std::string, SettingsPane> names{{"accessibility", SettingsPane::accessibility},
                                                    {"calendars", SettingsPane::calendars},
                                                    {"focus", SettingsPane::focus},
                                                    {"loginItems", SettingsPane::loginItems}};
    auto it = names.find(word);
    if (it == names.end()) return std::nullopt;
    return it->second;
}

std::string expectSettingsOpened(ScenarioRunner& r, const Words& w) {
    std::vector<SettingsPane> expected;
    for (const auto& word : w) {
        // A lone "none" leaves the expected list empty, as giving no words does. Next to other
        // words it is looked up as a pane and refused.
        if (w.size() == 1 && word == "none") break;
        auto pane = parsePane(word);
        if (!pane) return "usage: expect settings opened none|accessibility|calendars|focus|loginItems...";
        expected.push_back(*pane);
    }
    const auto& opened = r.sim().systemSettings.opened;
    // Panes must match in the order they were opened, repeats included: opening calendars twice
    // needs "calendars calendars". The check does not clear the list.
    if (opened == expected) return "";
    std::vector<std::string> saw;
    for (auto pane : opened)
        saw.emplace_back(deepLink(pane));
    return "the system settings showed " + joined(saw);
}

// "expect calendar WHAT ...": what calendar auto-arm shows of itself.
std::string expectCalendar(ScenarioRunner& r, const Words& w) {
    using Check = std::string (*)(ScenarioRunner&, const Words&);
    const std::map<std::string, Check> checks{
        {"status", expectCalendarStatus},     {"checked", expectCalendarChecked},
        {"access", expectCalendarAccess},     {"note", expectCalendarNote},
        {"requests", expectCalendarRequests}, {"lifecycle", expectCalendarLifecycle},
    };
    // An empty word list goes straight to end(), so w[0] is read only when it exists and both
    // failures share one usage text.
    auto it = w.empty() ? checks.end() : checks.find(w[0]);
    if (it == checks.end()) return "usage: expect calendar status|checked|access|note|requests|lifecycle ...";
    // The topic is dropped, so each check finds its own arguments from index 0: "checked never"
    // reaches expectCalendarChecked as just "never".
    return it->second(r, Words(w.begin() + 1, w.end()));
}

} // namespace

void registerCalendarCommands(ScenarioRunner& runner) {
    // One table of names per registration, shared by the commands that take event names. Each
    // handler's copy of the pointer keeps it alive after this function returns, and a name given
    // by "event add" is known to "expect phase".
    auto names = std::make_shared<EventNames>();
    // Adapts a function that also takes the table to the two-argument form used for the other
    // commands. The table is passed by reference, so an added name is seen by later commands.
    auto withNames = [names](auto fn) {
        return [names, fn](ScenarioRunner& r, const Words& w) { return fn(r, w, *names); };
    };
    // The wall clock and the user's zone
    runner.addCommand("clock set", clockSet);
    runner.addCommand("clock format", clockFormat);
    runner.addCommand("advance to", advanceTo);
    // The system's calendars and the access request
    runner.addCommand("calendar add", calendarAdd);
    runner.addCommand("calendar remove", calendarRemove);
    runner.addCommand("calendar authorization", calendarAuthorization);
    runner.addCommand("calendar answer", calendarAnswer);
    runner.addCommand("calendar changed", calendarChanged);
    // Calendar auto-arm as the calendar pane drives it
    runner.addCommand("calendar on", calendarOn);
    runner.addCommand("calendar off", calendarOff);
    runner.addCommand("calendar request", calendarRequest);
    runner.addCommand("calendar rescan", calendarRescan);
    runner.addCommand("calendar exclude",
                      [](ScenarioRunner&, const Words& w) { return calendarChoose(w, true); });
    runner.addCommand("calendar include",
                      [](ScenarioRunner&, const Words& w) { return calendarChoose(w, false); });
    // Events
    runner.addCommand("event add", withNames(eventAdd));
    runner.addCommand("event edit", withNames(eventEdit));
    runner.addCommand("event move", withNames(eventMove));
    for (const std::string verb : {"decline", "cancel", "remove"}) {
        // The verb is captured by value because the loop variable is gone by the time the command
        // runs.
        runner.addCommand("event " + verb, [names, verb](ScenarioRunner& r, const Words& w) {
            return eventAct(r, w, *names, verb);
        });
    }
    // Expectations
    runner.addCommand("expect nextMeeting", expectNextMeeting);
    runner.addCommand("expect hold", expectHold);
    runner.addCommand("expect meetings covered", expectCovered);
    runner.addCommand("expect calendar", expectCalendar);
    runner.addCommand("expect phase", withNames(expectPhase));
    runner.addCommand("expect dismissed", withNames(expectDismissed));
    runner.addCommand("expect settings opened", expectSettingsOpened);
}

} // namespace qc
