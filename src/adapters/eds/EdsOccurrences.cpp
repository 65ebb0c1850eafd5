/*
 * Reads a time range of a calendar in two passes: repeating events first, fetched with one query
 * and expanded here, then single events, fetched slice by slice. In both passes the expand lambda
 * hands an event to the client library or to expandBounded, and either one feeds an Expansion,
 * which drops replaced occurrences and stops at the event's cap. Exceptions are grouped by UID
 * before anything is expanded, because an event has to know which of its moments to skip. Times
 * from different zones are compared as time_t values, which moment() produces.
 */
#include "adapters/eds/EdsOccurrences.h"

#include "adapters/eds/EdsHelpers.h"

#include <libecal/libecal.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <set>

namespace qc {

namespace {

// The moment a time names: UTC, its own zone, or the calendar's zone when it is floating or a date.
std::time_t moment(ICalTime* time, ICalTimezone* zone, ICalTimezone* localZone) {
    if (i_cal_time_is_utc(time))
        return i_cal_time_as_timet_with_zone(time, i_cal_timezone_get_utc_timezone());
    // A date takes the local zone even when a zone is passed, so an all-day event begins at local
    // midnight. A null zone falls back the same way, which lets callers pass on a failed lookup
    // unchecked.
    return i_cal_time_as_timet_with_zone(time, zone && !i_cal_time_is_date(time) ? zone : localZone);
}

// The zone a property's TZID names, as the calendar knows it; none for UTC and floating times.
ICalTimezone* zoneOf(ICalProperty* property, ECalClient* client, GCancellable* cancellable) {
    ICalTimezone* zone = nullptr;
    if (gchar* tzid = i_cal_property_get_parameter_as_string(property, "TZID")) {
        // The lookup's error is ignored: an unknown TZID leaves zone null, and the caller chooses
        // the fallback. Only the tzid string is freed here, the zone is not.
        zone = e_cal_client_tzlookup_cb(tzid, client, cancellable, nullptr);
        g_free(tzid);
    }
    return zone;
}

// The moment of the occurrence an exception replaces (its RECURRENCE-ID, in the zone its TZID names).
std::optional<std::time_t> replacedMoment(ICalComponent* exception, ECalClient* client,
                                          ICalTimezone* localZone, GCancellable* cancellable) {
    Owned<ICalProperty> property(i_cal_component_get_first_property(exception, I_CAL_RECURRENCEID_PROPERTY));
    if (!property) return std::nullopt;
    Owned<ICalTime> time(i_cal_property_get_recurrenceid(property.get()));
    if (!time || i_cal_time_is_null_time(time.get())) return std::nullopt;
    return moment(time.get(), zoneOf(property.get(), client, cancellable), localZone);
}

// Owns the list and the components in it. The raw component pointers that readOccurrences collects
// point into such a list, so it has to outlive them.
struct ComponentList {
    GSList* items = nullptr;
    ~ComponentList() { e_util_free_nullable_object_slist(items); }
};

// The calendar's components that the query selects; false, with problem set, when it could not answer.
bool query(ECalClient* client, const std::string& sexp, GCancellable* cancellable, ComponentList& out,
           std::string* problem) {
    GError* error = nullptr;
    if (e_cal_client_get_object_list_sync(client, sexp.c_str(), &out.items, cancellable, &error)) return true;
    *problem = takeMessage(error);
    return false;
}

// One event's occurrences in the range, as the port hands them over.
class Expansion {
public:
    // Keeps references and pointers rather than copies, so the vector, details, replaced set and
    // limits must stay alive until the expansion ends.
    Expansion(std::vector<CalendarEvent>& out, const CalendarEvent& details, ICalTimezone* localZone,
              const std::set<std::time_t>* replaced, const ExpansionLimits& limits)
        : out_(out), details_(details), localZone_(localZone), replaced_(replaced), limits_(limits) {}

    // False once the event has as many occurrences as it may.
    bool add(ICalTime* start, ICalTime* end) {
        if (count_ >= limits_.occurrencesPerEvent) return false;
        // A replaced occurrence is passed over without being counted, and true keeps the expansion
        // going. The start's own zone matters here: without it the moment would be worked out in
        // the local zone and could miss its entry in the set.
        if (replaced_ && replaced_->count(moment(start, i_cal_time_get_timezone(start), localZone_)))
            return true;
        out_.push_back(occurrenceOf(details_, start, end, localZone_));
        // Reports the cap together with the last occurrence that fits: with a cap of 1000, the
        // 1000th is stored and false returned, so the generator need not produce another.
        return ++count_ < limits_.occurrencesPerEvent;
    }

