#include "adapters/canberra/CanberraSounds.h"

#include <canberra.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace qc {

namespace {
// Every sound is played under this id, so that the end can cancel them all at once.
constexpr std::uint32_t kSoundId = 1;
constexpr auto kFinishLimit = std::chrono::seconds(2);
constexpr auto kLetGoLimit = std::chrono::seconds(1);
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
    ca_context_destroy(context);
}

CanberraSounds::CanberraSounds() : playing_(std::make_shared<Playing>()) {
    ca_context* context = nullptr;
    if (ca_context_create(&context) != CA_SUCCESS) return;
    context_.reset(context);
    ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Quietcurtain", nullptr);
}

CanberraSounds::~CanberraSounds() {
    if (!context_) return;
    // A chime the quit played is let finish; one that runs on is stopped.
    std::unique_lock lock(playing_->mutex);
    const auto allEnded = [this] { return playing_->count <= 0; };
    if (playing_->ended.wait_for(lock, kFinishLimit, allEnded)) return;
    lock.unlock();
    ca_context_cancel(context_.get(), kSoundId);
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
    if (!context_ || !event) return false;
    ca_proplist* properties = nullptr;
    if (ca_proplist_create(&properties) != CA_SUCCESS) return false;
    ca_proplist_sets(properties, CA_PROP_EVENT_ID, event->c_str());
    ca_proplist_sets(properties, CA_PROP_EVENT_DESCRIPTION, name.c_str());
    {
        std::lock_guard lock(playing_->mutex);
        ++playing_->count;
    }
    const int result =
        ca_context_play_full(context_.get(), kSoundId, properties, &Playing::finished, playing_.get());
    ca_proplist_destroy(properties);
    if (result != CA_SUCCESS) {
        // A play that did not start reports no end.
        std::lock_guard lock(playing_->mutex);
        --playing_->count;
    }
    return result == CA_SUCCESS;
}

} // namespace qc
