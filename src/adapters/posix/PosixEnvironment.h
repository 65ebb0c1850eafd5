#pragma once

#include "platform/Environment.h"

#include <string_view>

namespace qc {

// System facts on Linux: uname, sysconf, /proc/sys and the DMI tables in /sys, the locale variables and
// the zone file behind /etc/localtime.
class PosixEnvironment final : public Environment {
public:
    // wording: the words of the desktop the program runs on; none for the texts as written.
    explicit PosixEnvironment(const Wording* wording = nullptr) : wording_(wording) {}

    std::optional<std::string> variable(const std::string& name) const override;
    std::string processName() const override;
    std::optional<std::string> appVersion() const override;
    std::optional<std::string> appBuild() const override;
    std::string systemVersion() const override;
    std::string architecture() const override;
    // "hw.model" is the machine's product name (DMI, or the device tree on boards without DMI); other
    // dotted names are read from /proc/sys the way sysctl(8) reads them ("kernel.ostype").
    std::optional<std::string> systemControl(const std::string& name) const override;
    // "Linux" and the kernel release's leading numbers.
    SystemVersion operatingSystemVersion() const override;
    int processorCount() const override;
    std::uint64_t physicalMemoryBytes() const override;
    // Linux publishes no thermal pressure level.
    int thermalState() const override { return -1; }
    std::string localeIdentifier() const override;
    std::string timeZoneIdentifier() const override;
    // By the C library's local time, which follows TZ and /etc/localtime.
    Date startOfDay(Date at) const override;
    // Twelve-hour ("9:30 AM") when the time format of the user's locale (LC_ALL, LC_TIME, LANG) is, else
    // "09:30".
    std::string shortTimeOfDay(Date at) const override;
    // The same clock with seconds.
    std::string timeOfDayWithSeconds(Date at) const override;
    // The locale's abbreviated month name, the day and the year ("Jan 5, 2026"), then " at " and the short
    // time of day.
    std::string abbreviatedDateAndTime(Date at) const override;
    // By the C library's local time; a skipped hour resolves as mktime resolves it.
    Date timeOnDay(Date day, int hour) const override;
    // Linux desktops write key combinations in words ("Ctrl+Shift+P").
    KeyNames keyNames() const override { return KeyNames::words; }
    const Wording& wording() const override { return wording_ ? *wording_ : Environment::wording(); }

    // "6.1.0-18-amd64" -> 6, 1, 0; missing numbers are 0.
    static SystemVersion parseKernelRelease(std::string_view release);
    // A locale variable's value ("de_DE.UTF-8@euro") as an identifier ("de_DE"); "C" and "POSIX" are
    // "en_US_POSIX".
    static std::string localeFromVariable(std::string_view value);
    // A zone name from a TZ value or the target of /etc/localtime; empty when it names none.
    static std::string zoneFromPath(std::string_view path);

private:
    const Wording* wording_;
};

} // namespace qc
