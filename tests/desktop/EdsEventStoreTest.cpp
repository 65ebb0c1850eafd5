// The calendar store adapter against the desktop's calendar service, started by the test with a
// temporary home on a private session bus: what the user's calendar application stored comes back
// through the port, changes reach `changed`, a service that stopped is refused promptly and followed when
// it comes back, a frozen service holds no call, a runaway rule costs only its own event, and a session
// bus that goes away ends nothing and one that comes back is read again.
#include "CalendarTest.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <tuple>

namespace qc {
// How a failed comparison shows an event.
void PrintTo(const CalendarEvent& e, std::ostream* out) {
    auto text = [](const SharedText& t) { return t ? "\"" + *t + "\"" : std::string("none"); };
    auto when = [](const std::optional<Date>& d) {
        return d ? std::to_string(static_cast<long long>(d->secondsSince1970())) : std::string("none");
    };
    *out << "{id " << text(e.identifier) << ", calendar " << e.calendarIdentifier << ", title "
         << text(e.title) << ", " << when(e.start) << " to " << when(e.end) << (e.isAllDay ? ", all day" : "")
         << ", url " << text(e.url) << ", notes " << text(e.notes) << ", location " << text(e.location)
         << ", status " << static_cast<int>(e.status) << ", attendees";
    for (const auto& a : e.attendees)
        *out << " " << (a.isCurrentUser ? "me:" : "") << static_cast<int>(a.status);
    *out << "}";
}
} // namespace qc

namespace qc::test {
namespace {

Date utc(int year, int month, int day, int hour = 0, int minute = 0) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    return Date::since1970(static_cast<double>(::timegm(&fields)));
}

// Midnight starting the day in this machine's zone, where all-day events begin.
Date localMidnight(int year, int month, int day) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_isdst = -1;
    return Date::since1970(static_cast<double>(std::mktime(&fields)));
}

std::string vevent(const std::string& body) {
    return "BEGIN:VEVENT\r\nDTSTAMP:20300101T000000Z\r\n" + body + "END:VEVENT\r\n";
}

CalendarAttendee attendee(bool me, ParticipantStatus status) {
    CalendarAttendee a;
    a.isCurrentUser = me;
    a.status = status;
    return a;
}

std::vector<CalendarEvent> byStart(std::vector<CalendarEvent> events) {
    std::sort(events.begin(), events.end(), [](const CalendarEvent& a, const CalendarEvent& b) {
        return std::make_tuple(a.start, a.title.value_or("")) <
               std::make_tuple(b.start, b.title.value_or(""));
    });
    return events;
}

class CalendarStore : public CalendarServiceTest {};

