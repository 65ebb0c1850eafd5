#pragma once

#include "platform/LocalKeyMonitor.h"

#include <cstddef>
#include <map>

namespace qc {

// Key events delivered to the application's windows on the simulated desktop: a test types them, and
// the monitors installed hear them, the most recently installed first, until one swallows the event.
class SimLocalKeyMonitor final : public LocalKeyMonitor {
public:
    std::optional<Token> addMonitor(std::uint64_t mask, Handler handler) override;
    void removeMonitor(Token token) override;

    // The user presses a key (or changes the modifiers held) in one of the application's windows. True
    // when a monitor swallowed it; otherwise it went on to the window's controls.
    bool deliver(const LocalKeyEvent& event);
    std::size_t monitorCount() const { return monitors_.size(); }

    // The desktop returns no monitor.
    bool refuse = false;

private:
    struct Monitor {
        std::uint64_t mask = 0;
        Handler handler;
    };
    std::map<Token, Monitor> monitors_;
    Token next_ = 1;
};

} // namespace qc
