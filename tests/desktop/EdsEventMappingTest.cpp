// How one stored event reads through the port: answers, the user among the attendees, status and times.
// No calendar service is needed: the events are parsed here, as the service would hand them over.
#include "adapters/eds/EdsEventMapping.h"

#include <libecal/libecal.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qc {
namespace {

// Deleter for the GObject-based libical objects held in read(): the parser and the date getters
// each hand over a reference, which the unique_ptr must give back with g_object_unref rather than
// delete.
struct Unref {
    void operator()(void* object) const {
        if (object) g_object_unref(object);
    }
};

// Wraps the body in a one-hour event with fixed identifier and times, parses it and maps it as an
// event of calendar "cal". The body must be empty or whole content lines, each ending in CRLF,
// because END:VEVENT is appended straight after it.
CalendarEvent read(const std::string& body, const OwnAddresses& own) {
    const std::string text =
        "BEGIN:VEVENT\r\nUID:e\r\nDTSTART:20300304T100000Z\r\nDTEND:20300304T110000Z\r\n" + body +
        "END:VEVENT\r\n";
    std::unique_ptr<ICalComponent, Unref> component(i_cal_component_new_from_string(text.c_str()));
    EXPECT_TRUE(component) << text;
    // EXPECT_TRUE records the failure but carries on, and an ASSERT cannot be used in a function
    // that returns a value, so this return keeps the null component away from the getters below.
    if (!component) return {};
    std::unique_ptr<ICalTime, Unref> start(i_cal_component_get_dtstart(component.get()));
    std::unique_ptr<ICalTime, Unref> end(i_cal_component_get_dtend(component.get()));
    return eventFromComponent(component.get(), start.get(), end.get(), "cal", own,
                              i_cal_timezone_get_utc_timezone());
}

TEST(EdsEventMapping, EachAnswerOfAnAttendeeReadsAsItsParticipantStatus) {
    struct Case {
        const char* partstat;
        ParticipantStatus status;
    };
    const std::vector<Case> cases = {
        {"", ParticipantStatus::pending}, // not answered yet: NEEDS-ACTION is the default
        {";PARTSTAT=NEEDS-ACTION", ParticipantStatus::pending},
        {";PARTSTAT=ACCEPTED", ParticipantStatus::accepted},
        {";PARTSTAT=DECLINED", ParticipantStatus::declined},
        {";PARTSTAT=TENTATIVE", ParticipantStatus::tentative},
        {";PARTSTAT=DELEGATED", ParticipantStatus::delegated},
        {";PARTSTAT=COMPLETED", ParticipantStatus::completed},
        {";PARTSTAT=IN-PROCESS", ParticipantStatus::inProcess},
        {";PARTSTAT=X-SOMETHING", ParticipantStatus::unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.partstat);
        const auto event = read(std::string("ATTENDEE") + c.partstat + ":mailto:a@example.org\r\n", {});
        // Must be an ASSERT: indexing an empty list below would be undefined. It ends the whole
        // test, so the cases after a failing one do not run.
        ASSERT_EQ(event.attendees.size(), 1u);
        EXPECT_EQ(event.attendees[0].status, c.status);
    }
}

TEST(EdsEventMapping, TheUserIsTheAttendeeWithTheirOwnAddress) {
    // The organiser is also the first attendee, which lets the last case below find a user at all.
    // In the second case the same organiser is present but not marked, since the account does have
    // an address.
    const std::string attendees = "ORGANIZER:mailto:boss@example.org\r\n"
                                  "ATTENDEE;PARTSTAT=ACCEPTED:mailto:boss@example.org\r\n"
                                  "ATTENDEE;PARTSTAT=DECLINED:MAILTO:Me@Example.ORG\r\n";
    struct Case {
        const char* name;
        OwnAddresses own;
        // One flag per attendee in the order of the ATTENDEE lines: the boss first, then Me.
        std::vector<bool> isCurrentUser;
    };
    const std::vector<Case> cases = {
        {"the account's address, whatever its case", {{"me@example.org"}}, {false, true}},
        {"an address that is not invited", {{"else@example.org"}}, {false, false}},
        {"a calendar without an address: the organiser is the user", {}, {true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto event = read(attendees, c.own);
        ASSERT_EQ(event.attendees.size(), 2u);
        EXPECT_EQ(event.attendees[0].isCurrentUser, c.isCurrentUser[0]);
        EXPECT_EQ(event.attendees[1].isCurrentUser, c.isCurrentUser[1]);
    }
    // Surrounding spaces and the scheme go, whatever the scheme's case, and the rest is
    // lower-cased; a null address gives an empty string.
    EXPECT_EQ(normalizedAddress("  MAILTO:Me@Example.org "), "me@example.org");
    EXPECT_EQ(normalizedAddress(nullptr), "");
}

TEST(EdsEventMapping, StatusAndMissingFields) {
    struct Case {
        const char* body;
        CalendarEventStatus status;
    };
    for (const Case& c : std::vector<Case>{{"", CalendarEventStatus::none},
                                           {"STATUS:CONFIRMED\r\n", CalendarEventStatus::confirmed},
                                           {"STATUS:TENTATIVE\r\n", CalendarEventStatus::tentative},
                                           {"STATUS:CANCELLED\r\n", CalendarEventStatus::canceled}}) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(read(c.body, {}).status, c.status);
    }
    // Only what read() itself supplies: texts the event lacks must come back as nullopt, not as
    // empty strings.
    const auto bare = read("", {});
    EXPECT_EQ(bare.identifier, "e");
    EXPECT_EQ(bare.title, std::nullopt);
    EXPECT_EQ(bare.url, std::nullopt);
    EXPECT_EQ(bare.notes, std::nullopt);
    EXPECT_EQ(bare.location, std::nullopt);
    // 1898848800 is 4 March 2030, 10:00 UTC, the DTSTART that read() writes.
    EXPECT_EQ(bare.start, Date::since1970(1898848800.0));
    EXPECT_FALSE(bare.isAllDay);
}

TEST(EdsEventMapping, TextsLongerThanTheProgramReadsAreCutBeforeACharacter) {
    const std::string fits(kLongestEventText, 'a');
    // "é" is two bytes: its first where the limit falls.
    const std::string straddles = std::string(kLongestEventText - 1, 'a') + "\u00e9" + "tail";
    struct Case {
        const char* name;
        std::string text;
        std::string read;
    };
    // The limit counts bytes. Were it 10, the straddling text would be nine letters, then "é" in
    // bytes 10 and 11: cutting at 10 would leave half a character, so the whole of it is dropped
    // and nine bytes remain.
    for (const Case& c : std::vector<Case>{{"fits", fits, fits},
                                           {"longer", fits + "tail", fits},
                                           {"a character across the limit", straddles,
                                            std::string(kLongestEventText - 1, 'a')}}) {
        SCOPED_TRACE(c.name);
        // The same text goes into all four properties, so one pass checks that each field is cut
        // alike.
        const auto event = read("DESCRIPTION:" + c.text + "\r\nSUMMARY:" + c.text + "\r\nLOCATION:" + c.text +
                                    "\r\nURL:" + c.text + "\r\n",
                                {});
        for (const SharedText* field : {&event.notes, &event.title, &event.location, &event.url}) {
            ASSERT_TRUE(field->has_value());
            EXPECT_EQ(**field, c.read);
        }
    }
}

} // namespace
} // namespace qc