// The week of 4 March 2030 and the next: every kind of event the scan tells apart.
TEST_F(CalendarStore, EventsComeBackWithTheirFieldsAndRepeatsExpanded) {
    auto store = openStore();
    ASSERT_TRUE(store);
    CalendarWriter work("qc-work", "Work", "Me@Example.org");
    ASSERT_EQ(work.problem(), "");
    const std::vector<std::string> stored = {
        vevent("UID:planning\r\nSUMMARY:Planning\r\nDTSTART:20300304T100000Z\r\nDTEND:20300304T110000Z\r\n"
               "LOCATION:https://zoom.us/j/555 (room 2)\r\nDESCRIPTION:Agenda first\r\n"
               "URL:https://example.org/agenda\r\nSTATUS:CONFIRMED\r\nORGANIZER:mailto:boss@example.org\r\n"
               "ATTENDEE;PARTSTAT=TENTATIVE:mailto:other@example.org\r\n"
               "ATTENDEE;PARTSTAT=ACCEPTED:mailto:me@example.org\r\nATTENDEE:mailto:third@example.org\r\n"),
        vevent("UID:weekly\r\nSUMMARY:Weekly sync\r\nDTSTART:20300226T150000Z\r\nDURATION:PT30M\r\n"
               "RRULE:FREQ=WEEKLY;COUNT=4\r\n"),
        vevent(
            "UID:offsite\r\nSUMMARY:Offsite\r\nDTSTART;VALUE=DATE:20300306\r\nDTEND;VALUE=DATE:20300307\r\n"),
        vevent("UID:cancelled\r\nSUMMARY:Retro\r\nDTSTART:20300307T090000Z\r\nDTEND:20300307T093000Z\r\n"
               "STATUS:CANCELLED\r\n"),
        vevent(
            "UID:declined\r\nSUMMARY:Vendor pitch\r\nDTSTART:20300308T090000Z\r\nDTEND:20300308T100000Z\r\n"
            "ORGANIZER:mailto:vendor@example.com\r\n"
            "ATTENDEE;PARTSTAT=DECLINED:MAILTO:me@example.org\r\n"),
        vevent("UID:newyork\r\nSUMMARY:New York call\r\nDTSTART;TZID=America/New_York:20300311T090000\r\n"
               "DTEND;TZID=America/New_York:20300311T100000\r\nSTATUS:TENTATIVE\r\n"),
        // A repeating event whose identifier would end a quoted text in a query.
        vevent("UID:room \"4\" (\\\\)\r\nSUMMARY:Quoted\r\nDTSTART:20300309T090000Z\r\nDURATION:PT1H\r\n"
               "RRULE:FREQ=DAILY;COUNT=2\r\n"),
        vevent("UID:later\r\nSUMMARY:Later\r\nDTSTART:20300401T090000Z\r\nDTEND:20300401T100000Z\r\n"),
    };
    for (const auto& text : stored)
        ASSERT_TRUE(work.add(text)) << work.problem();
    // The occurrence of 12 March moves to the 13th, an hour later.
    ASSERT_TRUE(work.changeOccurrence(
        vevent("UID:weekly\r\nRECURRENCE-ID:20300312T150000Z\r\nSUMMARY:Weekly sync (moved)\r\n"
               "DTSTART:20300313T160000Z\r\nDTEND:20300313T163000Z\r\n")))
        << work.problem();
    ASSERT_TRUE(work.changeOccurrence(
        vevent("UID:room \"4\" (\\\\)\r\nRECURRENCE-ID:20300310T090000Z\r\nSUMMARY:Quoted (moved)\r\n"
               "DTSTART:20300310T110000Z\r\nDTEND:20300310T120000Z\r\n")))
        << work.problem();

    EXPECT_EQ(store->authorizationStatus(), CalendarAuthorization::fullAccess);

    auto expect = [](std::string id, std::string title, Date start, Date end) {
        CalendarEvent e;
        e.identifier = std::move(id);
        e.calendarIdentifier = "qc-work";
        e.title = std::move(title);
        e.start = start;
        e.end = end;
        return e;
    };
    CalendarEvent planning = expect("planning", "Planning", utc(2030, 3, 4, 10), utc(2030, 3, 4, 11));
    planning.location = "https://zoom.us/j/555 (room 2)";
    planning.notes = "Agenda first";
    planning.url = "https://example.org/agenda";
    planning.status = CalendarEventStatus::confirmed;
    planning.attendees = {attendee(false, ParticipantStatus::tentative),
                          attendee(true, ParticipantStatus::accepted),
                          attendee(false, ParticipantStatus::pending)};
    CalendarEvent offsite =
        expect("offsite", "Offsite", localMidnight(2030, 3, 6), localMidnight(2030, 3, 7));
    offsite.isAllDay = true;
    CalendarEvent retro = expect("cancelled", "Retro", utc(2030, 3, 7, 9), utc(2030, 3, 7, 9, 30));
    retro.status = CalendarEventStatus::canceled;
    CalendarEvent pitch = expect("declined", "Vendor pitch", utc(2030, 3, 8, 9), utc(2030, 3, 8, 10));
    pitch.attendees = {attendee(true, ParticipantStatus::declined)};
    // Eastern daylight time from 10 March, four hours behind.
    CalendarEvent newYork = expect("newyork", "New York call", utc(2030, 3, 11, 13), utc(2030, 3, 11, 14));
    newYork.status = CalendarEventStatus::tentative;
    const std::vector<CalendarEvent> wanted = {
        planning,
        expect("weekly", "Weekly sync", utc(2030, 3, 5, 15), utc(2030, 3, 5, 15, 30)),
        offsite,
        retro,
        pitch,
        expect("room \"4\" (\\)", "Quoted", utc(2030, 3, 9, 9), utc(2030, 3, 9, 10)),
        expect("room \"4\" (\\)", "Quoted (moved)", utc(2030, 3, 10, 11), utc(2030, 3, 10, 12)),
        newYork,
        expect("weekly", "Weekly sync (moved)", utc(2030, 3, 13, 16), utc(2030, 3, 13, 16, 30)),
    };
    const auto read = byStart(
        settled(*store, [&] { return store->events(utc(2030, 3, 4), utc(2030, 3, 18), {"qc-work"}); }));
    ASSERT_EQ(read.size(), wanted.size()) << ::testing::PrintToString(read);
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        SCOPED_TRACE(*wanted[i].title);
        EXPECT_EQ(read[i], wanted[i]);
    }

    // Only the calendars asked for are read, and nothing outside the range.
    EXPECT_TRUE(settled(*store, [&] {
                    return store->events(utc(2030, 3, 4), utc(2030, 3, 18), {"no-such-calendar"});
                }).empty());
    EXPECT_TRUE(settled(*store, [&] {
                    return store->events(utc(2030, 5, 1), utc(2030, 5, 8), {"qc-work"});
                }).empty());
}

