#pragma once

#include "platform/Sounds.h"

#include <memory>
#include <optional>
#include <string>

struct ca_context;

namespace qc {

// The named sounds through libcanberra, from the desktop's sound theme (the freedesktop theme where the
// desktop names none), played the way desktops play their event sounds. The names the program asks for
// are the other platform's system sounds; each is played as the theme's event of the same meaning
// (soundEvent). A name without an event, a theme without the sound, or no sound server plays nothing
// and says so only through the result. Used on the main thread only.
class CanberraSounds final : public Sounds {
public:
    CanberraSounds();
    // Lets what still plays finish (a chime of the quit is heard), stopping it after a moment, and waits
    // until the sound library has let go of it: its own thread must not be left inside a sound while the
    // context goes.
    ~CanberraSounds() override;
    CanberraSounds(const CanberraSounds&) = delete;
    CanberraSounds& operator=(const CanberraSounds&) = delete;

    bool play(const std::string& name) override;

    // The theme's event id for a system sound's name; none for a name this desktop has no event for.
    static std::optional<std::string> soundEvent(const std::string& name);

private:
    struct Release {
        void operator()(ca_context* context) const;
    };
    struct Playing;
    ca_context* context();
    std::shared_ptr<Playing> playing_;
    bool opened_ = false;
    std::unique_ptr<ca_context, Release> context_;
};

} // namespace qc
