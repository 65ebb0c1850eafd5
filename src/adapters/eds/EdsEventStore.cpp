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
#include <string_view>
#include <tuple>
#include <utility>

namespace qc {

namespace {

void complain(const std::string& what) {
    std::fprintf(stderr, "quietcurtain: %s\n", what.c_str());
}

// A job's failure, said unless the main thread gave up on it already (and said so itself).
void complainUnlessGivenUp(GCancellable* cancellable, const std::string& what) {
    if (!g_cancellable_is_cancelled(cancellable)) complain(what);
}

// The first name the bus lists (with `method`) that the source registry answers on.
std::string sourcesName(GDBusConnection* bus, const char* method, GCancellable* cancellable,
                        int timeoutMs = -1) {
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method, nullptr,
        G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, timeoutMs, cancellable, nullptr);
    if (!reply) return {};
    std::string found;
    GVariantIter* names = nullptr;
    g_variant_get(reply, "(as)", &names);
    const char* name = nullptr;
    while (found.empty() && g_variant_iter_next(names, "&s", &name)) {
        if (std::string_view(name).starts_with("org.gnome.evolution.dataserver.Sources")) found = name;
    }
    g_variant_iter_free(names);
    g_variant_unref(reply);
    return found;
}

// The well-known name the source registry answers on, found on the bus: its proxies may carry the
// owner's unique name, which never comes back once the service has ended.
std::string registryName(GDBusConnection* bus, GCancellable* cancellable) {
    return sourcesName(bus, "ListNames", cancellable, 3000);
}

bool sessionBusConfigured() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
    // Without the variable GLib looks for the runtime folder's bus, and failing that would launch a bus
    // of its own; the program never wants that.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code error;
    return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", error);
}

// Runs call on a thread of GLib's pool and waits for it, unless cancellable is cancelled first: then
// the call is left to end by itself, holding what it captured. For the client library's calls that take
// no cancellable and may wait for a service that does not answer (its bus calls' own 25 seconds).
bool runAbandonable(GCancellable* cancellable, std::function<void()> call) {
    GTask* task = g_task_new(nullptr, cancellable, nullptr, nullptr);
    g_task_set_task_data(task, new std::function<void()>(std::move(call)),
                         [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    g_task_set_return_on_cancel(task, TRUE);
    g_task_run_in_thread_sync(task, [](GTask* running, gpointer, gpointer data, GCancellable*) {
        (*static_cast<std::function<void()>*>(data))();
        g_task_return_boolean(running, TRUE);
    });
    const bool ran = g_task_propagate_boolean(task, nullptr);
    g_object_unref(task);
    return ran;
}

// The session bus connection the client library uses, told not to end the process when it closes;
// none when it closed or cannot be had.
GDBusConnection* sessionBus(GCancellable* cancellable) {
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable, nullptr);
    if (!connection) return nullptr;
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    if (g_dbus_connection_is_closed(connection)) {
        g_object_unref(connection);
        return nullptr;
    }
    return connection;
}

// Whether the source registry answers on the session bus, started first where the bus knows how to.
// Asked apart from the store's own connection to the registry, so that it holds nothing the reads use.
bool registryAnswers(GCancellable* cancellable) {
    GDBusConnection* bus = sessionBus(cancellable);
    if (!bus) return false;
    std::string name = sourcesName(bus, "ListNames", cancellable);
    if (name.empty()) name = sourcesName(bus, "ListActivatableNames", cancellable);
    bool answers = false;
    if (!name.empty()) {
        GVariant* reply =
            g_dbus_connection_call_sync(bus, name.c_str(), "/", "org.freedesktop.DBus.Peer", "Ping", nullptr,
                                        nullptr, G_DBUS_CALL_FLAGS_NONE, -1, cancellable, nullptr);
        answers = reply != nullptr;
        if (reply) g_variant_unref(reply);
    }
    g_object_unref(bus);
    return answers;
}

template <class F> gulong connectSignal(gpointer instance, const char* name, F* handler, gpointer data) {
    return g_signal_connect_data(instance, name, reinterpret_cast<GCallback>(handler), data, nullptr,
                                 G_CONNECT_DEFAULT);
}

} // namespace