// What a range holds is known once a read that took it in has ended: a wider range waits for its own.
TEST_F(CalendarStore, ARangeIsReadOnceItsOwnReadHasEnded) {
    auto store = openStore();
    ASSERT_TRUE(store);
    CalendarWriter empty("qc-empty", "Empty");
    ASSERT_EQ(empty.problem(), "");
    const std::vector<std::string> ids{"qc-empty"};
    const Date from = utc(2030, 6, 3, 9);
    const Date to = utc(2030, 6, 3, 13);
    EXPECT_TRUE(store->events(from, to, ids).empty());
    EXPECT_FALSE(store->hasRead(from, to, ids)) << "nothing has been read yet";
    EXPECT_TRUE(settled(*store, [&] { return store->events(from, to, ids); }).empty());
    EXPECT_TRUE(store->hasRead(from, to, ids));
    // The next pass, twenty seconds on, asks for a range the last read nearly took in.
    EXPECT_TRUE(store->hasRead(from + 20, to + 20, ids));
    const Date weekBefore = from - 7 * 86400.0;
    const Date weekAfter = to + 7 * 86400.0;
    EXPECT_TRUE(store->events(weekBefore, weekAfter, ids).empty());
    EXPECT_FALSE(store->hasRead(weekBefore, weekAfter, ids)) << "the wider read has not ended";
    EXPECT_TRUE(settled(*store, [&] { return store->events(weekBefore, weekAfter, ids); }).empty());
    EXPECT_TRUE(store->hasRead(weekBefore, weekAfter, ids));
}

TEST_F(CalendarStore, CalendarsAreTheEnabledSourcesWithTheirAccounts) {
    auto store = openStore();
    ASSERT_TRUE(store);
    CalendarWriter home("qc-home", "Home");
    ASSERT_EQ(home.problem(), "");
    const auto calendars = settled(*store, [&] { return store->calendars(); });
    auto found = std::find_if(calendars.begin(), calendars.end(),
                              [](const CalendarInfo& c) { return c.identifier == "qc-home"; });
    ASSERT_NE(found, calendars.end());
    EXPECT_EQ(found->title, "Home");
    ASSERT_TRUE(found->account.has_value());
    EXPECT_FALSE(found->account->empty()) << "the calendars on this computer have their group's name";

    int changes = 0;
    auto connection = store->changed.connect([&] { ++changes; });
    ASSERT_TRUE(home.disable()) << home.problem();
    ASSERT_TRUE(loop.deliverUntil([&] { return changes > 0; }))
        << "the registry's change reaches the main loop";
    const auto after = settled(*store, [&] { return store->calendars(); });
    EXPECT_TRUE(std::none_of(after.begin(), after.end(),
                             [](const CalendarInfo& c) { return c.identifier == "qc-home"; }));
}

