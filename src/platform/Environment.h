#pragma once

#include "platform/Date.h"
#include "platform/KeyText.h"
#include "platform/Wording.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qc {

// The running system's version: its name ("macOS", "Linux") and three numbers.
struct SystemVersion {
    std::string name;
    int major = 0;
    int minor = 0;
    int patch = 0;
    bool operator==(const SystemVersion&) const = default;
};

// Facts about the process and the system. Every read asks the system again; nothing is cached.
class Environment {
public:
    virtual ~Environment() = default;
    virtual std::optional<std::string> variable(const std::string& name) const = 0;
    virtual std::string processName() const = 0;
    // The application's version and build number; absent when the build carries none.
    virtual std::optional<std::string> appVersion() const = 0;
    virtual std::optional<std::string> appBuild() const = 0;
    // The system's own long description of its version.
    virtual std::string systemVersion() const = 0;
    // The machine's processor architecture. Not the one the program was built for: a program built for
    // one architecture may run translated on another.
    virtual std::string architecture() const = 0;

    // The raw bytes of a system-control value by its dotted name ("hw.model"), as the system hands them
    // out (possibly with a terminating zero byte); absent when the name is unknown or cannot be read.
    virtual std::optional<std::string> systemControl(const std::string& name) const = 0;
    virtual SystemVersion operatingSystemVersion() const = 0;
    virtual int processorCount() const = 0;
    virtual std::uint64_t physicalMemoryBytes() const = 0;
    // The system's thermal pressure: 0 nominal, 1 fair, 2 serious, 3 critical; any other value when the
    // system does not say.
    virtual int thermalState() const = 0;
    // The user's locale ("en_US") and time zone ("Europe/Berlin") identifiers.
    virtual std::string localeIdentifier() const = 0;
    virtual std::string timeZoneIdentifier() const = 0;
    // The first moment of the day that holds `at`, in the user's time zone; `at` itself when the system
    // cannot place it in a day.
    virtual Date startOfDay(Date at) const = 0;
    // The time of day alone of `at`, in the user's time zone and their locale's short style ("9:30 AM",
    // "09:30").
    virtual std::string shortTimeOfDay(Date at) const = 0;
    // The time of day alone of `at` with its seconds, in the locale's standard style ("9:30:15 AM",
    // "09:30:15").
    virtual std::string timeOfDayWithSeconds(Date at) const = 0;
    // The day in the locale's abbreviated style followed by the short time of day ("Jan 5, 2026 at
    // 9:30 AM").
    virtual std::string abbreviatedDateAndTime(Date at) const = 0;
    // The moment the user's clock reads `hour`:00:00 on the day that holds `day`; where that time is
    // skipped (a clock change), the moment the clock resumes after it; `day` itself when the system
    // cannot place it in a day.
    virtual Date timeOnDay(Date day, int hour) const = 0;
    // How this desktop writes key combinations (platform/KeyText.h).
    virtual KeyNames keyNames() const { return KeyNames::symbols; }
    // The words this desktop says its texts in (platform/Wording.h): the texts as written, unless a
    // desktop words them otherwise.
    virtual const Wording& wording() const;
};

} // namespace qc