// What one read of a calendar found.
struct EdsEventStore::ReadResult {
    // None when the calendar was not read (the last read stands).
    std::shared_ptr<const std::vector<CalendarEvent>> events;
    // The read found all of its range; else it was given up, and what it found is all there is only
    // before readUntil.
    bool complete = false;
    std::time_t readUntil = 0;
    bool watched = false;
    std::uint64_t generation = 0;
};

// What the worker thread knows of the service. Only the worker touches it, but for the atomics that the
// main thread reads.
struct EdsEventStore::Service : std::enable_shared_from_this<Service> {
    RunLoop* runLoop = nullptr;
    GlibWorker* worker = nullptr;
    EdsOptions options;
    std::weak_ptr<EdsEventStore*> owner;

    std::atomic<bool> answering{false};
    std::atomic<bool> changePending{false};
    // Until the store has opened, nobody is told of changes: its first reads see the calendars as they are.
    std::atomic<bool> quiet{true};

    struct Calendar {
        Owned<ECalClient> client;
        Owned<ECalClientView> view;
        OwnAddresses own;
        // The view started: every later change of the calendar is reported.
        bool watched = false;
    };
    // How many changes each calendar reported (or how often it was let go), so that the main thread
    // can tell whether a read began after the last of them.
    std::map<std::string, std::uint64_t> generations;

    // The process's session bus connection, held so that it stays the one every client of the library
    // uses, and so that its closing cannot end the process (GLib's default for a shared connection).
    Owned<GDBusConnection> bus;
    // The bus closed: said once, until one answers again.
    bool busLost = false;
    Owned<ESourceRegistry> registry;
    // The registry's bus name, watched so that a service that goes away, and comes back, is seen at once.
    std::string busName;
    guint watch = 0;
    // The service left since the registry was made: the next use makes a new one.
    bool stale = false;
    std::map<std::string, Calendar> calendars;
    // Calendars whose failed reads were said already: said again only after one succeeded.
    std::set<std::string> failing;
    GSource* retry = nullptr;

    ~Service() { shutDown(); }

    // Set once the store has ended: a job that comes later opens nothing again.
    std::atomic<bool> ended{false};

    void shutDown() {
        ended = true;
        close();
        dropBus();
        if (retry) {
            g_source_destroy(retry);
            g_source_unref(retry);
            retry = nullptr;
        }
    }

    // Tells the main thread that the calendars changed; several changes before it looks make one.
    void notifyChanged() {
        if (quiet || changePending.exchange(true)) return;
        runLoop->post([this_owner = owner, pending = &changePending] {
            auto store = this_owner.lock();
            if (!store) return;
            pending->store(false);
            (*store)->announceChange();
        });
    }

    // Tells the main thread that a calendar changed, or is no longer watched: its last read no longer
    // stands.
    void calendarChanged(const std::string& uid) {
        const std::uint64_t generation = ++generations[uid];
        runLoop->post([owner = owner, uid, generation] {
            if (auto store = owner.lock()) (*store)->calendarChanged(uid, generation);
        });
    }

    void setAnswering(bool now) {
        if (answering.exchange(now) != now) notifyChanged();
        if (!now) scheduleRetry();
    }

    // Asks for the service again after the retry interval, once, while it does not answer.
    void scheduleRetry() {
        if (retry) return;
        retry = g_timeout_source_new(static_cast<guint>(options.retryInterval.count()));
        auto* weak = new std::weak_ptr<Service>(weak_from_this());
        g_source_set_callback(
            retry,
            [](gpointer data) -> gboolean {
                auto self = static_cast<std::weak_ptr<Service>*>(data)->lock();
                if (!self) return G_SOURCE_REMOVE;
                g_source_unref(self->retry);
                self->retry = nullptr;
                self->worker->post(
                    [self](GCancellable* cancellable) {
                        std::string ignored;
                        const bool back =
                            self->ensureRegistry(cancellable, &ignored) && self->ping(cancellable);
                        self->setAnswering(back);
                    },
                    self->options.callLimit);
                return G_SOURCE_REMOVE;
            },
            weak, [](gpointer data) { delete static_cast<std::weak_ptr<Service>*>(data); });
        g_source_attach(retry, g_main_context_get_thread_default());
    }

