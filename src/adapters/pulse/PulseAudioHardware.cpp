/*
 * Keeps an AudioSnapshot in step with a PulseAudio server, from a main loop that runs on its own
 * thread. A ready context is subscribed to changes and asked for four lists; once those have ended
 * the snapshot is marked connected, and later events remove one object or ask for it again by
 * index. Streams pass through ProcessTree on the way in, so a helper's stream is stored under its
 * application. A lost connection marks the snapshot disconnected and arms one timer, which drops
 * the old context and connects anew.
 */
#include "adapters/pulse/PulseAudioHardware.h"

#include "adapters/pulse/ProcessTree.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/proplist.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <charconv>
#include <cstring>

namespace qc {

namespace {

using StreamKind = AudioSnapshot::StreamKind;
using DeviceKind = AudioSnapshot::DeviceKind;

// A property set to an empty string counts as absent, so callers test one condition.
std::optional<std::string> property(const pa_proplist* list, const char* key) {
    const char* value = list ? pa_proplist_gets(list, key) : nullptr;
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

// The whole text has to be one positive number: "1234" gives 1234, while "1234x", "0" and a number
// too large for 32 bits give nothing.
std::optional<std::int32_t> processProperty(const pa_proplist* list) {
    const auto text = property(list, PA_PROP_APPLICATION_PROCESS_ID);
    if (!text) return std::nullopt;
    std::int32_t pid = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), pid);
    if (ec != std::errc{} || end != text->data() + text->size() || pid <= 0) return std::nullopt;
    return pid;
}

} // namespace

// Lives on the server connection's thread: every callback below runs there, with the main loop's lock
// held, and writes only into the snapshot.
class PulseAudioHardware::Connection {
public:
    // When the loop can't be created or started, loop_ stays null, no connection is tried and the
    // destructor has nothing to undo.
    Connection(AudioSnapshot& snapshot, const PulseAudioOptions& options)
        : snapshot_(snapshot), tree_(options.procRoot), server_(options.server), retry_(options.retry) {
        loop_ = pa_threaded_mainloop_new();
        if (!loop_) return;
        if (pa_threaded_mainloop_start(loop_) < 0) {
            pa_threaded_mainloop_free(loop_);
            loop_ = nullptr;
            return;
        }
        // The loop's thread is already running, so the context may be touched only under the lock.
        pa_threaded_mainloop_lock(loop_);
        connect();
        pa_threaded_mainloop_unlock(loop_);
    }

    // The timer and the context go while the lock is held, so no callback can run halfway through.
    // The lock has to be released before the stop, which waits for the loop's thread to end; a
    // thread still waiting for the lock would never get there.
    ~Connection() {
        if (!loop_) return;
        pa_threaded_mainloop_lock(loop_);
        if (retryEvent_) api()->time_free(retryEvent_);
        retryEvent_ = nullptr;
        dropContext();
        pa_threaded_mainloop_unlock(loop_);
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
    }

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

private:
    pa_mainloop_api* api() { return pa_threaded_mainloop_get_api(loop_); }