TEST_F(CalendarStore, AnEventAddedByAnotherClientReachesChangedOnTheMainLoop) {
    auto store = openStore();
    ASSERT_TRUE(store);
    CalendarWriter work("qc-watched", "Watched");
    ASSERT_EQ(work.problem(), "");
    // Reading the calendar opens it, and from then on its changes are watched.
    EXPECT_TRUE(settled(*store, [&] {
                    return store->events(utc(2030, 6, 3), utc(2030, 6, 4), {"qc-watched"});
                }).empty());
    int changes = 0;
    auto connection = store->changed.connect([&] { ++changes; });

    ASSERT_TRUE(work.add(vevent("UID:added\r\nSUMMARY:Added\r\nDTSTART:20300603T090000Z\r\n"
                                "DTEND:20300603T100000Z\r\n")));
    ASSERT_TRUE(loop.deliverUntil([&] { return changes > 0; }));
    store->reset();
    const auto read =
        settled(*store, [&] { return store->events(utc(2030, 6, 3), utc(2030, 6, 4), {"qc-watched"}); });
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].title, "Added");
}

TEST_F(CalendarStore, WithTheServiceStoppedAccessIsRefusedAndReadsAreEmpty) {
    auto store = openStore();
    ASSERT_TRUE(store);
    CalendarWriter work("qc-stopping", "Stopping");
    ASSERT_EQ(work.problem(), "");
    ASSERT_TRUE(work.add(vevent("UID:kept\r\nSUMMARY:Kept\r\nDTSTART:20300603T090000Z\r\n"
                                "DTEND:20300603T100000Z\r\n")));
    std::vector<CalendarAccessAnswer> answers;
    store->requestFullAccess([&](CalendarAccessAnswer a) { answers.push_back(a); });
    ASSERT_TRUE(loop.deliverUntil([&] { return !answers.empty(); }));
    ASSERT_EQ(answers, (std::vector<CalendarAccessAnswer>{{true, std::nullopt}}));
    auto read = [&] { return store->events(utc(2030, 6, 3), utc(2030, 6, 4), {"qc-stopping"}); };
    ASSERT_EQ(settled(*store, read).size(), 1u);

    service->stop();
    store->requestFullAccess([&](CalendarAccessAnswer a) { answers.push_back(a); });
    ASSERT_TRUE(loop.deliverUntil([&] { return answers.size() == 2; })) << "the request is answered";
    EXPECT_EQ(answers[1], (CalendarAccessAnswer{false, std::string(EdsEventStore::notRunningDescription())}));
    EXPECT_EQ(store->authorizationStatus(), CalendarAuthorization::notDetermined);
    EXPECT_TRUE(store->calendars().empty());
    EXPECT_TRUE(store->events(utc(2030, 6, 3), utc(2030, 6, 4), {"qc-stopping"}).empty());

    // Back again, it is asked again and answers.
    ASSERT_TRUE(service->start()) << service->problem();
    store->requestFullAccess([&](CalendarAccessAnswer a) { answers.push_back(a); });
    ASSERT_TRUE(loop.deliverUntil([&] { return answers.size() == 3; }));
    EXPECT_TRUE(answers[2].granted);
    EXPECT_EQ(settled(*store, read).size(), 1u);
}

// Short limits, so that a call the service never answers is given up, and a service that went away is
// asked for again, well within the tests' deadlines. Opening the service and a calendar, which may take
// long on a busy machine, keeps its usual limit.
constexpr EdsOptions kImpatient{.callLimit = std::chrono::milliseconds(300),
                                .retryInterval = std::chrono::milliseconds(200),
                                .expansion = {}};
// Limits no call reaches while a test runs: a call the service does not answer holds its thread.
constexpr EdsOptions kPatient{.callLimit = std::chrono::minutes(2),
                              .openLimit = std::chrono::minutes(2),
                              .retryInterval = std::chrono::seconds(10),
                              .expansion = {}};