    bool ensureBus(GCancellable* cancellable) {
        if (bus && !g_dbus_connection_is_closed(bus.get())) return true;
        dropBus();
        GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable, nullptr);
        if (!connection) return false;
        // A connection that closed is kept by GLib for as long as anything holds it.
        if (g_dbus_connection_is_closed(connection)) {
            g_object_unref(connection);
            return false;
        }
        // The program decides when it ends: a session bus that goes away is not a reason to.
        g_dbus_connection_set_exit_on_close(connection, FALSE);
        bus.reset(connection);
        connectSignal(connection, "closed", &Service::onBusClosed, this);
        if (busLost) complain("a session bus answers again: calendars are read again.");
        busLost = false;
        return true;
    }

    void dropBus() {
        if (bus) g_signal_handlers_disconnect_by_data(bus.get(), this);
        bus.reset();
    }

    bool ensureRegistry(GCancellable* cancellable, std::string* problem) {
        if (registry && !stale) return true;
        close();
        if (!ensureBus(cancellable)) {
            *problem = "there is no session bus";
            return false;
        }
        GError* error = nullptr;
        // Making the registry may start the service first: it has the longer limit.
        worker->progressed(options.openLimit);
        registry.reset(e_source_registry_new_sync(cancellable, &error));
        if (!registry) {
            *problem = takeMessage(error);
            return false;
        }
        stale = false;
        for (const char* name :
             {"source-added", "source-removed", "source-changed", "source-enabled", "source-disabled"}) {
            connectSignal(registry.get(), name, &Service::onSourceEvent, this);
        }
        // The registry is made whether or not its service runs (it then lists nothing): only a service
        // that holds its name on the bus answers.
        if (!watchBusName(cancellable)) {
            close();
            *problem = "the source registry is not on the bus";
            return false;
        }
        setAnswering(true);
        worker->progressed();
        return true;
    }

    // The registry's bus name, watched; false when nobody holds it. It is found on the bus, or else comes
    // from the proxy of one of its sources: the library does not say it.
    bool watchBusName(GCancellable* cancellable) {
        busName = registryName(bus.get(), cancellable);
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
        // A unique name never comes back once its owner has ended.
        if (busName.empty() || busName[0] == ':') return false;
        watch =
            g_bus_watch_name_on_connection(bus.get(), busName.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE,
                                           &Service::onNameAppeared, &Service::onNameVanished, this, nullptr);
        return true;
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
        // No stop call, which would wait for a service that may not answer: the view tells the service
        // it is gone when it is released, without waiting for a reply.
        if (found->second.view) g_signal_handlers_disconnect_by_data(found->second.view.get(), this);
        calendars.erase(found);
        calendarChanged(uid);
    }

    void dropCalendars() {
        while (!calendars.empty())
            dropCalendar(calendars.begin()->first);
    }

    // Asks the service whether it is there, starting it where the bus knows how to.
    bool ping(GCancellable* cancellable) {
        if (busName.empty() || !bus) return false;
        GVariant* reply =
            g_dbus_connection_call_sync(bus.get(), busName.c_str(), "/", "org.freedesktop.DBus.Peer", "Ping",
                                        nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 3000, cancellable, nullptr);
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
        // Opening a calendar may start the service's process for it: it has the longer limit, until its
        // view has started.
        worker->progressed(options.openLimit);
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
            for (const char* name : {"objects-added", "objects-modified", "objects-removed"}) {
                connectSignal(view, name, &Service::onObjects, this);
            }
            // Only changes after now: what the calendar holds is read by events(). Neither call takes a
            // cancellable, so they run where a service that does not answer can be left waiting.
            auto started = std::make_shared<std::atomic<bool>>(false);
            std::shared_ptr<ECalClientView> held(E_CAL_CLIENT_VIEW(g_object_ref(view)),
                                                 [](ECalClientView* v) { g_object_unref(v); });
            entry.watched = runAbandonable(cancellable,
                                           [held, started] {
                                               GError* failure = nullptr;
                                               e_cal_client_view_set_flags(
                                                   held.get(), E_CAL_CLIENT_VIEW_FLAGS_NONE, &failure);
                                               if (failure) return g_error_free(failure);
                                               e_cal_client_view_start(held.get(), &failure);
                                               if (failure) return g_error_free(failure);
                                               started->store(true);
                                           }) &&
                            started->load();
        }
        worker->progressed();
        return &calendars.emplace(uid, std::move(entry)).first->second;
    }

    // The enabled calendars, by account then title; none when the registry does not answer.
    std::optional<std::vector<CalendarInfo>> list(GCancellable* cancellable) {
        std::string problem;
        if (!ensureRegistry(cancellable, &problem)) {
            complainUnlessGivenUp(cancellable,
                                  "the calendar service's calendars could not be read: " + problem);
            return std::nullopt;
        }
        std::vector<CalendarInfo> out;
        GList* sources = e_source_registry_list_enabled(registry.get(), E_SOURCE_EXTENSION_CALENDAR);
        for (GList* item = sources; item; item = item->next) {
            ESource* source = E_SOURCE(item->data);
            CalendarInfo info;
            info.identifier = e_source_get_uid(source);
            const char* title = e_source_get_display_name(source);
            info.title = title ? title : "";
            if (const char* parent = e_source_get_parent(source); parent && *parent) {
                Owned<ESource> account(e_source_registry_ref_source(registry.get(), parent));
                if (account && e_source_get_display_name(account.get()))
                    info.account = e_source_get_display_name(account.get());
            }
            out.push_back(std::move(info));
        }
        g_list_free_full(sources, g_object_unref);
        // The registry keeps its sources in no order of its own: by account, then title, as its own
        // applications list them.
        std::stable_sort(out.begin(), out.end(), [](const CalendarInfo& a, const CalendarInfo& b) {
            return std::tie(a.account, a.title, a.identifier) < std::tie(b.account, b.title, b.identifier);
        });
        return out;
    }

    // One calendar's occurrences between start and end.
    ReadResult read(const std::string& uid, std::time_t start, std::time_t end, GCancellable* cancellable) {
        ReadResult result;
        result.generation = generations[uid];
        std::string problem;
        auto failed = [&](const std::string& what) {
            const bool givenUp = g_cancellable_is_cancelled(cancellable);
            // A client whose calls fail is opened again at the next read: its service may have restarted.
            // One that was only slow is kept.
            if (!givenUp) dropCalendar(uid);
            if (failing.insert(uid).second) {
                complain(givenUp ? "a calendar did not hand over its events in time; its last read stands."
                                 : what + problem);
            }
            return ReadResult{};
        };
        if (!ensureRegistry(cancellable, &problem))
            return failed("the calendar service's events could not be read: ");
        worker->progressed();
        std::vector<CalendarEvent> out;
        Calendar* open = calendar(uid, cancellable, &problem);
        if (!open && !problem.empty()) return failed("a calendar could not be opened: ");
        result.readUntil = end;
        if (open && !readOccurrences(
                        open->client.get(), start, end, uid, open->own, cancellable, out, &problem,
                        options.expansion, [this] { worker->progressed(); }, &result.readUntil)) {
            if (!g_cancellable_is_cancelled(cancellable))
                return failed("a calendar's events could not be read: ");
            // Given up: what it found before is kept, and the rest of the last read.
            failed("");
            result.events = std::make_shared<const std::vector<CalendarEvent>>(std::move(out));
            result.watched = open->watched;
            return result;
        }
        failing.erase(uid);
        result.events = std::make_shared<const std::vector<CalendarEvent>>(std::move(out));
        result.complete = true;
        // A source that is not a calendar has nothing to watch, and nothing to read again.
        result.watched = !open || open->watched;
        return result;
    }

    static void onSourceEvent(ESourceRegistry*, ESource* source, gpointer data) {
        auto* self = static_cast<Service*>(data);
        if (!e_source_has_extension(source, E_SOURCE_EXTENSION_CALENDAR)) return;
        if (!e_source_registry_check_enabled(self->registry.get(), source))
            self->dropCalendar(e_source_get_uid(source));
        self->notifyChanged();
    }
    static void onObjects(ECalClientView* view, const GSList*, gpointer data) {
        auto* self = static_cast<Service*>(data);
        for (const auto& [uid, calendar] : self->calendars) {
            if (calendar.view.get() == view) return self->calendarChanged(uid);
        }
    }
    static void onNameAppeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
        auto* self = static_cast<Service*>(data);
        if (self->answering) return;
        // Back: opened again, and read again once the main thread hears of it.
        self->stale = true;
        self->worker->post(
            [service = self->shared_from_this()](GCancellable* cancellable) {
                std::string problem;
                service->setAnswering(service->ensureRegistry(cancellable, &problem));
            },
            self->options.callLimit);
    }
    static void onNameVanished(GDBusConnection*, const gchar*, gpointer data) {
        auto* self = static_cast<Service*>(data);
        // Its clients went with it; the registry is made again when the service is back.
        self->stale = true;
        self->dropCalendars();
        self->setAnswering(false);
    }
    static void onBusClosed(GDBusConnection*, gboolean, GError*, gpointer data) {
        auto* self = static_cast<Service*>(data);
        if (!self->busLost)
            complain("the session bus closed: calendars are not read until a session bus answers again.");
        self->busLost = true;
        self->close();
        self->dropBus();
        self->stale = true;
        self->setAnswering(false);
    }
};