    void connect() {
        pa_proplist* props = pa_proplist_new();
        pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Quietcurtain");
        pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "quietcurtain");
        context_ = pa_context_new_with_proplist(api(), "Quietcurtain", props);
        // The context keeps a copy of the properties, so the list is freed here whether or not a
        // context was made.
        pa_proplist_free(props);
        if (!context_) {
            // Without a context there is no state callback to report the failure, so the retry is
            // arranged here.
            scheduleRetry();
            return;
        }
        pa_context_set_state_callback(context_, &Connection::onState, this);
        // Never start a server: without one the program simply hears no audio.
        if (pa_context_connect(context_, server_.empty() ? nullptr : server_.c_str(), PA_CONTEXT_NOAUTOSPAWN,
                               nullptr) < 0) {
            // The state callback may report the same failure; a second call then only restarts the
            // one timer.
            scheduleRetry();
        }
    }

    // The callbacks are cleared before the disconnect, because disconnecting ends in the
    // terminated state: onState would take that for a lost server and arm a retry, even while the
    // destructor is running.
    void dropContext() {
        if (!context_) return;
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_set_subscribe_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }

    // Keeps at most one timer: a pending one is moved to the new time instead of a second being
    // made. The time is absolute, now plus the delay; the default of 5 s is 5000 ms, or 5,000,000
    // µs.
    void scheduleRetry() {
        timeval when{};
        pa_gettimeofday(&when);
        pa_timeval_add(&when, static_cast<pa_usec_t>(retry_.count()) * PA_USEC_PER_MSEC);
        if (retryEvent_) {
            api()->time_restart(retryEvent_, &when);
        } else {
            retryEvent_ = api()->time_new(api(), &when, &Connection::onRetry, this);
        }
    }

    static void onRetry(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* self) {
        auto& c = *static_cast<Connection*>(self);
        api->time_free(event);
        // Cleared before connecting, since a connect that fails at once calls scheduleRetry, which
        // would otherwise restart the freed event.
        c.retryEvent_ = nullptr;
        // The failed context is let go here rather than inside its own state callback.
        c.dropContext();
        c.connect();
    }

    // The states on the way to ready need no action. After a failure the context stays in place
    // until onRetry replaces it.
    static void onState(pa_context* context, void* self) {
        auto& c = *static_cast<Connection*>(self);
        switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            c.listEverything(context);
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            c.snapshot_.setConnected(false);
            c.scheduleRetry();
            break;
        default:
            break;
        }
    }

    void listEverything(pa_context* context) {
        pa_context_set_subscribe_callback(context, &Connection::onEvent, this);
        const auto mask = static_cast<pa_subscription_mask_t>(
            PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT |
            PA_SUBSCRIPTION_MASK_SINK_INPUT);
        // Subscribed before listing, so that nothing changing meanwhile is missed: a change reported for
        // an object the list already gave only asks for it again.
        finish(pa_context_subscribe(context, mask, nullptr, nullptr));
        // Set before the first request, because a request that can't be sent is counted off at
        // once by listed. It has to equal the number of list requests below: too high and the
        // snapshot never becomes connected, too low and it does so before the last list has ended.
        pendingLists_ = 4;
        listed(pa_context_get_source_info_list(context, &Connection::onSource<true>, this));
        listed(pa_context_get_sink_info_list(context, &Connection::onSink<true>, this));
        listed(pa_context_get_source_output_info_list(context, &Connection::onSourceOutput<true>, this));
        listed(pa_context_get_sink_input_info_list(context, &Connection::onSinkInput<true>, this));
    }

    // Gives up this side's reference only; the request goes on and its callback still comes.
    static void finish(pa_operation* operation) {
        if (operation) pa_operation_unref(operation);
    }

    // A null operation means that no callback will follow, so the list is counted as ended here;
    // otherwise the count would never reach zero.
    void listed(pa_operation* operation) {
        if (operation) {
            pa_operation_unref(operation);
        } else {
            listDone();
        }
    }

    // The first complete picture has arrived once every list has ended; only then are reads answered.
    void listDone() {
        // With four lists the count runs 3, 2, 1, 0 and the last step marks the snapshot
        // connected. The first test keeps it from going below zero.
        if (pendingLists_ > 0 && --pendingLists_ == 0) snapshot_.setConnected(true);
    }

    // New and changed objects take the same path: the event carries just an index, so the details
    // are asked for and arrive in the same callbacks as the lists, with Listing false so that
    // pendingLists_ is left alone.
    static void onEvent(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index,
                        void* self) {
        auto& c = *static_cast<Connection*>(self);
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const bool removed = (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE;
        switch (facility) {
        case PA_SUBSCRIPTION_EVENT_SOURCE:
            if (removed)
                c.snapshot_.removeDevice(DeviceKind::input, index);
            else
                finish(
                    pa_context_get_source_info_by_index(context, index, &Connection::onSource<false>, self));
            break;
        case PA_SUBSCRIPTION_EVENT_SINK:
            if (removed)
                c.snapshot_.removeDevice(DeviceKind::output, index);
            else
                finish(pa_context_get_sink_info_by_index(context, index, &Connection::onSink<false>, self));
            break;
        case PA_SUBSCRIPTION_EVENT_SOURCE_OUTPUT:
            if (removed)
                c.snapshot_.removeStream(StreamKind::recording, index);
            else
                finish(pa_context_get_source_output_info(context, index, &Connection::onSourceOutput<false>,
                                                         self));
            break;
        case PA_SUBSCRIPTION_EVENT_SINK_INPUT:
            if (removed)
                c.snapshot_.removeStream(StreamKind::playback, index);
            else
                finish(pa_context_get_sink_input_info(context, index, &Connection::onSinkInput<false>, self));
            break;
        default:
            break;
        }
    }

    // The end of a list (eol > 0) or its failure (eol < 0) carries no object. An object asked for by index
    // that went away meanwhile fails the same way; its removal event follows.
    template <bool Listing> bool ended(int eol) {
        if (eol == 0) return false;
        if (Listing) listDone();
        return true;
    }

    template <bool Listing>
    static void onSource(pa_context*, const pa_source_info* info, int eol, void* self) {
        auto& c = *static_cast<Connection*>(self);
        if (c.ended<Listing>(eol) || !info) return;
        if (info->monitor_of_sink != PA_INVALID_INDEX) {
            // What a sink plays, offered for recording: no microphone.
            c.snapshot_.removeDevice(DeviceKind::input, info->index);
            return;
        }
        // Only the running state counts as in use; an idle or suspended source is stored as not
        // running.
        c.snapshot_.putDevice(DeviceKind::input, info->index,
                              {info->sample_spec.channels, info->state == PA_SOURCE_RUNNING});
    }

    template <bool Listing> static void onSink(pa_context*, const pa_sink_info* info, int eol, void* self) {
        auto& c = *static_cast<Connection*>(self);
        if (c.ended<Listing>(eol) || !info) return;
        c.snapshot_.putDevice(DeviceKind::output, info->index,
                              {info->sample_spec.channels, info->state == PA_SINK_RUNNING});
    }

    template <bool Listing>
    static void onSourceOutput(pa_context*, const pa_source_output_info* info, int eol, void* self) {
        auto& c = *static_cast<Connection*>(self);
        if (c.ended<Listing>(eol) || !info) return;
        c.snapshot_.putStream(StreamKind::recording, info->index,
                              c.stream(info->source, info->corked != 0, info->proplist));
    }

    template <bool Listing>
    static void onSinkInput(pa_context*, const pa_sink_input_info* info, int eol, void* self) {
        auto& c = *static_cast<Connection*>(self);
        if (c.ended<Listing>(eol) || !info) return;
        c.snapshot_.putStream(StreamKind::playback, info->index,
                              c.stream(info->sink, info->corked != 0, info->proplist));
    }

    // A stream as its application's: the client library reports its process and program; a helper
    // process is counted as the application that started it.
    AudioSnapshot::Stream stream(std::uint32_t device, bool corked, const pa_proplist* props) const {
        AudioSnapshot::Stream s;
        s.device = device;
        s.corked = corked;
        s.pid = processProperty(props);
        s.program = property(props, PA_PROP_APPLICATION_PROCESS_BINARY);
        // A client that reports its process but no binary gets the name the process tree gives,
        // the same one that owner compares against.
        if (s.pid && !s.program) s.program = tree_.program(*s.pid);
        // For example, process 4242 running "WebKitWebProcess" under 4200 "bwrap" under 4100
        // "viewer", itself started by a shell, is stored as 4100 and "viewer". Without a process
        // id or a name there is no walk, and the stream keeps what was reported.
        if (s.pid && s.program) {
            const OwningProcess owner = tree_.owner(*s.pid, *s.program);
            s.pid = owner.pid;
            s.program = owner.program;
        }
        return s;
    }

    // Belongs to the PulseAudioHardware that owns this connection, and has to outlive it.
    AudioSnapshot& snapshot_;
    ProcessTree tree_;
    std::string server_;
    std::chrono::milliseconds retry_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    // Set exactly while a retry is pending; scheduleRetry uses it to choose between moving the
    // timer and making one.
    pa_time_event* retryEvent_ = nullptr;
    int pendingLists_ = 0;
};

PulseAudioHardware::PulseAudioHardware(const PulseAudioOptions& options)
    : connection_(std::make_unique<Connection>(snapshot_, options)) {}

// Defined here, where Connection is a complete type, as the unique_ptr needs it to be for
// deletion.
PulseAudioHardware::~PulseAudioHardware() = default;

} // namespace qc
