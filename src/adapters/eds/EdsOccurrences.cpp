#include "adapters/eds/EdsOccurrences.h"

#include "adapters/eds/EdsHelpers.h"

#include <libecal/libecal.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace qc {

namespace {

// The moment a time names: UTC, its own zone, or the calendar's zone when it is floating or a date.
std::time_t moment(ICalTime* time, ICalTimezone* zone, ICalTimezone* localZone) {
    if (i_cal_time_is_utc(time))
        return i_cal_time_as_timet_with_zone(time, i_cal_timezone_get_utc_timezone());
    return i_cal_time_as_timet_with_zone(time, zone && !i_cal_time_is_date(time) ? zone : localZone);
}

// The moment of the occurrence an exception replaces (its RECURRENCE-ID, in the zone its TZID names).
std::optional<std::time_t> replacedMoment(ICalComponent* exception, ECalClient* client,
                                          ICalTimezone* localZone, GCancellable* cancellable) {
    Owned<ICalProperty> property(i_cal_component_get_first_property(exception, I_CAL_RECURRENCEID_PROPERTY));
    if (!property) return std::nullopt;
    Owned<ICalTime> time(i_cal_property_get_recurrenceid(property.get()));
    if (!time || i_cal_time_is_null_time(time.get())) return std::nullopt;
    ICalTimezone* zone = nullptr;
    if (gchar* tzid = i_cal_property_get_parameter_as_string(property.get(), "TZID")) {
        zone = e_cal_client_tzlookup_cb(tzid, client, cancellable, nullptr);
        g_free(tzid);
    }
    return moment(time.get(), zone, localZone);
}

struct Expansion {
    std::vector<CalendarEvent>* out;
    const std::string* calendar;
    const OwnAddresses* own;
    ICalTimezone* localZone;
    // Occurrences of this event that exceptions replace: left out of its expansion.
    const std::set<std::time_t>* replaced;
};

gboolean addOccurrence(ICalComponent* component, ICalTime* start, ICalTime* end, gpointer data, GCancellable*,
                       GError**) {
    auto* expansion = static_cast<Expansion*>(data);
    if (expansion->replaced && !expansion->replaced->empty()) {
        if (expansion->replaced->count(moment(start, i_cal_time_get_timezone(start), expansion->localZone)))
            return TRUE;
    }
    expansion->out->push_back(eventFromComponent(component, start, end, *expansion->calendar, *expansion->own,
                                                 expansion->localZone));
    return TRUE;
}

} // namespace

bool readOccurrences(ECalClient* client, std::time_t start, std::time_t end,
                     const std::string& calendarIdentifier, const OwnAddresses& own,
                     GCancellable* cancellable, std::vector<CalendarEvent>& out, std::string* problem) {
    const std::string query =
        "(occur-in-time-range? (make-time \"" + utcText(start) + "\") (make-time \"" + utcText(end) + "\"))";
    GSList* components = nullptr;
    GError* error = nullptr;
    if (!e_cal_client_get_object_list_sync(client, query.c_str(), &components, cancellable, &error)) {
        *problem = takeMessage(error);
        return false;
    }
    ICalTimezone* localZone = e_cal_client_get_default_timezone(client);
    Owned<ICalTime> from(
        i_cal_time_new_from_timet_with_zone(start, FALSE, i_cal_timezone_get_utc_timezone()));
    Owned<ICalTime> to(i_cal_time_new_from_timet_with_zone(end, FALSE, i_cal_timezone_get_utc_timezone()));

    // The exceptions of each repeating event, also those that moved into or out of the range: every
    // component of those events is asked for in one more query, as the range query may hand over an
    // event without them. The identifiers are the calendar's text: quoted for the query.
    struct Exceptions {
        std::set<std::time_t> replaced;
        std::vector<ICalComponent*> parts;
    };
    std::map<std::string, Exceptions> exceptionsByUid;
    GString* byUid = g_string_new("(or");
    for (GSList* item = components; item; item = item->next) {
        auto* component = static_cast<ICalComponent*>(item->data);
        const char* uid = i_cal_component_get_uid(component);
        if (!uid || e_cal_util_component_is_instance(component) ||
            !e_cal_util_component_has_recurrences(component) || exceptionsByUid.count(uid))
            continue;
        exceptionsByUid[uid];
        g_string_append(byUid, " (uid? ");
        e_sexp_encode_string(byUid, uid);
        g_string_append(byUid, ")");
    }
    g_string_append(byUid, ")");
    GSList* parts = nullptr;
    if (!exceptionsByUid.empty() &&
        e_cal_client_get_object_list_sync(client, byUid->str, &parts, cancellable, nullptr)) {
        for (GSList* item = parts; item; item = item->next) {
            auto* part = static_cast<ICalComponent*>(item->data);
            const char* uid = i_cal_component_get_uid(part);
            if (!uid || !e_cal_util_component_is_instance(part)) continue;
            auto found = exceptionsByUid.find(uid);
            if (found == exceptionsByUid.end()) continue;
            found->second.parts.push_back(part);
            if (auto when = replacedMoment(part, client, localZone, cancellable))
                found->second.replaced.insert(*when);
        }
    }
    g_string_free(byUid, TRUE);

    auto expand = [&](ICalComponent* component, const std::set<std::time_t>* replaced) {
        Expansion expansion{&out, &calendarIdentifier, &own, localZone, replaced};
        e_cal_recur_generate_instances_sync(component, from.get(), to.get(), &addOccurrence, &expansion,
                                            e_cal_client_tzlookup_cb, client, localZone, cancellable,
                                            nullptr);
    };
    for (GSList* item = components; item; item = item->next) {
        auto* component = static_cast<ICalComponent*>(item->data);
        const char* uid = i_cal_component_get_uid(component);
        auto exceptions = uid ? exceptionsByUid.find(uid) : exceptionsByUid.end();
        if (exceptions == exceptionsByUid.end()) {
            expand(component, nullptr);
        } else if (!e_cal_util_component_is_instance(component)) {
            // The event, then its exceptions that fall in the range; they are not read twice.
            expand(component, &exceptions->second.replaced);
            for (ICalComponent* part : exceptions->second.parts)
                expand(part, nullptr);
        }
    }
    e_util_free_nullable_object_slist(parts);
    e_util_free_nullable_object_slist(components);
    return true;
}

} // namespace qc
