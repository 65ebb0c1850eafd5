#pragma once

#include "platform/Background.h"
#include "platform/Defaults.h"
#include "platform/Environment.h"
#include "platform/RunLoop.h"
#include "platform/Sounds.h"
#include "platform/WindowServer.h"

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qc {

// Defaults in memory.
class SimDefaults final : public Defaults {
public:
    std::optional<DefaultsValue> value(const std::string& key) const override;
    void set(const std::string& key, DefaultsValue value) override;
    void remove(const std::string& key) override;

    const std::map<std::string, DefaultsValue>& all() const { return values_; }
    // Every key written, in order (a test can see that a read never writes).
    const std::vector<std::string>& writes() const { return writes_; }

private:
    std::map<std::string, DefaultsValue> values_;
    std::vector<std::string> writes_;
};

// Background jobs held until the test runs them; results are posted to the run loop.
class SimBackground final : public Background {
public:
    explicit SimBackground(RunLoop& runLoop) : runLoop_(runLoop) {}
    void run(std::function<std::function<void()>()> job) override { jobs_.push_back(std::move(job)); }
    // Runs every waiting job (and jobs those start), posting each result.
    void runPending();
    std::size_t pendingCount() const { return jobs_.size(); }

private:
    RunLoop& runLoop_;
    std::deque<std::function<std::function<void()>()>> jobs_;
};

class SimEnvironment final : public Environment {
public:
    std::optional<std::string> variable(const std::string& name) const override;
    std::string processName() const override { return "Quietcurtain"; }
    std::optional<std::string> appVersion() const override { return version; }
    std::optional<std::string> appBuild() const override { return build; }
    std::string systemVersion() const override { return system; }
    std::string architecture() const override { return arch; }
    std::optional<std::string> systemControl(const std::string& name) const override;
    SystemVersion operatingSystemVersion() const override { return osVersion; }
    int processorCount() const override { return processors; }
    std::uint64_t physicalMemoryBytes() const override { return memoryBytes; }
    int thermalState() const override { return thermal; }
    std::string localeIdentifier() const override { return locale; }
    std::string timeZoneIdentifier() const override { return timeZone; }

    std::map<std::string, std::string> variables;
    std::optional<std::string> version = "1.0.0";
    std::optional<std::string> build = "1";
    std::string system = "Version 14.5 (Build 23F79)";
    std::string arch = "arm64";
    // System-control values by name, raw (a trailing zero byte as the system would give it).
    std::map<std::string, std::string> systemControls{{"hw.model", std::string("Mac14,2\0", 8)}};
    SystemVersion osVersion{"macOS", 14, 5, 0};
    int processors = 8;
    std::uint64_t memoryBytes = 16ULL << 30;
    int thermal = 0;
    std::string locale = "en_US";
    std::string timeZone = "Europe/Berlin";
};

// Records every sound asked for; names in `missing` are not found.
class SimSounds final : public Sounds {
public:
    bool play(const std::string& name) override;
    std::vector<std::string> played;
    std::set<std::string> missing;
};

class SimWindowServer final : public WindowServer {};

} // namespace qc