TEST_F(CalendarStore, AFrozenServiceHoldsNoCallAndTheLastReadStands) {
    auto store = openStore(kImpatient);
    ASSERT_TRUE(store);
    CalendarWriter work("qc-frozen", "Frozen");
    ASSERT_EQ(work.problem(), "");
    ASSERT_TRUE(work.add(vevent("UID:held\r\nSUMMARY:Held\r\nDTSTART:20300603T090000Z\r\n"
                                "DTEND:20300603T100000Z\r\n")));
    auto read = [&] { return store->events(utc(2030, 6, 3), utc(2030, 6, 4), {"qc-frozen"}); };
    // On a busy machine a call may take longer than the short limit: read again until one was not.
    ASSERT_TRUE(settlesTo(*store, read, [](const auto& events) { return events.size() == 1; }));

    service->freezeCalendars(true);
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        // Each pass answers at once with the last completed read; the read it asks for, of a range past
        // what was read, is given up, and what it found (nothing) changes nothing.
        const Date later = utc(2030, 7, 1) + 7.0 * 86400 * pass;
        EXPECT_EQ(settled(*store,
                          [&] {
                              store->events(later, later + 86400.0, {"qc-frozen"});
                              return read();
                          })
                      .size(),
                  1u);
        EXPECT_TRUE(store->calendars().size() > 0) << "the calendars stay listed";
    }
    service->freezeCalendars(false);
    // The reads given up were cancelled: the next is served again, and finds what was added since.
    ASSERT_TRUE(work.add(vevent("UID:later\r\nSUMMARY:Later\r\nDTSTART:20300603T110000Z\r\n"
                                "DTEND:20300603T113000Z\r\n")));
    EXPECT_TRUE(settlesTo(*store, read, [](const auto& events) { return events.size() == 2; }));
}

TEST_F(CalendarStore, AServiceThatComesBackIsOpenedAgainWithoutBeingAsked) {
    auto store = openStore(kImpatient);
    ASSERT_TRUE(store);
    CalendarWriter work("qc-restarted", "Restarted");
    ASSERT_EQ(work.problem(), "");
    ASSERT_TRUE(work.add(vevent("UID:kept\r\nSUMMARY:Kept\r\nDTSTART:20300603T090000Z\r\n"
                                "DTEND:20300603T100000Z\r\n")));
    auto read = [&] { return store->events(utc(2030, 6, 3), utc(2030, 6, 4), {"qc-restarted"}); };
    ASSERT_TRUE(settlesTo(*store, read, [](const auto& events) { return events.size() == 1; }));
    int changes = 0;
    auto connection = store->changed.connect([&] { ++changes; });

    service->stop();
    // Going away is a change, and so is coming back.
    ASSERT_TRUE(loop.deliverUntil(
        [&] { return store->authorizationStatus() == CalendarAuthorization::notDetermined && changes > 0; }));
    const int gone = changes;
    ASSERT_TRUE(service->start()) << service->problem();
    ASSERT_TRUE(loop.deliverUntil(
        [&] { return store->authorizationStatus() == CalendarAuthorization::fullAccess && changes > gone; }));
    EXPECT_TRUE(settlesTo(*store, read, [](const auto& events) { return events.size() == 1; }));

    // A request refused while the registry stalled is not the last word either.
    service->freezeRegistry(true);
    std::optional<CalendarAccessAnswer> answer;
    store->requestFullAccess([&](CalendarAccessAnswer a) { answer = a; });
    ASSERT_TRUE(loop.deliverUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->granted);
    EXPECT_EQ(store->authorizationStatus(), CalendarAuthorization::notDetermined);
    service->freezeRegistry(false);
    EXPECT_TRUE(
        loop.deliverUntil([&] { return store->authorizationStatus() == CalendarAuthorization::fullAccess; }));
}

