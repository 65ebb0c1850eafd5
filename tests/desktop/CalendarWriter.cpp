/*
 * Registers a new local calendar with the desktop's calendar service and stores events in it from
 * iCalendar text, through blocking calls of the Evolution client library. The constructor works in
 * a fixed order: registry, source, commit, then the client that opens the calendar. A step that
 * fails leaves its reason in problem_ and the client null, so a caller checks problem_ before it
 * adds events. The methods that write events return false without a client, which keeps the
 * constructor's reason in place.
 */
#include "CalendarWriter.h"

#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

#include <algorithm>
#include <chrono>
#include <poll.h>

namespace qc::test {

// Owns one reference to each library object. The pointers start null and are tested before
// release, so a constructor that returned halfway still cleans up what it had obtained.
struct CalendarWriter::Handles {
    ESourceRegistry* registry = nullptr;
    ESource* source = nullptr;
    ECalClient* client = nullptr;
    ~Handles() {
        if (client) g_object_unref(client);
        if (source) g_object_unref(source);
        if (registry) g_object_unref(registry);
    }
};

namespace {
// Takes ownership of error: the text is copied out before the error is freed, so the caller must
// not use the pointer afterwards. A null error gives "unknown error".
std::string message(GError* error) {
    std::string text = error && error->message ? error->message : "unknown error";
    if (error) g_error_free(error);
    return text;
}

// Hands the event in vevent to write (the client library's call that stores it); false, with problem set
// to refused and the library's reason, when the text is no event or the service refuses it.
template <class Write>
bool writeEvent(ECalClient* client, const std::string& vevent, const std::string& refused,
                std::string& problem, Write write) {
    if (!client) return false;
    ICalComponent* component = i_cal_component_new_from_string(vevent.c_str());
    if (!component) {
        problem = "not an event: " + vevent;
        return false;
    }
    GError* error = nullptr;
    const bool done = write(component, &error);
    // The component stays ours whatever write returned, so it is released on both paths.
    g_object_unref(component);
    if (!done) problem = refused + message(error);
    return done;
}
} // namespace

CalendarWriter::CalendarWriter(const std::string& uid, const std::string& title,
                               const std::string& ownerAddress)
    : handles_(std::make_unique<Handles>()) {
    // One error variable serves all the steps: each failure returns, so it is null again whenever
    // the next call receives it.
    GError* error = nullptr;
    handles_->registry = e_source_registry_new_sync(nullptr, &error);
    if (!handles_->registry) {
        problem_ = "no source registry: " + message(error);
        return;
    }
    handles_->source = e_source_new_with_uid(uid.c_str(), nullptr, &error);
    if (!handles_->source) {
        problem_ = "no source: " + message(error);
        return;
    }
    e_source_set_parent(handles_->source, "local-stub");
    e_source_set_display_name(handles_->source, title.c_str());
    e_source_backend_set_backend_name(
        E_SOURCE_BACKEND(e_source_get_extension(handles_->source, E_SOURCE_EXTENSION_CALENDAR)), "local");
    // Asking for an extension creates it, so the WebDAV section appears only on a calendar that
    // has an owner address.
    if (!ownerAddress.empty()) {
        e_source_webdav_set_email_address(
            E_SOURCE_WEBDAV(e_source_get_extension(handles_->source, E_SOURCE_EXTENSION_WEBDAV_BACKEND)),
            ownerAddress.c_str());
    }
    if (!e_source_registry_commit_source_sync(handles_->registry, handles_->source, nullptr, &error)) {
        problem_ = "the calendar was not stored: " + message(error);
        return;
    }
    // From here on the registry's own copy, which can be written back.
    g_object_unref(handles_->source);
    // This overwrites the pointer just released. If the lookup gives null, the destructor has
    // nothing left to release twice.
    handles_->source = e_source_registry_ref_source(handles_->registry, uid.c_str());
    if (!handles_->source) {
        problem_ = "the registry does not list the calendar";
        return;
    }
    // The calendar factory keeps a registry of its own, which may hear of the new calendar a moment later.
    EClient* client = nullptr;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        client = e_cal_client_connect_sync(handles_->source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS,
                                           static_cast<guint32>(-1), nullptr, &error);
        // The deadline is tested after the attempt, so at least one is made, and the last error
        // survives the break for the message below.
        if (client || std::chrono::steady_clock::now() > deadline) break;
        // GLib expects a null error at the start of a call, so the failed attempt's error is freed
        // before the next.
        g_clear_error(&error);
        ::poll(nullptr, 0, 50);
    }
    if (!client) {
        problem_ = "the calendar did not open: " + message(error);
        return;
    }
    // The cast adds no reference: the one from the connect call passes to handles_.
    handles_->client = E_CAL_CLIENT(client);
    // Events name this zone by its location, as calendar applications write them.
    e_cal_client_add_timezone_sync(handles_->client, i_cal_timezone_get_builtin_timezone("America/New_York"),
                                   nullptr, nullptr);
}

