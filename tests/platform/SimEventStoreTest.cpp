/*
 * Plays a calendar store whose access answers, contents and change notices are all set by the
 * test. Access requests wait in the store until answerAccessRequests settles them by the chosen
 * script. Calendars and events are edited through handles and identifiers, and a successful edit
 * fires the changed signal. Range queries are recorded as they are asked, and carryOver moves the
 * lasting state into a new store without the requests and queries of the old one.
 */
#include "platform/sim/SimEventStore.h"

#include "detection/CalendarEvents.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qc {
namespace {

using test::at;
using test::meeting;

// An event without an identifier shows as "?" instead of being skipped, so a comparison still
// notices it.
std::vector<std::string> identifiers(const std::vector<CalendarEvent>& events) {
    std::vector<std::string> ids;
    for (const auto& e : events)
        ids.push_back(e.identifier.value_or("?"));
    return ids;
}

TEST(SimEventStore, AnswersAccessRequestsByItsScriptOnlyWhenTheTestSays) {
    using Script = SimEventStore::AccessScript;
    struct Case {
        const char* name;
        Script script;
        std::optional<CalendarAccessAnswer> answer;
        CalendarAuthorization status;
    };
    // Decline and return without asking give the same answer, false without an error; the status
    // tells them apart, denied after the first and undetermined after the second.
    const std::vector<Case> cases{
        {"grant", Script::grant, CalendarAccessAnswer{true, std::nullopt}, CalendarAuthorization::fullAccess},
        {"decline", Script::decline, CalendarAccessAnswer{false, std::nullopt},
         CalendarAuthorization::denied},
        {"refuse with an error", Script::refuseWithError, CalendarAccessAnswer{false, "Entitlement missing"},
         CalendarAuthorization::notDetermined},
        {"return without asking", Script::returnWithoutAsking, CalendarAccessAnswer{false, std::nullopt},
         CalendarAuthorization::notDetermined},
        {"never", Script::never, std::nullopt, CalendarAuthorization::notDetermined},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimEventStore store;
        store.accessScript = c.script;
        // Set for all scripts, though just the refusal with an error passes the text on.
        store.refusalDescription = "Entitlement missing";
        std::optional<CalendarAccessAnswer> answer;
        store.requestFullAccess([&](CalendarAccessAnswer a) { answer = a; });
        EXPECT_FALSE(answer) << "answered inside the request";
        EXPECT_EQ(store.waitingRequests(), 1u);
        store.answerAccessRequests();
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(store.authorizationStatus(), c.status);
        // The script that never answers keeps its request waiting even after the store was told to
        // answer.
        EXPECT_EQ(store.waitingRequests(), c.answer ? 0u : 1u);
        EXPECT_EQ(store.requests, 1);
    }
}

TEST(SimEventStore, ReturnsTheEventsOfTheAskedCalendarsThatOverlapTheRangeInStoreOrder) {
    SimEventStore store;
    store.addCalendar({"work", "Work", "Office"});
    store.addCalendar({"home", "Home", std::nullopt});
    // The events are added out of time order on purpose, so that results in store order differ
    // from results sorted by start.
    store.addEvent(meeting("late", at(11, 0), at(12, 0)));
    store.addEvent(meeting("overlaps-start", at(8, 0), at(9, 30)));
    store.addEvent(meeting("home", at(10, 0), at(10, 30)).calendar("home"));
    // Touching the range is not enough: this one ends at 9:00, where the range begins, and the
    // next starts at 12:00, where it ends. Both are left out.
    store.addEvent(meeting("ends-at-from", at(8, 0), at(9, 0)));
    store.addEvent(meeting("starts-at-to", at(12, 0), at(13, 0)));
    // An event of no length counts when its moment lies inside the range, while the next one, with
    // neither start nor end, is never matched.
    store.addEvent(meeting("instant", at(10, 0), at(10, 0)));
    store.addEvent(meeting("no-dates", at(10, 0), at(10, 0)).noStart().noEnd());

    EXPECT_EQ(identifiers(store.events(at(9, 0), at(12, 0), {"work"})),
              (std::vector<std::string>{"late", "overlaps-start", "instant"}));
    EXPECT_EQ(identifiers(store.events(at(9, 0), at(12, 0), {"work", "home"})),
              (std::vector<std::string>{"late", "overlaps-start", "home", "instant"}));
    // An empty list of calendars means none, not all of them. The question is still recorded, as
    // the third query.
    EXPECT_TRUE(store.events(at(9, 0), at(12, 0), {}).empty());
    ASSERT_EQ(store.queries.size(), 3u);
    EXPECT_EQ(store.queries[0], (SimEventStore::Query{at(9, 0), at(12, 0), {"work"}}));
}

TEST(SimEventStore, EveryEditIsAnnouncedAndChangesWhatIsRead) {
    SimEventStore store;
    int changes = 0;
    Connection watch = store.changed.connect([&] { ++changes; });
    store.addCalendar({"work", "Work", "Office"});
    const auto ref = store.addEvent(meeting("m", at(10, 0), at(11, 0)).me(ParticipantStatus::accepted));
    const auto other = store.addEvent(meeting("n", at(10, 0), at(11, 0)));
    EXPECT_EQ(changes, 3);

    EXPECT_TRUE(store.moveEvent(ref, at(14, 0), at(15, 0)));
    EXPECT_EQ(store.event(ref)->start, at(14, 0));
    // The first event was built with an accepted entry for the user and the second without that
    // call. Both end with a single declined entry, so declining replaces an existing answer
    // instead of adding another beside it.
    EXPECT_TRUE(store.declineEvent(ref));
    EXPECT_TRUE(store.declineEvent(other));
    EXPECT_EQ(store.event(ref)->attendees,
              (std::vector<CalendarAttendee>{{true, ParticipantStatus::declined}}));
    EXPECT_EQ(store.event(other)->attendees,
              (std::vector<CalendarAttendee>{{true, ParticipantStatus::declined}}));
    EXPECT_TRUE(store.cancelEvent(ref));
    EXPECT_EQ(store.event(ref)->status, CalendarEventStatus::canceled);
    EXPECT_TRUE(store.editEvent(ref, [](CalendarEvent& e) { e.notes = "zoom.us/j/1"; }));
    EXPECT_TRUE(store.renameCalendar("work", "Job"));
    EXPECT_EQ(store.calendars().front().title, "Job");
    // Three additions, then a move, two declines, a cancellation, an edit and a renaming make
    // nine.
    EXPECT_EQ(changes, 9);

    EXPECT_TRUE(store.removeEvent(other));
    EXPECT_FALSE(store.removeEvent(other));
    EXPECT_FALSE(store.moveEvent(other, at(1, 0), at(2, 0)));
    EXPECT_FALSE(store.renameCalendar("nope", "x"));
    EXPECT_EQ(changes, 10) << "a failed edit announces nothing";

    EXPECT_TRUE(store.removeCalendar("work"));
    EXPECT_EQ(store.event(ref), nullptr) << "a calendar takes its events with it";
    EXPECT_TRUE(store.calendars().empty());
    store.fireChanged();
    store.reset();
    // The removed calendar and fireChanged bring the count from 10 to 12; the reset announces
    // nothing and shows up in its own counter.
    EXPECT_EQ(changes, 12);
    EXPECT_EQ(store.resets, 1);
}

TEST(SimEventStore, ANewProcessSeesTheSameCalendarsButNoneOfTheOldRequests) {
    SimEventStore before;
    before.addCalendar({"work", "Work", std::nullopt});
    const auto ref = before.addEvent(meeting("m", at(10, 0), at(11, 0)));
    // The status should survive the change of process; the open request and the query after it
    // should not.
    before.status = CalendarAuthorization::denied;
    before.requestFullAccess([](CalendarAccessAnswer) {});
    before.events(at(0, 0), at(23, 0), {"work"});

    SimEventStore after;
    int changes = 0;
    // Connected before the carry-over, so the zero below proves that copying the contents is
    // silent.
    Connection watch = after.changed.connect([&] { ++changes; });
    after.carryOver(before);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(after.calendars(), before.calendars());
    ASSERT_NE(after.event(ref), nullptr) << "handles keep naming the same events";
    EXPECT_EQ(after.status, CalendarAuthorization::denied);
    EXPECT_EQ(after.waitingRequests(), 0u);
    EXPECT_TRUE(after.queries.empty());
    // The numbering of handles goes on from the old store; starting afresh could give a new event
    // the handle of a carried one.
    EXPECT_NE(after.addEvent(meeting("n", at(12, 0), at(13, 0))), ref) << "new handles stay unique";
}

} // namespace
} // namespace qc
