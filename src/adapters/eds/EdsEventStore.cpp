#include "adapters/eds/EdsEventStore.h"

#include "adapters/eds/EdsEventMapping.h"
#include "adapters/eds/EdsHelpers.h"
#include "adapters/eds/EdsOccurrences.h"
#include "adapters/eds/GlibWorker.h"

#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <tuple>

namespace qc {

namespace {

void complain(const std::string& what) {
    std::fprintf(stderr, "quietcurtain: %s\n", what.c_str());
}

// A job's failure, said unless the main thread gave up on it already (and said so itself).
void complainUnlessGivenUp(GCancellable* cancellable, const std::string& what) {
    if (!g_cancellable_is_cancelled(cancellable)) complain(what);
}

bool sessionBusConfigured() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
    // Without the variable GLib looks for the runtime folder's bus, and failing that would launch a bus
    // of its own; the program never wants that.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code error;
    return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", error);
}

template <class F> gulong connectSignal(gpointer instance, const char* name, F* handler, gpointer data) {
    return g_signal_connect_data(instance, name, reinterpret_cast<GCallback>(handler), data, nullptr,
                                 G_CONNECT_DEFAULT);
}

} // namespace

// What the worker thread knows of the service. Only the worker touches it, but for the atomics that the
// main thread reads.
struct EdsEventStore::Service {
    RunLoop* runLoop = nullptr;
    std::weak_ptr<EdsEventStore*> owner;

    std::atomic<bool> answering{false};
    std::atomic<bool> changePending{false};

    struct Calendar {
        Owned<ECalClient> client;
        Owned<ECalClientView> view;
        OwnAddresses own;
    };

    Owned<ESourceRegistry> registry;
    // The registry's bus name, watched so that a service that goes away is seen at once.
    std::string busName;
    guint watch = 0;
    // The service left since the registry was made: the next use makes a new one.
    bool stale = false;
    std::map<std::string, Calendar> calendars;

    ~Service() { close(); }

    // Tells the main thread that the calendars changed; several changes before it looks make one.
    void notifyChanged() {
        if (changePending.exchange(true)) return;
        runLoop->post([this_owner = owner, pending = &changePending] {
            auto store = this_owner.lock();
            if (!store) return;
            pending->store(false);
            (*store)->changed.emit();
        });
    }

    bool ensureRegistry(GCancellable* cancellable, std::string* problem) {
        if (registry && !stale) return true;
        close();
        GError* error = nullptr;
        registry.reset(e_source_registry_new_sync(cancellable, &error));
        if (!registry) {
            *problem = takeMessage(error);
            return false;
        }
        stale = false;
        answering = true;
        for (const char* name :
             {"source-added", "source-removed", "source-changed", "source-enabled", "source-disabled"}) {
            connectSignal(registry.get(), name, &Service::onSourceEvent, this);
        }
        watchBusName();
        return true;
    }

    // The registry's bus name comes from the proxy of one of its sources: the library does not say it.
    void watchBusName() {
        GList* sources = e_source_registry_list_sources(registry.get(), nullptr);
        for (GList* item = sources; item && busName.empty(); item = item->next) {
            Owned<GDBusObject> object(e_source_ref_dbus_object(E_SOURCE(item->data)));
            if (!object) continue;
            GList* interfaces = g_dbus_object_get_interfaces(object.get());
            for (GList* i = interfaces; i && busName.empty(); i = i->next) {
                if (G_IS_DBUS_PROXY(i->data)) {
                    if (const char* name = g_dbus_proxy_get_name(G_DBUS_PROXY(i->data))) busName = name;
                }
            }
            g_list_free_full(interfaces, g_object_unref);
        }
        g_list_free_full(sources, g_object_unref);
        if (busName.empty()) return;
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (!bus) return;
        watch =
            g_bus_watch_name_on_connection(bus, busName.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE,
                                           &Service::onNameAppeared, &Service::onNameVanished, this, nullptr);
        g_object_unref(bus);
    }