// Defaulted here, where Handles is a complete type, as the unique_ptr needs in order to delete it.
CalendarWriter::~CalendarWriter() = default;

bool CalendarWriter::add(const std::string& vevent) {
    ECalClient* client = handles_->client;
    return writeEvent(client, vevent, "the event was refused: ", problem_,
                      [client](ICalComponent* component, GError** error) {
                          // The call hands back a newly allocated uid, which is not needed here
                          // but must be freed.
                          gchar* uid = nullptr;
                          const bool done = e_cal_client_create_object_sync(
                              client, component, E_CAL_OPERATION_FLAG_NONE, &uid, nullptr, error);
                          g_free(uid);
                          return done;
                      });
}

bool CalendarWriter::addAll(const std::vector<std::string>& vevents) {
    ECalClient* client = handles_->client;
    if (!client) return false;
    // Sends batches of at most 1000: 2500 events go as 0 to 999, 1000 to 1999 and 2000 to 2499. A
    // failure in a later batch leaves the earlier ones stored.
    for (std::size_t first = 0; first < vevents.size(); first += 1000) {
        GSList* components = nullptr;
        for (std::size_t i = first; i < std::min(vevents.size(), first + 1000); ++i) {
            ICalComponent* component = i_cal_component_new_from_string(vevents[i].c_str());
            if (!component) {
                g_slist_free_full(components, g_object_unref);
                problem_ = "not an event: " + vevents[i];
                return false;
            }
            // Prepending avoids walking the list for each event; the batch is therefore sent in
            // reverse order.
            components = g_slist_prepend(components, component);
        }
        GError* error = nullptr;
        GSList* uids = nullptr;
        const bool done = e_cal_client_create_objects_sync(client, components, E_CAL_OPERATION_FLAG_NONE,
                                                           &uids, nullptr, &error);
        g_slist_free_full(uids, g_free);
        g_slist_free_full(components, g_object_unref);
        if (!done) {
            problem_ = "the events were refused: " + message(error);
            return false;
        }
    }
    return true;
}

bool CalendarWriter::changeOccurrence(const std::string& vevent) {
    ECalClient* client = handles_->client;
    return writeEvent(client, vevent, "the occurrence was refused: ", problem_,
                      [client](ICalComponent* component, GError** error) {
                          // E_CAL_OBJ_MOD_THIS limits the change to the single instance the event
                          // text names, leaving the rest of the series.
                          return e_cal_client_modify_object_sync(client, component, E_CAL_OBJ_MOD_THIS,
                                                                 E_CAL_OPERATION_FLAG_NONE, nullptr,
                                                                 error) != 0;
                      });
}

bool CalendarWriter::disable() {
    if (!handles_->source) return false;
    // This changes only the source object held here; the write below carries it to the registry
    // service.
    e_source_set_enabled(handles_->source, FALSE);
    GError* error = nullptr;
    if (!e_source_write_sync(handles_->source, nullptr, &error)) {
        problem_ = "the calendar was not switched off: " + message(error);
        return false;
    }
    return true;
}

} // namespace qc::test
