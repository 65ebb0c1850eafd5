#pragma once

#include <functional>
#include <optional>
#include <string>

namespace qc {

// One row of the permissions model: a permission a protection needs, whether it is in force, why it is
// needed, what stops without it, and what the user can do about it.
struct PermissionItem {
    // The row's accent, one of the platform's named colours.
    enum class Tint { orange, red, indigo, green };

    class State {
    public:
        enum class Kind {
            unknown,  // cannot be determined (yet); the text says why ("Checking…" while a check runs)
            failed,   // granted, but the protection still does not work; the text says what to do
            granted,  // allowed
            missing,  // not allowed: refused, restricted, insufficient, or waiting for approval
            notAsked, // the system has not asked the user yet
            notNeeded // the protection that needs it is switched off
        };

        static State unknown(std::string why) { return State(Kind::unknown, std::move(why)); }
        static State failed(std::string what) { return State(Kind::failed, std::move(what)); }
        static State granted() { return State(Kind::granted); }
        static State missing() { return State(Kind::missing); }
        static State notAsked() { return State(Kind::notAsked); }
        static State notNeeded() { return State(Kind::notNeeded); }

        Kind kind() const { return kind_; }
        // The text of unknown and failed; empty for the others.
        const std::string& text() const { return text_; }
        // Failed, missing or not asked yet: a protection the user switched on cannot work.
        bool blocks() const {
            return kind_ == Kind::failed || kind_ == Kind::missing || kind_ == Kind::notAsked;
        }

        // The case, and the text of the two cases that carry one.
        bool operator==(const State& other) const { return kind_ == other.kind_ && text_ == other.text_; }

    private:
        explicit State(Kind kind, std::string text = {}) : kind_(kind), text_(std::move(text)) {}
        Kind kind_;
        std::string text_;
    };

    // A one-click remedy.
    struct Fix {
        std::string label;
        std::function<void()> run;
    };

    std::string id; // "accessibility", "calendar", "dnd" or "loginitems"
    std::string icon;
    Tint tint = Tint::orange;
    std::string title;
    std::string feature; // the protection that needs the permission
    std::string reason;
    std::string consequence;
    State state = State::unknown({});
    std::optional<Fix> fix;
    std::optional<std::string> settingsURL; // the system's settings page where it is granted
    std::optional<std::string> regrantHint;
};

} // namespace qc