const char* EdsEventStore::notRunningDescription() {
    return "The calendar service (Evolution Data Server) is not running.";
}

EdsEventStore::EdsEventStore(RunLoop& runLoop, EdsOptions options)
    : runLoop_(runLoop), options_(options), worker_(std::make_unique<GlibWorker>()),
      requestLane_(std::make_unique<GlibWorker>()), service_(std::make_shared<Service>()),
      self_(std::make_shared<EdsEventStore*>(this)) {
    service_->runLoop = &runLoop_;
    service_->worker = worker_.get();
    service_->options = options_;
    service_->owner = self_;
}

std::unique_ptr<EdsEventStore> EdsEventStore::open(RunLoop& runLoop, EdsOptions options) {
    if (!sessionBusConfigured()) {
        complain("there is no session bus, so the calendar service cannot be asked: calendars are not read.");
        return nullptr;
    }
    std::unique_ptr<EdsEventStore> store(new EdsEventStore(runLoop, options));
    struct Opened {
        std::string problem;
        std::vector<CalendarInfo> calendars;
    };
    auto opened = store->worker_->call<Opened>(
        [service = store->service_](GCancellable* cancellable) {
            Opened out;
            if (service->ensureRegistry(cancellable, &out.problem)) {
                out.calendars = service->list(cancellable).value_or(std::vector<CalendarInfo>{});
            } else {
                // Asked for again from here on, as a service that went away.
                service->setAnswering(false);
            }
            service->quiet = false;
            return out;
        },
        options.openLimit);
    // A service that is down or stalled at launch is followed as one that went away later: the store
    // has no access until it answers, then sends `changed`.
    if (!opened || !opened->problem.empty()) {
        complain("the calendar service does not answer (" + (opened ? opened->problem : "no answer in time") +
                 "): calendars are not read until it does.");
        return store;
    }
    store->calendars_ = std::move(opened->calendars);
    return store;
}