    // Drops every client and the registry.
    void close() {
        dropCalendars();
        if (watch) g_bus_unwatch_name(watch);
        watch = 0;
        busName.clear();
        if (registry) g_signal_handlers_disconnect_by_data(registry.get(), this);
        registry.reset();
    }

    void dropCalendar(const std::string& uid) {
        auto found = calendars.find(uid);
        if (found == calendars.end()) return;
        if (found->second.view) {
            g_signal_handlers_disconnect_by_data(found->second.view.get(), this);
            e_cal_client_view_stop(found->second.view.get(), nullptr);
        }
        calendars.erase(found);
    }

    void dropCalendars() {
        while (!calendars.empty())
            dropCalendar(calendars.begin()->first);
    }

    // Asks the service whether it is there, starting it where the bus knows how to.
    bool ping(GCancellable* cancellable) {
        if (busName.empty()) return false;
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable, nullptr);
        if (!bus) return false;
        GVariant* reply =
            g_dbus_connection_call_sync(bus, busName.c_str(), "/", "org.freedesktop.DBus.Peer", "Ping",
                                        nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 3000, cancellable, nullptr);
        g_object_unref(bus);
        if (!reply) return false;
        g_variant_unref(reply);
        return true;
    }

    // The user's addresses in a calendar: the address the account gives it, the account's own for
    // calendars on a web server, and the addresses the user sends mail from.
    OwnAddresses ownAddresses(ECalClient* client, ESource* source, GCancellable* cancellable) {
        OwnAddresses own;
        auto add = [&](const char* address) {
            std::string normal = normalizedAddress(address);
            if (!normal.empty() && !own.contains(normal)) own.addresses.push_back(normal);
        };
        gchar* property = nullptr;
        if (e_client_get_backend_property_sync(E_CLIENT(client), E_CAL_BACKEND_PROPERTY_CAL_EMAIL_ADDRESS,
                                               &property, cancellable, nullptr)) {
            add(property);
        }
        g_free(property);
        if (e_source_has_extension(source, E_SOURCE_EXTENSION_WEBDAV_BACKEND)) {
            add(e_source_webdav_get_email_address(
                E_SOURCE_WEBDAV(e_source_get_extension(source, E_SOURCE_EXTENSION_WEBDAV_BACKEND))));
        }
        GList* identities = e_source_registry_list_enabled(registry.get(), E_SOURCE_EXTENSION_MAIL_IDENTITY);
        for (GList* item = identities; item; item = item->next) {
            add(e_source_mail_identity_get_address(E_SOURCE_MAIL_IDENTITY(
                e_source_get_extension(E_SOURCE(item->data), E_SOURCE_EXTENSION_MAIL_IDENTITY))));
        }
        g_list_free_full(identities, g_object_unref);
        return own;
    }

    Calendar* calendar(const std::string& uid, GCancellable* cancellable, std::string* problem) {
        if (auto found = calendars.find(uid); found != calendars.end()) return &found->second;
        Owned<ESource> source(e_source_registry_ref_source(registry.get(), uid.c_str()));
        if (!source || !e_source_has_extension(source.get(), E_SOURCE_EXTENSION_CALENDAR)) return nullptr;
        GError* error = nullptr;
        // No wait for a remote account to come on line: what it holds already is read.
        EClient* client = e_cal_client_connect_sync(source.get(), E_CAL_CLIENT_SOURCE_TYPE_EVENTS,
                                                    static_cast<guint32>(-1), cancellable, &error);
        if (!client) {
            *problem = takeMessage(error);
            return nullptr;
        }
        Calendar entry;
        entry.client.reset(E_CAL_CLIENT(client));
        e_cal_client_set_default_timezone(entry.client.get(), e_cal_util_get_system_timezone());
        entry.own = ownAddresses(entry.client.get(), source.get(), cancellable);
        ECalClientView* view = nullptr;
        if (e_cal_client_get_view_sync(entry.client.get(), "#t", &view, cancellable, nullptr) && view) {
            entry.view.reset(view);
            // Only changes after now: what the calendar holds is read by events().
            e_cal_client_view_set_flags(view, E_CAL_CLIENT_VIEW_FLAGS_NONE, nullptr);
            for (const char* name : {"objects-added", "objects-modified", "objects-removed"}) {
                connectSignal(view, name, &Service::onObjects, this);
            }
            e_cal_client_view_start(view, nullptr);
        }
        return &calendars.emplace(uid, std::move(entry)).first->second;
    }

    static void onSourceEvent(ESourceRegistry*, ESource* source, gpointer data) {
        auto* self = static_cast<Service*>(data);
        if (!e_source_has_extension(source, E_SOURCE_EXTENSION_CALENDAR)) return;
        if (!e_source_registry_check_enabled(self->registry.get(), source))
            self->dropCalendar(e_source_get_uid(source));
        self->notifyChanged();
    }
    static void onObjects(ECalClientView*, const GSList*, gpointer data) {
        static_cast<Service*>(data)->notifyChanged();
    }
    static void onNameAppeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
        auto* self = static_cast<Service*>(data);
        if (!self->answering.exchange(true)) self->notifyChanged();
    }
    static void onNameVanished(GDBusConnection*, const gchar*, gpointer data) {
        auto* self = static_cast<Service*>(data);
        // Its clients went with it; the registry is made again when the service is back.
        self->stale = true;
        self->dropCalendars();
        if (self->answering.exchange(false)) self->notifyChanged();
    }
};