    static gboolean onInstance(ICalComponent*, ICalTime* start, ICalTime* end, gpointer data,
                               GCancellable* cancellable, GError**) {
        return !g_cancellable_is_cancelled(cancellable) && static_cast<Expansion*>(data)->add(start, end);
    }

private:
    std::vector<CalendarEvent>& out_;
    const CalendarEvent& details_;
    ICalTimezone* localZone_;
    const std::set<std::time_t>* replaced_;
    const ExpansionLimits& limits_;
    std::size_t count_ = 0;
};

// Months and years are given their shortest lengths, 28 and 365 days, so that dividing a span by
// them does not undercount the periods.
std::time_t secondsPerStep(ICalRecurrenceFrequency frequency) {
    switch (frequency) {
    case I_CAL_SECONDLY_RECURRENCE:
        return 1;
    case I_CAL_MINUTELY_RECURRENCE:
        return 60;
    case I_CAL_HOURLY_RECURRENCE:
        return 3600;
    case I_CAL_DAILY_RECURRENCE:
        return 86400;
    case I_CAL_WEEKLY_RECURRENCE:
        return 7 * 86400;
    case I_CAL_MONTHLY_RECURRENCE:
        return 28 * 86400;
    default:
        return 365 * 86400;
    }
}

// Counts a list's values up to the end marker, looking at no more than 400. An empty list counts
// as one because the results are multiplied: two hours with no minutes or seconds listed give 2 *
// 1 * 1 = 2 per period.
std::size_t entries(ICalRecurrence* rule, gshort (*entry)(ICalRecurrence*, guint)) {
    std::size_t count = 0;
    while (count < 400 && entry(rule, static_cast<guint>(count)) != I_CAL_RECURRENCE_ARRAY_MAX)
        ++count;
    return std::max<std::size_t>(count, 1);
}

// About how many steps the client library's expansion takes from the event's first occurrence to `end`
// (it always starts there): one per period of the rule, times the occurrences its hours, minutes and
// seconds lists make in each.
double estimatedSteps(ICalComponent* component, std::time_t first, std::time_t end) {
    double steps = 0;
    for (Owned<ICalProperty> property(i_cal_component_get_first_property(component, I_CAL_RRULE_PROPERTY));
         property; property.reset(i_cal_component_get_next_property(component, I_CAL_RRULE_PROPERTY))) {
        Owned<ICalRecurrence> rule(i_cal_property_get_rrule(property.get()));
        if (!rule) continue;
        // A rule for every 10 minutes that began 365 days before the end gives 31536000 / 60 / 10
        // = 52560 periods. An event that starts after the end gives 0, and an interval below 1 is
        // taken as 1 to avoid dividing by zero.
        const double periods = static_cast<double>(std::max<std::time_t>(end - first, 0)) /
                               static_cast<double>(secondsPerStep(i_cal_recurrence_get_freq(rule.get()))) /
                               std::max<double>(i_cal_recurrence_get_interval(rule.get()), 1);
        double perPeriod = static_cast<double>(entries(rule.get(), i_cal_recurrence_get_by_hour) *
                                               entries(rule.get(), i_cal_recurrence_get_by_minute) *
                                               entries(rule.get(), i_cal_recurrence_get_by_second));
        steps += periods * perPeriod;
        if (const int count = i_cal_recurrence_get_count(rule.get()); count > 0)
            steps = std::min(steps, static_cast<double>(count) * perPeriod);
    }
    return steps;
}

// The occurrences of an event whose rules repeat too often for the client library's expansion: each
// rule's iterator started at the range where the rule allows it, every step counted, EXDATE honoured.
// Rules that add (RDATE) or remove (EXRULE) dates are not read for such an event.
void expandBounded(ICalComponent* component, std::time_t start, std::time_t end, ECalClient* client,
                   ICalTimezone* localZone, Expansion& expansion, const ExpansionLimits& limits,
                   GCancellable* cancellable) {
    Owned<ICalProperty> startProperty(i_cal_component_get_first_property(component, I_CAL_DTSTART_PROPERTY));
    if (!startProperty) return;
    Owned<ICalTime> first(i_cal_property_get_dtstart(startProperty.get()));
    if (!first || i_cal_time_is_null_time(first.get())) return;
    ICalTimezone* zone = i_cal_time_is_utc(first.get()) ? i_cal_timezone_get_utc_timezone()
                                                        : zoneOf(startProperty.get(), client, cancellable);
    // Dates and times without a known zone are placed in the local zone, while a UTC start keeps
    // UTC. From here on zone is what the rule's times and any EXDATE without a zone are read in.
    if (!zone || i_cal_time_is_date(first.get())) zone = i_cal_time_is_utc(first.get()) ? zone : localZone;
    i_cal_time_set_timezone(first.get(), zone);
    const std::time_t firstMoment = moment(first.get(), zone, localZone);
    std::time_t duration = 0;
    if (Owned<ICalTime> last(i_cal_component_get_dtend(component));
        last && !i_cal_time_is_null_time(last.get())) {
        Owned<ICalProperty> endProperty(i_cal_component_get_first_property(component, I_CAL_DTEND_PROPERTY));
        ICalTimezone* endZone = endProperty ? zoneOf(endProperty.get(), client, cancellable) : zone;
        // The length is kept in seconds and added to each start later. An end before the start
        // counts as zero length, and an end whose own zone is unknown is read in the start's zone.
        duration =
            std::max<std::time_t>(moment(last.get(), endZone ? endZone : zone, localZone) - firstMoment, 0);
    }
    // Exclusions are matched by exact moment, so an EXDATE written in UTC still removes an
    // occurrence given in another zone. A date-only EXDATE stands for local midnight and removes
    // only an occurrence starting then.
    std::set<std::time_t> removed;
    for (Owned<ICalProperty> property(i_cal_component_get_first_property(component, I_CAL_EXDATE_PROPERTY));
         property; property.reset(i_cal_component_get_next_property(component, I_CAL_EXDATE_PROPERTY))) {
        Owned<ICalTime> date(i_cal_property_get_exdate(property.get()));
        ICalTimezone* own = zoneOf(property.get(), client, cancellable);
        if (date && !i_cal_time_is_null_time(date.get()))
            removed.insert(moment(date.get(), own ? own : zone, localZone));
    }
    const gboolean isDate = i_cal_time_is_date(first.get());
    for (Owned<ICalProperty> property(i_cal_component_get_first_property(component, I_CAL_RRULE_PROPERTY));
         property; property.reset(i_cal_component_get_next_property(component, I_CAL_RRULE_PROPERTY))) {
        Owned<ICalRecurrence> rule(i_cal_property_get_rrule(property.get()));
        if (!rule) continue;
        Owned<ICalRecurIterator> steps(i_cal_recur_iterator_new(rule.get(), first.get()));
        if (!steps) continue;
        // A rule with a count has to be stepped from its first occurrence, or the count would
        // begin at the wrong place. Other rules start one duration early to catch events already
        // under way: for a two-hour event and a range from 10:00, stepping starts at 08:00, so one
        // running from 08:30 to 10:30 is found.
        if (i_cal_recurrence_get_count(rule.get()) == 0 && firstMoment < start - duration) {
            Owned<ICalTime> from(i_cal_time_new_from_timet_with_zone(start - duration, isDate, zone));
            i_cal_recur_iterator_set_start(steps.get(), from.get());
        }
        for (std::size_t step = 0; step < limits.stepsPerEvent; ++step) {
            // Looks at the cancellable on the first step and then once in 1024, so a long run of
            // skipped steps can still be given up.
            if (step % 1024 == 0 && g_cancellable_is_cancelled(cancellable)) return;
            Owned<ICalTime> next(i_cal_recur_iterator_next(steps.get()));
            if (!next || i_cal_time_is_null_time(next.get())) break;
            // Expansion::add reads the zone from the time itself when it looks for replaced
            // occurrences, so the zone must be set before the time is handed over.
            i_cal_time_set_timezone(next.get(), zone);
            const std::time_t at = moment(next.get(), zone, localZone);
            // The iterator yields times in ascending order, so the first one at or past the end
            // finishes this rule.
            if (at >= end) break;
            // An occurrence that ends exactly at the start is outside the range. Counting zero
            // length as one second keeps an instantaneous event at the start itself: start + 1 <=
            // start is false. Skipped occurrences use up steps but not the occurrence cap.
            if (at + std::max<std::time_t>(duration, 1) <= start || removed.count(at)) continue;
            Owned<ICalTime> until(i_cal_time_new_from_timet_with_zone(at + duration, isDate, zone));
            // The cap belongs to the event, not to one rule, so reaching it leaves the remaining
            // rules unread too.
            if (!expansion.add(next.get(), until.get())) return;
        }
    }
}

} // namespace

bool readOccurrences(ECalClient* client, std::time_t start, std::time_t end,
                     const std::string& calendarIdentifier, const OwnAddresses& own,
                     GCancellable* cancellable, std::vector<CalendarEvent>& out, std::string* problem,
                     const ExpansionLimits& limits, const std::function<void()>& progressed,
                     std::time_t* readUntil) {
    auto answered = [&] {
        if (progressed) progressed();
    };
    // Moves forward only after a whole slice has been read, so that on failure it tells the caller
    // how far the result is complete.
    std::time_t reached = start;
    auto finish = [&](bool ok) {
        // Set before the last look at the cancellable: a cancellation noticed only there makes the
        // read fail, yet the slices are all read by then and readUntil stays at the end.
        if (readUntil) *readUntil = ok ? end : reached;
        if (ok && g_cancellable_is_cancelled(cancellable)) {
            *problem = "given up: the calendar took too long";
            ok = false;
        }
        return ok;
    };
    // The repeating events, whatever their dates, with their occurrences stored apart (which the
    // service counts as repeating too).
    ComponentList repeating;
    if (!query(client, "(has-recurrences?)", cancellable, repeating, problem)) return finish(false);
    answered();

    ICalTimezone* localZone = e_cal_client_get_default_timezone(client);
    Owned<ICalTime> from(
        i_cal_time_new_from_timet_with_zone(start, FALSE, i_cal_timezone_get_utc_timezone()));
    Owned<ICalTime> to(i_cal_time_new_from_timet_with_zone(end, FALSE, i_cal_timezone_get_utc_timezone()));

    // The exceptions of each repeating event come with it (the service counts an occurrence stored
    // apart as repeating too), also those that moved into or out of the range.
    struct Exceptions {
        std::set<std::time_t> replaced;
        std::vector<ICalComponent*> parts;
    };
    std::map<std::string, Exceptions> exceptionsByUid;
    std::vector<ICalComponent*> events;
    // The whole list is sorted into events and exceptions before any expansion, since an exception
    // may come ahead of its event. One whose RECURRENCE-ID gives no moment is still kept as a
    // part; it just replaces nothing.
    for (GSList* item = repeating.items; item; item = item->next) {
        auto* component = static_cast<ICalComponent*>(item->data);
        const char* uid = i_cal_component_get_uid(component);
        if (!uid || !e_cal_util_component_is_instance(component)) {
            events.push_back(component);
            continue;
        }
        auto& exceptions = exceptionsByUid[uid];
        exceptions.parts.push_back(component);
        if (auto when = replacedMoment(component, client, localZone, cancellable))
            exceptions.replaced.insert(*when);
    }

    auto expand = [&](std::vector<CalendarEvent>& into, ICalComponent* component,
                      const std::set<std::time_t>* replaced) {
        // Returns without a word when cancelled, so callers must check the cancellable before they
        // treat what was gathered as complete.
        if (g_cancellable_is_cancelled(cancellable)) return;
        answered();
        const CalendarEvent details = eventDetails(component, calendarIdentifier, own);
        Expansion expansion(into, details, localZone, replaced, limits);
        std::optional<std::time_t> first;
        if (Owned<ICalProperty> property(
                i_cal_component_get_first_property(component, I_CAL_DTSTART_PROPERTY));
            property) {
            Owned<ICalTime> time(i_cal_property_get_dtstart(property.get()));
            if (time && !i_cal_time_is_null_time(time.get()))
                first = moment(time.get(), zoneOf(property.get(), client, cancellable), localZone);
        }
        // The estimate decides who expands. With the default limit of 50000, a daily rule running
        // for ten years needs about 3650 steps and goes to the library, while one repeating each
        // second for a day needs 86400 and goes to expandBounded. Without a readable DTSTART there
        // is no estimate, and the library gets the event.
        if (first && e_cal_util_component_has_rrules(component) &&
            estimatedSteps(component, *first, end) > static_cast<double>(limits.stepsPerEvent)) {
            expandBounded(component, start, end, client, localZone, expansion, limits, cancellable);
            return;
        }
        e_cal_recur_generate_instances_sync(component, from.get(), to.get(), &Expansion::onInstance,
                                            &expansion, e_cal_client_tzlookup_cb, client, localZone,
                                            cancellable, nullptr);
    };
    // Gathered apart and moved to out only when the whole pass was not cancelled. A partial set
    // would otherwise reach the caller while readUntil still says the range's start.
    std::vector<CalendarEvent> repeated;
    for (ICalComponent* component : events) {
        const char* uid = i_cal_component_get_uid(component);
        auto exceptions = uid ? exceptionsByUid.find(uid) : exceptionsByUid.end();
        if (exceptions == exceptionsByUid.end()) {
            expand(repeated, component, nullptr);
            continue;
        }
        // The event, then its exceptions that fall in the range; they are not read twice.
        expand(repeated, component, &exceptions->second.replaced);
        // The parts get no replaced set: an exception that kept its time, with only its title
        // changed say, starts at the very moment it replaces and would be filtered out.
        for (ICalComponent* part : exceptions->second.parts)
            expand(repeated, part, nullptr);
        // Erasing leaves only exceptions without an event for the loop below, which would
        // otherwise add these parts a second time.
        exceptionsByUid.erase(exceptions);
    }
    // Exceptions whose event is gone stand for themselves.
    for (const auto& [uid, exceptions] : exceptionsByUid) {
        for (ICalComponent* part : exceptions.parts)
            expand(repeated, part, nullptr);
    }
    if (g_cancellable_is_cancelled(cancellable)) return finish(false);
    out.insert(out.end(), std::make_move_iterator(repeated.begin()), std::make_move_iterator(repeated.end()));

    // The single events, slice after slice: "and" stops at its first false term, so the service never
    // expands a repeating event for these queries. An event that spans slices comes once.
    constexpr std::time_t kShortestSlice = 60;
    constexpr std::size_t kFewPerSlice = 64;
    constexpr std::size_t kManyPerSlice = 512;
    // Starts with an hour, or the whole range if that is shorter.
    std::time_t slice = std::min<std::time_t>(std::max<std::time_t>(end - start, 1), 3600);
    std::set<std::string> seen;
    for (std::time_t at = start; at < end;) {
        const std::time_t until = std::min(end, at + slice);
        const std::string range = "(occur-in-time-range? (make-time \"" + utcText(at) + "\") (make-time \"" +
                                  utcText(until) + "\"))";
        ComponentList singles;
        if (!query(client, "(and (not (has-recurrences?)) " + range + ")", cancellable, singles, problem))
            return finish(false);
        answered();
        std::size_t count = 0;
        for (GSList* item = singles.items; item; item = item->next) {
            auto* component = static_cast<ICalComponent*>(item->data);
            // Counted before duplicates are dropped, because the slice length should follow the
            // size of the answer, not the number of new events.
            ++count;
            if (const char* uid = i_cal_component_get_uid(component); uid && !seen.insert(uid).second)
                continue;
            // Expands over the full range rather than the slice, so the first slice that brings an
            // event settles it and later ones can skip its UID.
            expand(out, component, nullptr);
        }
        // Expansion may have stopped halfway through this slice, so the read has to end before
        // reached moves past it.
        if (g_cancellable_is_cancelled(cancellable)) return finish(false);
        at = until;
        reached = until;
        // More than 512 events halve the next slice, down to a minute: 3600, 1800, 900, 450, 225,
        // 112, 60. Fewer than 64 double it, so an empty 30-day range takes ten queries, as slices
        // of 1, 2, 4 and more hours add up to 511 after nine. Anything between leaves it alone.
        if (count > kManyPerSlice) slice = std::max(kShortestSlice, slice / 2);
        if (count < kFewPerSlice) slice *= 2;
    }
    return finish(true);
}

} // namespace qc