EdsEventStore::~EdsEventStore() {
    endWork(std::chrono::steady_clock::now() + options_.callLimit);
}

bool EdsEventStore::endWork(std::chrono::steady_clock::time_point deadline) {
    if (ended_) return true;
    ended_ = true;
    self_.reset();
    requests_.clear();
    // What runs is cancelled first, and what waits is dropped: then the service's objects go, on the
    // thread that made them, in what is left of the time.
    requestLane_->cancelAll();
    worker_->cancelAll();
    const bool ended = worker_
                           ->callUntil<bool>(
                               [service = service_](GCancellable*) {
                                   service->shutDown();
                                   return true;
                               },
                               deadline)
                           .has_value();
    // Every call the threads make can be cancelled: they end at once.
    requestLane_.reset();
    worker_.reset();
    return ended;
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
    requestLane_->post(
        [service = service_, id, owner = std::weak_ptr<EdsEventStore*>(self_)](GCancellable* cancellable) {
            // Asked each time rather than trusted from the name watch, which may not have heard yet of a
            // service that just ended; and on a lane of its own, so that no read holds the answer.
            const bool answers = registryAnswers(cancellable);
            if (service->ended) return;
            // Seen at once by whoever reads the access after the answer; the worker opens the registry
            // again, and follows the service from there.
            if (service->answering.exchange(answers) != answers) service->notifyChanged();
            service->worker->post(
                [service, answers](GCancellable* reopening) {
                    if (service->ended) return;
                    std::string problem;
                    service->setAnswering(answers && service->ensureRegistry(reopening, &problem));
                },
                service->options.openLimit);
            service->runLoop->post([owner, id, answers] {
                if (auto store = owner.lock()) {
                    (*store)->answerRequest(id, answers
                                                    ? CalendarAccessAnswer{true, std::nullopt}
                                                    : CalendarAccessAnswer{false, notRunningDescription()});
                }
            });
        },
        options_.callLimit);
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
    listingWanted_ = true;
    askSoon();
    return calendars_;
}

