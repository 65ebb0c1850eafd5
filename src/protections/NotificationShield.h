#pragma once

#include <optional>
#include <string>

namespace qc {

class Services;

// Switches a Focus on and off through the user's two Shortcuts.
// Its behaviour arrives with the protection itself; until then every call does nothing. Methods are
// virtual so that tests of its callers can install a recording stand-in through Services::put.
class NotificationShield {
public:
    // Result of the last Focus-on run.
    struct Outcome {
        enum class Kind { failed, confirmed, unverified };
        Kind kind = Kind::unverified;
        std::string message; // set for failed
        static Outcome failed(std::string text) { return {Kind::failed, std::move(text)}; }
        static Outcome confirmed() { return {Kind::confirmed, {}}; }
        static Outcome unverified() { return {Kind::unverified, {}}; }
        bool operator==(const Outcome&) const = default;
    };

    explicit NotificationShield(Services& services);
    virtual ~NotificationShield() = default;
    NotificationShield(const NotificationShield&) = delete;
    NotificationShield& operator=(const NotificationShield&) = delete;

    static NotificationShield& shared();

    // Records the wanted Focus state and starts the matching Shortcut run when needed; returns at once.
    virtual void setDoNotDisturb(bool on);
    // A Shortcut run is in flight.
    virtual bool inFlight() const;
    virtual std::optional<Outcome> lastOnOutcome() const;

protected:
    Services& services_;
};

} // namespace qc
