#include "core/HotKeyManager.h"

#include "core/Services.h"

namespace qc {

std::optional<HotKeyManager::Shortcut> HotKeyManager::fromRaw(std::uint32_t raw) {
    for (Shortcut s : allCases) {
        if (static_cast<std::uint32_t>(s) == raw) return s;
    }
    return std::nullopt;
}

std::string_view toString(HotKeyManager::Shortcut shortcut) {
    switch (shortcut) {
    case HotKeyManager::Shortcut::togglePrivacy:
        return "togglePrivacy";
    case HotKeyManager::Shortcut::peek:
        return "peek";
    }
    return "";
}

HotKeyManager::HotKeyManager(Services& services)
    : hotKeys_(services.platform().hotKeys), runLoop_(services.platform().runLoop) {}

HotKeyManager& HotKeyManager::shared() {
    return Services::current().get<HotKeyManager>();
}

bool HotKeyManager::registerHotKey(Shortcut shortcut, KeyCombination combination,
                                   std::function<void()> action) {
    if (!installHandlerIfNeeded()) {
        markUnavailable(shortcut, true);
        return false;
    }
    const auto id = static_cast<std::uint32_t>(shortcut);
    std::optional<KeyCombination> previous;
    if (auto it = registered_.find(id); it != registered_.end()) previous = it->second;
    std::function<void()> previousAction;
    if (auto it = actions_.find(id); it != actions_.end()) previousAction = it->second;

    // The old registration goes first, so that binding the combination already bound succeeds.
    if (auto it = refs_.find(id); it != refs_.end()) {
        hotKeys_.unregisterHotKey(it->second);
        refs_.erase(it);
        registered_.erase(id);
    }

    if (attach(shortcut, combination)) {
        actions_[id] = std::move(action);
        markUnavailable(shortcut, false);
        return true;
    }
    if (previous && attach(shortcut, *previous)) {
        actions_[id] = previousAction ? std::move(previousAction) : std::move(action);
        markUnavailable(shortcut, false);
        return false;
    }
    // The action stays stored, but with no registration no press reaches it.
    markUnavailable(shortcut, true);
    return false;
}

void HotKeyManager::refuseUnusable(Shortcut shortcut) {
    markUnavailable(shortcut, !registered_.contains(static_cast<std::uint32_t>(shortcut)));
}

std::optional<KeyCombination> HotKeyManager::registered(Shortcut shortcut) const {
    auto it = registered_.find(static_cast<std::uint32_t>(shortcut));
    if (it == registered_.end()) return std::nullopt;
    return it->second;
}

bool HotKeyManager::installHandlerIfNeeded() {
    if (handlerInstalled_) return true;
    std::weak_ptr<HotKeyManager*> weak = self_;
    RunLoop* loop = &runLoop_;
    // Called from the system's event dispatch, possibly on another thread: it only hands the number to
    // the main loop, so the action runs there, after the dispatch has returned.
    handlerInstalled_ = hotKeys_.installPressedHandler([weak, loop](std::optional<HotKeyID> hotKey) {
        if (!hotKey) return;
        loop->post([weak, id = hotKey->id] {
            if (auto self = weak.lock()) (*self)->fire(id);
        });
    });
    return handlerInstalled_;
}

bool HotKeyManager::attach(Shortcut shortcut, KeyCombination combination) {
    const auto id = static_cast<std::uint32_t>(shortcut);
    auto ref = hotKeys_.registerHotKey(combination, HotKeyID{signature, id});
    if (!ref) return false;
    refs_[id] = *ref;
    registered_[id] = combination;
    return true;
}

void HotKeyManager::fire(std::uint32_t id) {
    auto it = actions_.find(id);
    if (it == actions_.end() || !it->second) return;
    // A copy: the action may bind this hot key anew while it runs.
    auto action = it->second;
    action();
}

void HotKeyManager::markUnavailable(Shortcut shortcut, bool missing) {
    // Every insertion or removal is announced, also one that changes nothing.
    auto set = unavailable();
    if (missing) {
        set.insert(shortcut);
    } else {
        set.erase(shortcut);
    }
    unavailable = std::move(set);
}

} // namespace qc