const char* EdsEventStore::notRunningDescription() {
    return "The calendar service (Evolution Data Server) is not running.";
}

EdsEventStore::EdsEventStore(RunLoop& runLoop, EdsOptions options)
    : runLoop_(runLoop), options_(options), worker_(std::make_unique<GlibWorker>()),
      service_(std::make_shared<Service>()), self_(std::make_shared<EdsEventStore*>(this)) {
    service_->runLoop = &runLoop_;
    service_->owner = self_;
}

std::unique_ptr<EdsEventStore> EdsEventStore::open(RunLoop& runLoop, EdsOptions options) {
    if (!sessionBusConfigured()) {
        complain("there is no session bus, so the calendar service cannot be asked: calendars are not read.");
        return nullptr;
    }
    std::unique_ptr<EdsEventStore> store(new EdsEventStore(runLoop, options));
    auto problem = store->worker_->call<std::string>(
        [service = store->service_](GCancellable* cancellable) {
            std::string why;
            // The program decides when it ends: a session bus that goes away is not a reason to (GLib's
            // shared connection would raise SIGTERM).
            if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable, nullptr)) {
                g_dbus_connection_set_exit_on_close(bus, FALSE);
                g_object_unref(bus);
            }
            service->ensureRegistry(cancellable, &why);
            return why;
        },
        options.callLimit);
    if (!problem || !problem->empty()) {
        complain("the calendar service does not answer (" + (problem ? *problem : "no answer in time") +
                 "): calendars are not read.");
        return nullptr;
    }
    return store;
}

EdsEventStore::~EdsEventStore() {
    self_.reset();
    // The service's objects go on the thread that made them.
    worker_->call<bool>(
        [service = service_](GCancellable*) {
            service->dropCalendars();
            service->close();
            return true;
        },
        options_.callLimit);
    worker_.reset();
}

CalendarAuthorization EdsEventStore::authorizationStatus() const {
    return service_->answering ? CalendarAuthorization::fullAccess : CalendarAuthorization::notDetermined;
}

void EdsEventStore::requestFullAccess(std::function<void(CalendarAccessAnswer)> completion) {
    const int id = nextRequest_++;
    requests_[id].completion = std::move(completion);
    requests_[id].deadline =
        runLoop_.after(std::chrono::duration<double>(options_.callLimit).count(), [this, id] {
            answerRequest(id, {false, notRunningDescription()});
        });
    worker_->post([service = service_, id,
                   owner = std::weak_ptr<EdsEventStore*>(self_)](GCancellable* cancellable) {
        std::string problem;
        // Asked each time rather than trusted from the name watch, which may not have heard yet of a
        // service that just ended.
        const bool answers = service->ensureRegistry(cancellable, &problem) && service->ping(cancellable);
        service->answering = answers;
        service->runLoop->post([owner, id, answers] {
            if (auto store = owner.lock()) {
                (*store)->answerRequest(id, answers ? CalendarAccessAnswer{true, std::nullopt}
                                                    : CalendarAccessAnswer{false, notRunningDescription()});
            }
        });
    });
}

