#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace qc {

enum class AlertStyle { informational, warning, critical };

struct AlertButton {
    std::string title;
    // The key that chooses it: "\r" for Return (the default button), "\x1b" for Escape, empty for none.
    std::string keyEquivalent;
};

// A modal alert: a message, its explanation, buttons in order and an optional check box.
struct Alert {
    AlertStyle style = AlertStyle::warning;
    std::string messageText;
    std::string informativeText;
    std::vector<AlertButton> buttons;
    // A check box under the text, with this title, when present.
    std::optional<std::string> checkBoxTitle;
    bool checkBoxOn = false;
};

// What the user chose: the index of the button (0 is the first), and the check box as it was left.
struct AlertResponse {
    std::size_t button = 0;
    bool checkBoxOn = false;

    bool operator==(const AlertResponse&) const = default;
};

// Modal alerts. runModal() returns only once the user has answered.
class Alerts {
public:
    virtual ~Alerts() = default;
    virtual AlertResponse runModal(const Alert& alert) = 0;
};

} // namespace qc