std::vector<CalendarEvent> EdsEventStore::events(Date from, Date to,
                                                 const std::vector<std::string>& calendarIdentifiers) const {
    if (!service_->answering || calendarIdentifiers.empty()) return {};
    const auto start = static_cast<std::time_t>(std::floor(from.secondsSince1970()));
    const auto end = static_cast<std::time_t>(std::ceil(to.secondsSince1970()));
    std::vector<CalendarEvent> out;
    bool asked = false;
    for (const std::string& id : calendarIdentifiers) {
        if (!holds(id, start, end)) {
            asked = true;
            auto [wanted, added] = wanted_.try_emplace(id, start, end);
            if (!added) {
                wanted->second.first = std::min(wanted->second.first, start);
                wanted->second.second = std::max(wanted->second.second, end);
            }
        }
        auto read = reads_.find(id);
        if (read == reads_.end() || !read->second.events) continue;
        // The occurrences that overlap the range; one without length where it starts inside.
        for (const CalendarEvent& event : *read->second.events) {
            if (!event.start) continue;
            const double begins = event.start->secondsSince1970();
            const double ends = event.end ? std::max(event.end->secondsSince1970(), begins) : begins;
            const bool inside =
                ends > begins ? begins < static_cast<double>(end) && ends > static_cast<double>(start)
                              : begins >= static_cast<double>(start) && begins < static_cast<double>(end);
            if (inside) out.push_back(event);
        }
    }
    if (asked) askSoon();
    return out;
}

bool EdsEventStore::holds(const std::string& calendar, std::time_t start, std::time_t end) const {
    auto read = reads_.find(calendar);
    if (read == reads_.end() || !read->second.lasting || read->second.start > start || read->second.end < end)
        return false;
    auto changes = generations_.find(calendar);
    return changes == generations_.end() || changes->second <= read->second.generation;
}

void EdsEventStore::askSoon() const {
    if (askPosted_) return;
    askPosted_ = true;
    runLoop_.post([owner = std::weak_ptr<EdsEventStore*>(self_)] {
        if (auto store = owner.lock()) (*store)->startReads();
    });
}