TEST_F(CalendarStore, ARunawayRuleCostsOnlyItsOwnEventAndOccurrencesShareTheirTexts) {
    auto store = openStore();
    ASSERT_TRUE(store);
    CalendarWriter bad("qc-runaway", "Runaway");
    CalendarWriter good("qc-sound", "Sound");
    ASSERT_EQ(bad.problem() + good.problem(), "");
    // A description far longer than anything the program reads in it.
    const std::string longText(200 * 1024, 'x');
    const std::vector<std::string> stored = {
        vevent("UID:every-second\r\nSUMMARY:Every second\r\nDTSTART:20300601T000000Z\r\n"
               "DURATION:PT1S\r\nRRULE:FREQ=SECONDLY\r\n"),
        vevent("UID:counted\r\nSUMMARY:Counted\r\nDTSTART:20300602T000000Z\r\nDURATION:PT1S\r\n"
               "RRULE:FREQ=SECONDLY;COUNT=200000\r\n"),
        vevent("UID:minutely\r\nSUMMARY:Minutely\r\nDTSTART:20300603T080000Z\r\nDURATION:PT1M\r\n"
               "RRULE:FREQ=MINUTELY\r\nDESCRIPTION:" +
               longText + "\r\n"),
        vevent("UID:beside\r\nSUMMARY:Beside\r\nDTSTART:20300603T090000Z\r\nDTEND:20300603T100000Z\r\n"),
    };
    for (const auto& text : stored)
        ASSERT_TRUE(bad.add(text)) << bad.problem();
    ASSERT_TRUE(good.add(vevent("UID:sound\r\nSUMMARY:Sound\r\nDTSTART:20300603T093000Z\r\n"
                                "DTEND:20300603T100000Z\r\n")));

    const auto read = settled(*store, [&] {
        return store->events(utc(2030, 6, 3, 8), utc(2030, 6, 3, 10), {"qc-runaway", "qc-sound"});
    });
    std::map<std::string, std::vector<const CalendarEvent*>> byTitle;
    for (const auto& e : read)
        byTitle[e.title.value_or("")].push_back(&e);
    EXPECT_EQ(byTitle["Sound"].size(), 1u) << "the other calendar is read";
    EXPECT_EQ(byTitle["Beside"].size(), 1u) << "the calendar's other events are read";
    EXPECT_EQ(byTitle["Every second"].size(), ExpansionLimits{}.occurrencesPerEvent) << "capped";
    ASSERT_FALSE(byTitle["Every second"].empty());
    EXPECT_EQ(byTitle["Every second"].front()->start, utc(2030, 6, 3, 8)) << "from the range's start";
    EXPECT_TRUE(byTitle["Counted"].empty()) << "out of reach within the steps an event may take";

    const auto& minutely = byTitle["Minutely"];
    ASSERT_EQ(minutely.size(), 120u);
    ASSERT_TRUE(minutely.front()->notes.has_value());
    EXPECT_EQ(minutely.front()->notes->size(), kLongestEventText) << "cut where it is read";
    for (const auto* occurrence : minutely)
        EXPECT_TRUE(occurrence->notes.sharesWith(minutely.front()->notes));
}

TEST_F(CalendarStore, ASessionBusThatClosesEndsNothingAndOneThatComesBackIsReadAgain) {
    auto store = openStore(kImpatient);
    ASSERT_TRUE(store);
    {
        CalendarWriter work("qc-bus", "Bus");
        ASSERT_EQ(work.problem(), "");
        ASSERT_TRUE(work.add(vevent("UID:kept\r\nSUMMARY:Kept\r\nDTSTART:20300603T090000Z\r\n"
                                    "DTEND:20300603T100000Z\r\n")));
    }
    auto read = [&] { return store->events(utc(2030, 6, 3), utc(2030, 6, 4), {"qc-bus"}); };
    ASSERT_TRUE(settlesTo(*store, read, [](const auto& events) { return events.size() == 1; }));
    int changes = 0;
    auto connection = store->changed.connect([&] { ++changes; });

    // GLib's shared connection ends the process here (SIGTERM), unless it was told not to.
    service->killBus();
    ASSERT_TRUE(loop.deliverUntil(
        [&] { return store->authorizationStatus() == CalendarAuthorization::notDetermined && changes > 0; }));
    EXPECT_TRUE(store->calendars().empty());
    EXPECT_TRUE(read().empty());

    // A new bus at the same address, and the service on it a moment later: found by the retries, with
    // no request and no reset, and read again.
    ASSERT_TRUE(service->startBus());
    ASSERT_TRUE(service->start()) << service->problem();
    ASSERT_TRUE(
        loop.deliverUntil([&] { return store->authorizationStatus() == CalendarAuthorization::fullAccess; }));
    EXPECT_TRUE(settlesTo(*store, read, [](const auto& events) { return events.size() == 1; }));
    EXPECT_FALSE(store->calendars().empty());
}

TEST_F(CalendarStore, ARequestNotAnsweredInTimeIsRefused) {
    auto store = EdsEventStore::open(loop);
    ASSERT_TRUE(store);
    std::vector<CalendarAccessAnswer> answers;
    store->requestFullAccess([&](CalendarAccessAnswer a) { answers.push_back(a); });
    // The limit passes on the main loop's clock before the worker's answer is handed over.
    loop.sim.advance(std::chrono::duration<double>(EdsOptions{}.callLimit).count());
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].granted);
    // The late answer finds the request answered already.
    loop.deliver();
    EXPECT_EQ(answers.size(), 1u);
}

