#include "platform/sim/SimLocalKeyMonitor.h"

#include <vector>

namespace qc {

std::optional<LocalKeyMonitor::Token> SimLocalKeyMonitor::addMonitor(std::uint64_t mask, Handler handler) {
    if (refuse || !handler) return std::nullopt;
    const Token token = next_++;
    monitors_[token] = Monitor{mask, std::move(handler)};
    return token;
}

void SimLocalKeyMonitor::removeMonitor(Token token) {
    monitors_.erase(token);
}

bool SimLocalKeyMonitor::deliver(const LocalKeyEvent& event) {
    const std::uint64_t bit =
        event.type == LocalKeyEvent::Type::keyDown ? KeyEventMask::keyDown : KeyEventMask::flagsChanged;
    // A handler may add or remove monitors (its own among them): the ones present when the event
    // arrived hear it, newest first, while they are still installed.
    std::vector<Token> tokens;
    for (const auto& [token, monitor] : monitors_) {
        if (monitor.mask & bit) tokens.push_back(token);
    }
    for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
        auto found = monitors_.find(*it);
        if (found == monitors_.end()) continue;
        Handler handler = found->second.handler;
        if (handler(event)) return true;
    }
    return false;
}

} // namespace qc
