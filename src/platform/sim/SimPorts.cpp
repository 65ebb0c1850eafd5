#include "platform/sim/SimPorts.h"

namespace qc {

std::optional<DefaultsValue> SimDefaults::value(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void SimDefaults::set(const std::string& key, DefaultsValue value) {
    values_[key] = std::move(value);
    writes_.push_back(key);
}

void SimDefaults::remove(const std::string& key) {
    values_.erase(key);
    writes_.push_back(key);
}

void SimBackground::runPending() {
    while (!jobs_.empty()) {
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        if (auto done = job()) runLoop_.post(std::move(done));
    }
}

std::optional<std::string> SimEnvironment::variable(const std::string& name) const {
    auto it = variables.find(name);
    if (it == variables.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> SimEnvironment::systemControl(const std::string& name) const {
    auto it = systemControls.find(name);
    if (it == systemControls.end()) return std::nullopt;
    return it->second;
}

bool SimSounds::play(const std::string& name) {
    if (missing.count(name)) return false;
    played.push_back(name);
    return true;
}

} // namespace qc