void EdsEventStore::startReads() {
    askPosted_ = false;
    auto finish = [service = service_](auto deliver) {
        service->runLoop->post([owner = service->owner, deliver = std::move(deliver)]() mutable {
            if (auto store = owner.lock()) deliver(**store);
        });
    };
    if (listingWanted_ && !listing_) {
        listingWanted_ = false;
        listing_ = true;
        worker_->post(
            [service = service_, finish](GCancellable* cancellable) {
                auto listed = service->list(cancellable);
                finish([listed = std::move(listed)](EdsEventStore& store) mutable {
                    store.listingEnded(std::move(listed));
                });
            },
            options_.callLimit);
    }
    for (auto wanted = wanted_.begin(); wanted != wanted_.end();) {
        if (inFlight_.count(wanted->first)) {
            ++wanted;
            continue;
        }
        const std::string id = wanted->first;
        // Read ahead of the range by as much again (an hour at least, a day at most): a window that
        // moves with the clock is then read again only once it has moved that far.
        const auto [start, asked] = wanted->second;
        const std::time_t end = asked + std::clamp<std::time_t>(asked - start, 3600, 86400);
        wanted = wanted_.erase(wanted);
        inFlight_.insert(id);
        worker_->post(
            [service = service_, finish, id, start, end](GCancellable* cancellable) {
                auto result = service->read(id, start, end, cancellable);
                finish([id, start, end, result = std::move(result)](EdsEventStore& store) mutable {
                    store.readEnded(id, start, end, std::move(result));
                });
            },
            options_.callLimit);
    }
}

void EdsEventStore::readEnded(const std::string& calendar, std::time_t start, std::time_t end,
                              ReadResult result) {
    inFlight_.erase(calendar);
    if (result.events) {
        auto last = reads_.find(calendar);
        std::shared_ptr<const std::vector<CalendarEvent>> events = std::move(result.events);
        if (!result.complete && last != reads_.end() && last->second.events) {
            // A read given up: outside the part of its range it got through, the last read stands.
            std::vector<CalendarEvent> merged = *events;
            std::set<std::pair<std::string, double>> found;
            for (const CalendarEvent& event : merged) {
                if (event.start)
                    found.emplace(event.identifier.value_or(""), event.start->secondsSince1970());
            }
            for (const CalendarEvent& event : *last->second.events) {
                const double at = event.start ? event.start->secondsSince1970() : 0;
                if (at >= static_cast<double>(start) && at < static_cast<double>(result.readUntil)) continue;
                if (!found.contains({event.identifier.value_or(""), at})) merged.push_back(event);
            }
            events = std::make_shared<const std::vector<CalendarEvent>>(std::move(merged));
        }
        const bool differs = last == reads_.end() || !last->second.events || *last->second.events != *events;
        reads_[calendar] =
            Read{start, end, std::move(events), result.generation, result.complete && result.watched};
        if (differs) announceChange();
    }
    // Ranges asked for while this calendar was being read.
    if (wanted_.count(calendar)) askSoon();
}

void EdsEventStore::calendarChanged(const std::string& calendar, std::uint64_t generation) {
    auto& latest = generations_[calendar];
    latest = std::max(latest, generation);
    announceChange();
}

void EdsEventStore::listingEnded(std::optional<std::vector<CalendarInfo>> listed) {
    listing_ = false;
    if (listed && *listed != calendars_) {
        calendars_ = std::move(*listed);
        announceChange();
    }
    if (listingWanted_) askSoon();
}

void EdsEventStore::announceChange() {
    if (changePosted_) return;
    changePosted_ = true;
    runLoop_.post([owner = std::weak_ptr<EdsEventStore*>(self_)] {
        auto store = owner.lock();
        if (!store) return;
        (*store)->changePosted_ = false;
        (*store)->changed.emit();
    });
}

bool EdsEventStore::hasRead(Date from, Date to, const std::vector<std::string>& calendarIdentifiers) const {
    // A pass asks for a range that starts at its own time; the read the pass before asked for reached a
    // little less far. Ranges moved by more than this wait for their own read.
    constexpr double kMoved = 60;
    for (const std::string& id : calendarIdentifiers) {
        auto read = reads_.find(id);
        if (read == reads_.end() || !read->second.events) return false;
        if (static_cast<double>(read->second.start) > from.secondsSince1970() + kMoved ||
            static_cast<double>(read->second.end) < to.secondsSince1970() - kMoved)
            return false;
    }
    return true;
}

bool EdsEventStore::reading() const {
    return askPosted_ || listing_ || !inFlight_.empty() || changePosted_;
}

void EdsEventStore::reset() {
    // Nothing to drop: a read stands only while a live view would report its calendar's changes (and
    // the clients stay open), and every other read is made again whenever it is asked for.
}

} // namespace qc
