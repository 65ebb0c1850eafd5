#include "adapters/canberra/CanberraSounds.h"

#include <canberra.h>

#include <chrono>
#include <condition_variable>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <utility>

namespace qc {

namespace {
// Every sound is played under this id, so that the end can cancel them all at once.
constexpr std::uint32_t kSoundId = 1;
constexpr auto kFinishLimit = std::chrono::seconds(2);
constexpr auto kLetGoLimit = std::chrono::seconds(1);

// libcanberra, loaded with the first chime rather than with the program: it brings libraries of its own
// (a database, a module loader, a decoder) that most launches never need before the user switches
// protection.
struct Canberra {
    decltype(&::ca_context_create) context_create = nullptr;
    decltype(&::ca_context_destroy) context_destroy = nullptr;
    decltype(&::ca_context_change_props) context_change_props = nullptr;
    decltype(&::ca_context_play_full) context_play_full = nullptr;
    decltype(&::ca_context_cancel) context_cancel = nullptr;
    decltype(&::ca_proplist_create) proplist_create = nullptr;
    decltype(&::ca_proplist_sets) proplist_sets = nullptr;
    decltype(&::ca_proplist_destroy) proplist_destroy = nullptr;
};

template <class F> bool resolve(void* library, const char* name, F& function) {
    // dlsym hands out a data pointer; POSIX guarantees it converts to the function's own type.
    function = reinterpret_cast<F>(::dlsym(library, name));
    return function != nullptr;
}

// The library, or null when it cannot be loaded (or lacks one of the calls above). Stays loaded.
const Canberra* canberra() {
    static const Canberra* loaded = []() -> const Canberra* {
        void* library = ::dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) return nullptr;
        static Canberra ca;
        const bool complete = resolve(library, "ca_context_create", ca.context_create) &&
                              resolve(library, "ca_context_destroy", ca.context_destroy) &&
                              resolve(library, "ca_context_change_props", ca.context_change_props) &&
                              resolve(library, "ca_context_play_full", ca.context_play_full) &&
                              resolve(library, "ca_context_cancel", ca.context_cancel) &&
                              resolve(library, "ca_proplist_create", ca.proplist_create) &&
                              resolve(library, "ca_proplist_sets", ca.proplist_sets) &&
                              resolve(library, "ca_proplist_destroy", ca.proplist_destroy);
        return complete ? &ca : nullptr;
    }();
    return loaded;
}
} // namespace

// The sounds still playing; the library reports each end on a thread of its own.
struct CanberraSounds::Playing {
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;

    static void finished(ca_context*, std::uint32_t, int, void* userdata) {
        auto* playing = static_cast<Playing*>(userdata);
        std::lock_guard lock(playing->mutex);
        --playing->count;
        playing->ended.notify_all();
    }
};

void CanberraSounds::Release::operator()(ca_context* context) const {
    // A context exists only where the library was loaded.
    canberra()->context_destroy(context);
}

CanberraSounds::CanberraSounds() : playing_(std::make_shared<Playing>()) {}

// The context is made with the first chime, once: a library or context that cannot be had plays nothing.
ca_context* CanberraSounds::context() {
    if (std::exchange(opened_, true)) return context_.get();
    const Canberra* ca = canberra();
    ca_context* context = nullptr;
    if (!ca || ca->context_create(&context) != CA_SUCCESS) return nullptr;
    context_.reset(context);
    ca->context_change_props(context, CA_PROP_APPLICATION_NAME, "Quietcurtain", nullptr);
    return context;
}

CanberraSounds::~CanberraSounds() {
    if (!context_) return;
    // A chime the quit played is let finish; one that runs on is stopped.
    std::unique_lock lock(playing_->mutex);
    const auto allEnded = [this] { return playing_->count <= 0; };
    if (playing_->ended.wait_for(lock, kFinishLimit, allEnded)) return;
    lock.unlock();
    canberra()->context_cancel(context_.get(), kSoundId);
    lock.lock();
    playing_->ended.wait_for(lock, kLetGoLimit, allEnded);
}

std::optional<std::string> CanberraSounds::soundEvent(const std::string& name) {
    // Switching protection on and off: the theme's sounds for a session starting and ending.
    static const std::map<std::string, std::string> events{
        {"Glass", "service-login"},
        {"Bottle", "service-logout"},
    };
    const auto event = events.find(name);
    if (event == events.end()) return std::nullopt;
    return event->second;
}

bool CanberraSounds::play(const std::string& name) {
    const auto event = soundEvent(name);
    if (!event) return false;
    ca_context* context = this->context();
    if (!context) return false;
    const Canberra* ca = canberra();
    ca_proplist* properties = nullptr;
    if (ca->proplist_create(&properties) != CA_SUCCESS) return false;
    ca->proplist_sets(properties, CA_PROP_EVENT_ID, event->c_str());
    ca->proplist_sets(properties, CA_PROP_EVENT_DESCRIPTION, name.c_str());
    {
        std::lock_guard lock(playing_->mutex);
        ++playing_->count;
    }
    const int result =
        ca->context_play_full(context, kSoundId, properties, &Playing::finished, playing_.get());
    ca->proplist_destroy(properties);
    if (result != CA_SUCCESS) {
        // A play that did not start reports no end.
        std::lock_guard lock(playing_->mutex);
        --playing_->count;
    }
    return result == CA_SUCCESS;
}

} // namespace qc