// A read stands while the calendar's view reports no change and the range asked for lies within what
// was read (which reaches ahead of the range): the passes of a day ask the service nothing, a reset
// keeps it, and the calendar's client stays open.
TEST_F(CalendarStore, AReadStandsUntilItsViewReportsAChangeOrTheRangeMovesPastIt) {
    auto store = openStore();
    ASSERT_TRUE(store);
    CalendarWriter work("qc-standing", "Standing");
    ASSERT_EQ(work.problem(), "");
    ASSERT_TRUE(work.add(vevent("UID:first\r\nSUMMARY:First\r\nDTSTART:20300603T090000Z\r\n"
                                "DTEND:20300603T100000Z\r\n")));
    auto window = [&](Date from) {
        return [&store, from] { return store->events(from, from + 4 * 3600.0, {"qc-standing"}); };
    };
    ASSERT_EQ(settled(*store, window(utc(2030, 6, 3, 8))).size(), 1u);
    struct Case {
        const char* name;
        Date from;
        bool reads;
    };
    const std::vector<Case> cases = {
        {"the same window", utc(2030, 6, 3, 8), false},
        {"a window twenty seconds on, after a reset", utc(2030, 6, 3, 8) + 20.0, false},
        {"a window that ends within what was read ahead", utc(2030, 6, 3, 11), false},
        {"a window past what was read", utc(2030, 6, 3, 13), true},
        {"that window again", utc(2030, 6, 3, 13), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store->reset();
        const auto events = window(c.from)();
        loop.sim.runUntilIdle();
        EXPECT_EQ(store->reading(), c.reads);
        if (!c.reads) {
            EXPECT_EQ(events.size(), c.from < utc(2030, 6, 3, 10) ? 1u : 0u);
        }
        settled(*store, window(c.from));
    }

    // Another application's change is reported by the view: the next pass reads again, and finds it.
    ASSERT_TRUE(work.add(vevent("UID:second\r\nSUMMARY:Second\r\nDTSTART:20300603T140000Z\r\n"
                                "DTEND:20300603T143000Z\r\n")));
    ASSERT_TRUE(loop.deliverUntil([&] {
        window(utc(2030, 6, 3, 13))();
        loop.sim.runUntilIdle();
        return store->reading();
    })) << "the view's report lets the read go";
    const auto after = settled(*store, window(utc(2030, 6, 3, 13)));
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].title, "Second");
}

// A read that the frozen calendar factory holds for as long as its limit allows: a request for access is
// answered meanwhile, and at the end the read is cancelled first, so that the store ends within the time
// it is given.
TEST_F(CalendarStore, AReadThatHangsHoldsNoRequestAndIsCancelledAtTheEnd) {
    auto store = openStore(kPatient);
    ASSERT_TRUE(store);
    CalendarWriter work("qc-hanging", "Hanging");
    ASSERT_EQ(work.problem(), "");
    ASSERT_TRUE(work.add(vevent("UID:kept\r\nSUMMARY:Kept\r\nDTSTART:20300603T090000Z\r\n"
                                "DTEND:20300603T100000Z\r\n")));
    auto read = [&] { return store->events(utc(2030, 6, 3), utc(2030, 6, 4), {"qc-hanging"}); };
    ASSERT_EQ(settled(*store, read).size(), 1u);

    service->freezeCalendars(true);
    // A range past what was read: its read waits for the factory.
    store->events(utc(2030, 9, 1), utc(2030, 9, 2), {"qc-hanging"});
    loop.sim.runUntilIdle();
    ASSERT_TRUE(store->reading());

    std::optional<CalendarAccessAnswer> answer;
    store->requestFullAccess([&](CalendarAccessAnswer a) { answer = a; });
    ASSERT_TRUE(loop.deliverUntil([&] { return answer.has_value(); })) << "answered while the read hangs";
    EXPECT_EQ(*answer, (CalendarAccessAnswer{true, std::nullopt}));
    EXPECT_EQ(store->authorizationStatus(), CalendarAuthorization::fullAccess);
    EXPECT_EQ(read().size(), 1u) << "the last read stands";

    EXPECT_TRUE(store->endWork(std::chrono::steady_clock::now() + 10s))
        << "the hanging read is cancelled first";
    service->freezeCalendars(false);
}

} // namespace
} // namespace qc::test
