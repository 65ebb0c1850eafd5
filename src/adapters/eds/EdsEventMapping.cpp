/*
 * Turns an iCalendar component from the calendar service into the program's own event record. The
 * work is split in two: one step reads the texts, status and attendees from the component, the
 * other copies that record and puts one occurrence's times on it, so a repeating event needs its
 * component read only once. The helpers before them turn libical's values, null ones included,
 * into the port's types. Nothing is kept between calls.
 */
#include "adapters/eds/EdsEventMapping.h"

#include "adapters/eds/EdsHelpers.h"

// libecal brings libical-glib the way it is meant to be included.
#include <libecal/libecal.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

namespace qc {

namespace {

// The text, cut at kLongestEventText bytes where it is longer, never inside a character.
SharedText text(const char* value) {
    if (!value) return std::nullopt;
    // Looking one byte past the limit is enough to tell that a text is too long, without walking
    // megabytes of it.
    std::size_t length = ::strnlen(value, kLongestEventText + 1);
    if (length > kLongestEventText) {
        length = kLongestEventText;
        // value[length] is the first byte left out. While it is a UTF-8 continuation byte the cut
        // would split a character, so it moves back: with a two-byte character at 65535 and 65536,
        // length drops from 65536 to 65535 and the whole character goes.
        while (length > 0 && (static_cast<unsigned char>(value[length]) & 0xC0) == 0x80)
            --length;
    }
    return std::string(value, length);
}

std::optional<Date> absolute(const ICalTime* time, ICalTimezone* localZone) {
    if (!time || i_cal_time_is_null_time(time) || !i_cal_time_is_valid_time(time)) return std::nullopt;
    ICalTimezone* zone = localZone;
    // UTC times use UTC and times with a zone of their own use that. A DATE value skips the zone
    // lookup, and a floating time finds none there, so both are read in localZone.
    if (i_cal_time_is_utc(time)) {
        zone = i_cal_timezone_get_utc_timezone();
    } else if (!i_cal_time_is_date(time)) {
        if (ICalTimezone* own = i_cal_time_get_timezone(time)) zone = own;
    }
    return Date::since1970(static_cast<double>(i_cal_time_as_timet_with_zone(time, zone)));
}

CalendarEventStatus statusOf(ICalPropertyStatus status) {
    switch (status) {
    case I_CAL_STATUS_CONFIRMED:
        return CalendarEventStatus::confirmed;
    case I_CAL_STATUS_TENTATIVE:
        return CalendarEventStatus::tentative;
    case I_CAL_STATUS_CANCELLED:
        return CalendarEventStatus::canceled;
    // Also reached when the component has no status, or one meant for tasks or journals.
    default:
        return CalendarEventStatus::none;
    }
}

ParticipantStatus participation(ICalProperty* attendee) {
    Owned<ICalParameter> parameter(i_cal_property_get_first_parameter(attendee, I_CAL_PARTSTAT_PARAMETER));
    // Without the parameter the attendee has not answered yet (NEEDS-ACTION is its default).
    if (!parameter) return ParticipantStatus::pending;
    ICalParameterPartstat value = i_cal_parameter_get_partstat(parameter.get());
    if (value == I_CAL_PARTSTAT_X) {
        // libical reads some of the standard's own answers (IN-PROCESS) as extensions: by their text.
        const char* text = i_cal_parameter_get_xvalue(parameter.get());
        // Any other extension value falls through to the switch and ends as unknown.
        if (text && g_ascii_strcasecmp(text, "IN-PROCESS") == 0) return ParticipantStatus::inProcess;
    }
    switch (value) {
    case I_CAL_PARTSTAT_NEEDSACTION:
        return ParticipantStatus::pending;
    case I_CAL_PARTSTAT_ACCEPTED:
        return ParticipantStatus::accepted;
    case I_CAL_PARTSTAT_DECLINED:
        return ParticipantStatus::declined;
    case I_CAL_PARTSTAT_TENTATIVE:
        return ParticipantStatus::tentative;
    case I_CAL_PARTSTAT_DELEGATED:
        return ParticipantStatus::delegated;
    case I_CAL_PARTSTAT_COMPLETED:
        return ParticipantStatus::completed;
    case I_CAL_PARTSTAT_INPROCESS:
        return ParticipantStatus::inProcess;
    default:
        return ParticipantStatus::unknown;
    }
}

SharedText firstPropertyText(ICalComponent* component, ICalPropertyKind kind,
                                             const char* (*read)(ICalProperty*)) {
    Owned<ICalProperty> property(i_cal_component_get_first_property(component, kind));
    if (!property) return std::nullopt;
    // The text is copied here, while the property that owns the characters is still held.
    return text(read(property.get()));
}

} // namespace

bool OwnAddresses::contains(const std::string& address) const {
    // An organiser's address can normalise to empty and still be in the list; without this check,
    // attendees with no address would count as the user.
    return !address.empty() && std::find(addresses.begin(), addresses.end(), address) != addresses.end();
}

std::string normalizedAddress(const char* calendarAddress) {
    if (!calendarAddress) return {};
    std::string address(calendarAddress);
    const auto first = address.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    address = address.substr(first, address.find_last_not_of(" \t") - first + 1);
    std::transform(address.begin(), address.end(), address.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (address.rfind("mailto:", 0) == 0) address.erase(0, 7);
    return address;
}

CalendarEvent eventDetails(ICalComponent* component, const std::string& calendarIdentifier,
                           const OwnAddresses& own) {
    CalendarEvent event;
    // text() is empty only for null, so the dereference holds here.
    if (const char* uid = i_cal_component_get_uid(component)) event.identifier = *text(uid);
    event.calendarIdentifier = calendarIdentifier;
    event.title = text(i_cal_component_get_summary(component));
    event.url = firstPropertyText(component, I_CAL_URL_PROPERTY, i_cal_property_get_url);
    event.notes = text(i_cal_component_get_description(component));
    event.location = text(i_cal_component_get_location(component));
    event.status = statusOf(i_cal_component_get_status(component));

    // A copy, so that an organiser added below counts for this event alone.
    OwnAddresses user = own;
    if (user.addresses.empty()) {
        // A calendar without an address of its own (one on this computer) holds the user's events: the
        // organiser, where there is one, is the user.
        if (auto organizer =
                firstPropertyText(component, I_CAL_ORGANIZER_PROPERTY, i_cal_property_get_organizer))
            user.addresses.push_back(normalizedAddress(organizer->c_str()));
    }
    // libical keeps the position of this walk inside the component. The organiser is therefore
    // looked up before the loop; another property search on the component within it would disturb
    // the walk.
    for (Owned<ICalProperty> attendee(i_cal_component_get_first_property(component, I_CAL_ATTENDEE_PROPERTY));
         attendee; attendee.reset(i_cal_component_get_next_property(component, I_CAL_ATTENDEE_PROPERTY))) {
        CalendarAttendee entry;
        entry.status = participation(attendee.get());
        entry.isCurrentUser = user.contains(normalizedAddress(i_cal_property_get_attendee(attendee.get())));
        event.attendees.push_back(entry);
    }
    return event;
}

CalendarEvent occurrenceOf(const CalendarEvent& details, const ICalTime* start, const ICalTime* end,
                           ICalTimezone* localZone) {
    CalendarEvent event = details;
    event.start = absolute(start, localZone);
    event.end = absolute(end, localZone);
    // The start alone decides this; without a start the event is not all-day.
    event.isAllDay = start && i_cal_time_is_date(start);
    return event;
}

CalendarEvent eventFromComponent(ICalComponent* component, const ICalTime* start, const ICalTime* end,
                                 const std::string& calendarIdentifier, const OwnAddresses& own,
                                 ICalTimezone* localZone) {
    return occurrenceOf(eventDetails(component, calendarIdentifier, own), start, end, localZone);
}

} // namespace qc