void EdsEventStore::answerRequest(int id, CalendarAccessAnswer answer) {
    auto found = requests_.find(id);
    if (found == requests_.end()) return;
    auto completion = std::move(found->second.completion);
    // The deadline may be the caller: the timer handle lets go of itself safely.
    requests_.erase(found);
    completion(std::move(answer));
}

std::vector<CalendarInfo> EdsEventStore::calendars() const {
    if (!service_->answering) return {};
    auto listed = worker_->call<std::optional<std::vector<CalendarInfo>>>(
        [service = service_](GCancellable* cancellable) -> std::optional<std::vector<CalendarInfo>> {
            std::string problem;
            if (!service->ensureRegistry(cancellable, &problem)) {
                complainUnlessGivenUp(cancellable,
                                      "the calendar service's calendars could not be read: " + problem);
                return std::nullopt;
            }
            std::vector<CalendarInfo> out;
            GList* sources =
                e_source_registry_list_enabled(service->registry.get(), E_SOURCE_EXTENSION_CALENDAR);
            for (GList* item = sources; item; item = item->next) {
                ESource* source = E_SOURCE(item->data);
                CalendarInfo info;
                info.identifier = e_source_get_uid(source);
                const char* title = e_source_get_display_name(source);
                info.title = title ? title : "";
                if (const char* parent = e_source_get_parent(source); parent && *parent) {
                    Owned<ESource> account(e_source_registry_ref_source(service->registry.get(), parent));
                    if (account && e_source_get_display_name(account.get()))
                        info.account = e_source_get_display_name(account.get());
                }
                out.push_back(std::move(info));
            }
            g_list_free_full(sources, g_object_unref);
            // The registry keeps its sources in no order of its own: by account, then title, as its
            // own applications list them.
            std::stable_sort(out.begin(), out.end(), [](const CalendarInfo& a, const CalendarInfo& b) {
                return std::tie(a.account, a.title, a.identifier) <
                       std::tie(b.account, b.title, b.identifier);
            });
            return out;
        },
        options_.callLimit);
    if (!listed) {
        complain("the calendar service did not list its calendars in time.");
        return {};
    }
    return listed->value_or(std::vector<CalendarInfo>{});
}

std::vector<CalendarEvent> EdsEventStore::events(Date from, Date to,
                                                 const std::vector<std::string>& calendarIdentifiers) const {
    if (!service_->answering || calendarIdentifiers.empty()) return {};
    const auto start = static_cast<time_t>(std::floor(from.secondsSince1970()));
    const auto end = static_cast<time_t>(std::ceil(to.secondsSince1970()));
    auto read = worker_->call<std::vector<CalendarEvent>>(
        [service = service_, ids = calendarIdentifiers, start, end](GCancellable* cancellable) {
            std::vector<CalendarEvent> out;
            std::string problem;
            if (!service->ensureRegistry(cancellable, &problem)) {
                complainUnlessGivenUp(cancellable,
                                      "the calendar service's events could not be read: " + problem);
                return out;
            }
            for (const std::string& id : ids) {
                std::string why;
                Service::Calendar* calendar = service->calendar(id, cancellable, &why);
                if (!calendar) {
                    if (!why.empty())
                        complainUnlessGivenUp(cancellable, "a calendar could not be opened: " + why);
                    continue;
                }
                if (!readOccurrences(calendar->client.get(), start, end, id, calendar->own, cancellable, out,
                                     &why))
                    complainUnlessGivenUp(cancellable, "a calendar's events could not be read: " + why);
            }
            return out;
        },
        options_.callLimit);
    if (!read) {
        complain("the calendar service did not hand over its events in time.");
        return {};
    }
    return std::move(*read);
}

void EdsEventStore::reset() {
    worker_->post([service = service_](GCancellable*) { service->dropCalendars(); });
}

} // namespace qc
